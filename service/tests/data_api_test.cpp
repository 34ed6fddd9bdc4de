// The data service and the web site, against a started service: the shapes
// the screens read, paging, and the consistency of every count with the
// judgments "/search" returns for the same relation.
#include <gtest/gtest.h>

#include <set>

#include "service_fixture.h"
#include "util.h"

namespace {

class DataApi : public SharedServiceTest {};

// Each name serves both as the path segment in "/rest/<kind>/..." and as the baseType of
// "/rest/search", so the two must stay spelled alike.
const char* kKinds[] = {"lawyer", "lawfirm", "court", "judge", "corporate"};

// Total of "/search" for a profile's entity and one relation.
long long searchTotal(const ServiceProcess& s, const std::string& base, const json& id, httplib::Params extra) {
    // An id may arrive as a number or a string. dump() would wrap a string in quotes, so strings
    // are taken out with get().
    extra.emplace("baseType", base);
    extra.emplace("id", id.is_string() ? id.get<std::string>() : id.dump());
    extra.emplace("page", "1");
    extra.emplace("count", "10");
    const json r = getResponse(s, "/rest/search", extra);
    // A missing total becomes -1, which cannot equal a real count, so the caller's comparison
    // fails instead of passing by accident.
    return r.value("total", -1LL);
}

// Gives a JSON value as plain text for a path or query: the number 12 becomes "12", and a string
// loses the quotes dump() would add.
std::string text(const json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

}  // namespace

TEST_F(DataApi, StartupLineNamesThePort) {
    EXPECT_EQ(svc().firstLine(), "listening on http://127.0.0.1:" + std::to_string(svc().port()));
}

TEST_F(DataApi, EntitySearchRowsAndFiltersPerKind) {
    // What one kind must deliver: rowFields have to be present in each row, filterGroups must be
    // non-empty in the answer, and a null sidx means that no sort parameter is sent.
    struct Member {
        const char* kind;
        std::vector<const char*> rowFields;
        std::vector<const char*> filterGroups;
        const char* sidx;
    } members[] = {
        {"lawyer", {"id", "name", "office", "practiceYear", "lawsuit"}, {"location", "cause"}, "practiceYear"},
        {"lawfirm", {"id", "name", "address", "lawyer", "practiceYear", "lawsuit"}, {"location", "cause"}, "lawyer"},
        {"court", {"id", "name", "lawsuit"}, {"location", "courtLevel", "cause"}, nullptr},
        {"judge", {"id", "name", "court", "lawsuit"}, {"location", "courtLevel", "cause"}, "value.count"},
        {"corporate", {"id", "name", "type", "address", "lawsuit"}, {"location", "business"}, "value.count"},
    };
    for (const auto& m : members) {
        SCOPED_TRACE(m.kind);
        // The empty t, location and cause must act as no filter at all, since a full page of ten
        // rows is still required below.
        httplib::Params q = {{"t", ""}, {"page", "1"}, {"count", "10"}, {"location", ""}, {"cause", ""}};
        if (m.sidx) q.emplace("sidx", m.sidx);
        const json r = getResponse(svc(), std::string("/rest/") + m.kind + "/search", q);
        ASSERT_TRUE(r["total"].is_number());
        ASSERT_EQ(r["list"].size(), 10u);
        for (const json& row : r["list"]) {
            for (const char* f : m.rowFields) EXPECT_TRUE(row.contains(f)) << f;
            // The cause tags are not in rowFields, so a row may lack them; where they are present,
            // each needs a name.
            if (row.contains("cause")) {
                for (const json& tag : row["cause"]) EXPECT_TRUE(tag["name"].is_string());
            }
        }
        for (const char* g : m.filterGroups) EXPECT_FALSE(r["filters"][g].empty()) << g;
        // Causes come in two levels, a named category with a list of value and name pairs. The
        // corporate entry expects a business group instead, so this check depends on what the
        // answer holds.
        if (r["filters"].contains("cause"))
            for (const json& cat : r["filters"]["cause"]) {
                EXPECT_TRUE(cat["name"].is_string());
                for (const json& item : cat["list"]) EXPECT_TRUE(item["value"].is_string() && item["name"].is_string());
            }
        for (const json& loc : r["filters"]["location"]) EXPECT_TRUE(loc["id"].is_number() && loc["name"].is_string());
    }
}

TEST_F(DataApi, SortOrdersAndFiltersNarrowTheList) {
    // Neighbouring rows are compared with >=, so ties are allowed in either order. The same holds
    // for the sort by years below.
    const json byCount = getResponse(svc(), "/rest/lawyer/search", {{"count", "50"}, {"sidx", "value.count"}});
    for (size_t i = 1; i < byCount["list"].size(); ++i)
        EXPECT_GE(byCount["list"][i - 1]["lawsuit"], byCount["list"][i]["lawsuit"]);
    const json byYears = getResponse(svc(), "/rest/lawyer/search", {{"count", "50"}, {"sidx", "practiceYear"}});
    for (size_t i = 1; i < byYears["list"].size(); ++i)
        EXPECT_GE(byYears["list"][i - 1]["practiceYear"], byYears["list"][i]["practiceYear"]);

    // A region and a court level narrow the courts; the keyword too.
    const json all = getResponse(svc(), "/rest/court/search", {{"count", "100"}});
    // Entries 1 and 2 of the location group are used in this test, so the data needs at least
    // three locations, and entry 1 needs a court of level 4.
    const json loc = all["filters"]["location"][1];
    const json level = getResponse(svc(), "/rest/court/search",
                                   {{"count", "100"}, {"location", text(loc["id"])}, {"courtLevel", "4"}});
    // Together these two checks show that the filter works: the total must not be zero, and it
    // must be smaller than the unfiltered one, which an ignored parameter would not give.
    ASSERT_GT(level["total"], 0);
    EXPECT_LT(level["total"], all["total"]);
    for (const json& row : level["list"]) EXPECT_NE(row["name"].get<std::string>().find("人民法院"), std::string::npos);
    // Ids joined by a comma form a union. The total must grow over the first location alone, so
    // the second has to contribute at least one court.
    const json two = getResponse(svc(), "/rest/court/search",
                                 {{"count", "100"}, {"location", text(loc["id"]) + "," + text(all["filters"]["location"][2]["id"])}});
    EXPECT_GT(two["total"], getResponse(svc(), "/rest/court/search", {{"location", text(loc["id"])}})["total"]);

    const json keyword = getResponse(svc(), "/rest/court/search", {{"t", "高级人民法院"}, {"count", "100"}});
    ASSERT_GT(keyword["total"], 0);
    for (const json& row : keyword["list"]) EXPECT_NE(row["name"].get<std::string>().find("高级人民法院"), std::string::npos);
    // A keyword without matches is an ordinary answer with total 0, not an error.
    EXPECT_EQ(getResponse(svc(), "/rest/lawyer/search", {{"t", "没有这样的名字"}})["total"], 0);

    // Every company row of an industry filter belongs to that industry.
    const json companies = getResponse(svc(), "/rest/corporate/search", {{"count", "1"}});
    // The option's value goes into the query while its name is what the rows show as type, so this
    // also ties the two together.
    const json industry = companies["filters"]["business"][0];
    const json narrowed = getResponse(svc(), "/rest/corporate/search", {{"count", "100"}, {"business", text(industry["value"])}});
    for (const json& row : narrowed["list"]) EXPECT_EQ(row["type"], industry["name"]);
}

TEST_F(DataApi, PagingEndsWithAShortOrEmptyPage) {
    const json first = getResponse(svc(), "/rest/lawyer/search", {{"page", "1"}, {"count", "10"}});
    const long long total = first["total"];
    // Being a set, it keeps a row repeated on two pages only once, and the count then falls short
    // of the total.
    std::set<long long> ids;
    for (int page = 1;; ++page) {
        const json r = getResponse(svc(), "/rest/lawyer/search", {{"page", std::to_string(page)}, {"count", "10"}});
        for (const json& row : r["list"]) ids.insert(row["id"].get<long long>());
        // A page with fewer than ten rows is the last. With 23 rows page 3 has three; with 20 rows
        // page 3 is empty and ends the loop just the same.
        if (r["list"].size() < 10) break;
        // Stops the test if the service keeps returning full pages, for example by ignoring the
        // page number; otherwise the loop would not end.
        ASSERT_LT(page, 1000);
    }
    EXPECT_EQ(static_cast<long long>(ids.size()), total);  // no row twice, none missing
    // Page 999 starts after 9980 rows, so this holds while there are no more lawyers than that.
    // The total must still be reported although the list is empty.
    const json beyond = getResponse(svc(), "/rest/lawyer/search", {{"page", "999"}, {"count", "10"}});
    EXPECT_TRUE(beyond["list"].empty());
    EXPECT_EQ(beyond["total"], total);

    // Judgments too: the pages of a profile's relation add up to its total.
    const json lawyer = first["list"][0];
    // Counts rows rather than distinct judgments, and is compared with the lawsuit figure of the
    // lawyer's own search row.
    long long seen = 0;
    for (int page = 1;; ++page) {
        const json r = getResponse(svc(), "/rest/search",
                                   {{"baseType", "lawyer"}, {"id", text(lawyer["id"])}, {"page", std::to_string(page)}, {"count", "10"}});
        seen += static_cast<long long>(r["list"].size());
        if (r["list"].size() < 10) break;
    }
    EXPECT_EQ(seen, lawyer["lawsuit"].get<long long>());
}

// For the busiest and a quieter entity of every kind: each ranked row, each
// pie slice and each see-all row equals the "/search" total for it.
TEST_F(DataApi, EveryProfileCountEqualsItsSearchTotal) {
    // Links the three names of one relation: the block in the "rel" answer, the relType for
    // "/search", and the last path segment of the "/data/" see-all list.
    struct Section {
        const char* block;
        const char* relType;  // the section's relation; a row's key replaces it
        const char* seeAll;
    } sections[] = {
        {"clientData", "client", "client"}, {"causeData", "cause", "cause"}, {"lawfirmData", "lawfirm", "lawfirm"},
        {"lawyerData", "lawyer", "lawyer"}, {"courtData", "court", "court"}, {"judgeData", "judge", "judge"},
    };
    // Counts the compared ranked rows. Absent blocks are skipped and empty lists run no checks, so
    // without the minimum at the end the test could pass having compared almost nothing.
    int checked = 0;
    for (const char* kind : kKinds) {
        const json list = getResponse(svc(), std::string("/rest/") + kind + "/search", {{"count", "100"}})["list"];
        // With 100 rows these are indexes 0 and 33. A list of one or two rows gives index 0 twice,
        // which repeats the work but does no harm.
        for (size_t pick : {size_t{0}, list.size() / 3}) {
            const json id = list[pick]["id"];
            SCOPED_TRACE(std::string(kind) + " " + id.dump());
            const json info = getResponse(svc(), std::string("/rest/") + kind + "/info/" + text(id));
            // Without a relation, the search total must equal the lawsuit figure on the profile
            // itself.
            EXPECT_EQ(searchTotal(svc(), kind, id, {}), info["lawsuit"].get<long long>());
            const json rel = getResponse(svc(), std::string("/rest/") + kind + "/rel/" + text(id));
            EXPECT_TRUE(rel["time"].is_number());
            for (const auto& s : sections) {
                // Not every kind has to offer each block, so an absent one is skipped rather than
                // failed.
                if (!rel.contains(s.block)) continue;
                for (const json& row : rel[s.block]["list"]) {
                    // Rows in one block can belong to different relations. Person clients carry no
                    // key, as checked further down, and are searched as "client"; a row with a key
                    // is searched under that key.
                    const std::string relType = row.contains("key") ? row["key"].get<std::string>() : s.relType;
                    EXPECT_EQ(searchTotal(svc(), kind, id, {{"relType", relType}, {"relId", text(row["id"])}, {"rel", row["name"]}}),
                              row["count"].get<long long>())
                        << s.block << " " << row.dump();
                    ++checked;
                }
                // The see-all list holds the ranked rows and more, all consistent.
                const json full = getResponse(svc(), std::string("/rest/") + kind + "/data/" + text(id) + "/" + s.seeAll);
                EXPECT_GE(full["list"].size(), rel[s.block]["list"].size());
                // Only the first eight rows are compared, because each costs a search request.
                // These queries leave out the rel name sent above, so the relation type and id
                // alone must give the right total.
                for (size_t i = 0; i < full["list"].size() && i < 8; ++i) {
                    const json& row = full["list"][i];
                    const std::string relType = row.contains("key") ? row["key"].get<std::string>() : s.relType;
                    EXPECT_EQ(searchTotal(svc(), kind, id, {{"relType", relType}, {"relId", text(row["id"])}}),
                              row["count"].get<long long>());
                }
                // Category slices: the see-all rows of a category add up to its count.
                if (rel[s.block].contains("categ"))
                    for (const json& cat : rel[s.block]["categ"]) {
                        const json part = getResponse(svc(), std::string("/rest/") + kind + "/data/" + text(id) + "/" + s.seeAll,
                                                      {{"key", cat["key"]}});
                        // Adds judgments, not rows: a category whose rows count 4, 2 and 1 must
                        // itself show 7.
                        long long sum = 0;
                        for (const json& row : part["list"]) sum += row["count"].get<long long>();
                        EXPECT_EQ(sum, cat["count"].get<long long>()) << cat.dump();
                    }
            }
            if (rel.contains("clientData")) {
                // Here the number of rows matters, unlike the category sums above: the corporate
                // and person figures of the block say how many different clients there are, not
                // how many judgments.
                const json companies = getResponse(svc(), std::string("/rest/") + kind + "/data/" + text(id) + "/client", {{"key", "corporate"}});
                const json persons = getResponse(svc(), std::string("/rest/") + kind + "/data/" + text(id) + "/client", {{"key", "person"}});
                EXPECT_EQ(companies["list"].size(), rel["clientData"]["corporate"].get<size_t>());
                EXPECT_EQ(persons["list"].size(), rel["clientData"]["person"].get<size_t>());
                for (const json& row : persons["list"]) EXPECT_FALSE(row.contains("key"));
            }
            // The level is sent twice, as the relation and as the instance filter. Both name the
            // same level, so the second must not narrow the result further.
            for (const json& slice : rel["levelData"]["list"])
                EXPECT_EQ(searchTotal(svc(), kind, id, {{"relType", "level"}, {"relId", text(slice["id"])}, {"instance", text(slice["id"])}}),
                          slice["count"].get<long long>());
            // The year is passed without text(), so it must be a JSON string; a number would throw
            // in the conversion.
            for (const json& bar : rel["yearlyData"]["list"])
                EXPECT_EQ(searchTotal(svc(), kind, id, {{"year", bar["year"]}}), bar["count"].get<long long>());
        }
    }
    EXPECT_GT(checked, 50);
}

// Each kind's busiest entity as a whole, and a law firm narrowed to one cause:
// every option of every filter group equals the total when it alone is ticked.
TEST_F(DataApi, FilterOptionCountsEqualTheirSearchTotals) {
    // Each entry is a complete query, one per kind plus the narrowed law firm. The loop below
    // copies it before adding a filter, so options are tested one at a time.
    std::vector<httplib::Params> bases;
    for (const char* kind : kKinds) {
        const json top = getResponse(svc(), std::string("/rest/") + kind + "/search", {{"count", "1"}})["list"][0];
        bases.push_back({{"baseType", kind}, {"id", text(top["id"])}, {"page", "1"}, {"count", "10"}});
    }
    const json firm = getResponse(svc(), "/rest/lawfirm/search", {{"count", "1"}})["list"][0];
    const json rel = getResponse(svc(), "/rest/lawfirm/rel/" + text(firm["id"]));
    // With a relation in the query, the option counts must cover only the judgments of that cause,
    // not all those of the firm.
    bases.push_back({{"baseType", "lawfirm"}, {"id", text(firm["id"])}, {"relType", "cause"},
                     {"relId", text(rel["causeData"]["list"][0]["id"])}, {"page", "1"}, {"count", "10"}});

    for (const httplib::Params& base : bases) {
        SCOPED_TRACE(base.find("baseType")->second + " " + base.find("id")->second);
        const json first = getResponse(svc(), "/rest/search", base);
        ASSERT_FALSE(first["filters"]["year"].empty());
        for (const char* group : {"year", "typeList", "instance", "courtList", "causeList"}) {
            // Years come with the plain search answer. Each other group is requested separately by
            // putting its name into the filter parameter.
            json options = first["filters"]["year"];
            if (std::string(group) != "year") {
                httplib::Params q = base;
                q.emplace("filter", group);
                options = getResponse(svc(), "/rest/search", q)["filters"][group];
            }
            ASSERT_FALSE(options.empty()) << group;
            // Some groups nest their options under categories. Flattening them lets the checks
            // below treat both shapes alike; the first entry decides which shape it is.
            if (options[0].contains("list")) {  // categories of options
                json flat = json::array();
                for (const json& cat : options)
                    for (const json& o : cat["list"]) flat.push_back(o);
                options = flat;
            }
            long long sum = 0;
            for (const json& o : options) {
                httplib::Params q = base;
                // The group name doubles as the query parameter that ticks an option, so "year"
                // with a value asks for that year alone.
                q.emplace(group, o["value"].get<std::string>());
                EXPECT_EQ(getResponse(svc(), "/rest/search", q)["total"], o["count"]) << group << " " << o.dump();
                sum += o["count"].get<long long>();
            }
            // The options of a group must split the judgments without overlap or gap: years with
            // 5, 4 and 3 judgments need a total of 12. A judgment lacking a value, or an option
            // left off the list, would break the sum.
            EXPECT_EQ(sum, first["total"].get<long long>()) << group;  // one value per judgment and group
        }
        // Two ticked options of one group add up.
        const json years = first["filters"]["year"];
        if (years.size() >= 2) {
            httplib::Params q = base;
            // Ticked values are joined by a comma and mean either one. As a judgment has a single
            // year, the two counts can simply be added.
            q.emplace("year", years[0]["value"].get<std::string>() + "," + years[1]["value"].get<std::string>());
            EXPECT_EQ(getResponse(svc(), "/rest/search", q)["total"],
                      years[0]["count"].get<long long>() + years[1]["count"].get<long long>());
        }
    }
}

TEST_F(DataApi, LookupInfoAndAutocomplete) {
    const json lawyer = getResponse(svc(), "/rest/lawyer/search", {{"count", "1"}})["list"][0];
    const json info = getResponse(svc(), "/rest/lawyer/info/" + text(lawyer["id"]));
    for (const char* f : {"name", "no", "office", "lawsuit", "practiceYear", "education", "gender", "state"})
        EXPECT_TRUE(info.contains(f)) << f;
    // The lookup takes the name together with the office and answers with the bare id, which must
    // lead back to the lawyer the profile came from.
    EXPECT_EQ(getResponse(svc(), "/rest/lawyer/id", {{"name", info["name"]}, {"lawfirm", info["office"]}}), lawyer["id"]);

    // The fixed ids 1 and 2 used from here on must exist in the data set.
    const json judge = getResponse(svc(), "/rest/judge/info/1");
    EXPECT_EQ(getResponse(svc(), "/rest/judge/id", {{"name", judge["name"]}, {"court", judge["court"]}}), 1);
    const json firm = getResponse(svc(), "/rest/lawfirm/info/1");
    for (const char* f : {"name", "no", "address", "phone", "fax", "website", "lawsuit", "practiceYear", "lawyer", "state", "director"})
        EXPECT_TRUE(firm.contains(f)) << f;
    // A ranked row's firm or court text used as an id still opens the profile.
    EXPECT_EQ(getResponse(svc(), "/rest/lawfirm/info/" + urlEncode(firm["name"].get<std::string>()))["id"], 1);
    const json court = getResponse(svc(), "/rest/court/info/2");
    EXPECT_TRUE(court.contains("name") && court.contains("lawsuit"));
    const json company = getResponse(svc(), "/rest/corporate/info/1");
    for (const char* f : {"name", "address", "phone", "website", "representative", "type"}) EXPECT_TRUE(company.contains(f)) << f;

    const json suggestions = getResponse(svc(), "/rest/lawfirm/autocomplete", {{"term", "律师"}});
    ASSERT_FALSE(suggestions.empty());
    EXPECT_LE(suggestions.size(), 10u);
    for (const json& s : suggestions) {
        EXPECT_NE(s["label"].get<std::string>().find("律师"), std::string::npos);
        EXPECT_TRUE(s["desc"].is_string());
    }
    // An empty term gives no suggestions, rather than matching each name.
    EXPECT_TRUE(getResponse(svc(), "/rest/court/autocomplete", {{"term", ""}}).empty());
}

TEST_F(DataApi, JudgmentTextCarriesSizesAndWorkingLinks) {
    // Lawyer 1 needs at least one judgment, and the first one listed supplies the text examined
    // below.
    const json page = getResponse(svc(), "/rest/search", {{"baseType", "lawyer"}, {"id", "1"}, {"page", "1"}, {"count", "10"}});
    ASSERT_FALSE(page["list"].empty());
    for (const json& row : page["list"])
        for (const char* f : {"title", "court", "no", "identifier"}) EXPECT_TRUE(row[f].is_string()) << f;
    const json report = getResponse(svc(), "/rest/search/report/" + page["list"][0]["identifier"].get<std::string>(), {{"view", "html"}});
    const std::string title = report["reportBase"]["title"];
    const std::string html = report["reportBase"]["content"];
    EXPECT_EQ(title, page["list"][0]["title"]);
    // find() compares exactly, so the capitals and the space after the colon are part of what the
    // service must produce.
    EXPECT_NE(html.find("SIZE: 18pt"), std::string::npos);
    EXPECT_NE(html.find("SIZE: 15pt"), std::string::npos);
    // Links in the text are absolute, so the expected prefix includes the port this service
    // instance runs on.
    const std::string origin = "http://127.0.0.1:" + std::to_string(svc().port());
    EXPECT_NE(html.find(origin + "/lawyer?id="), std::string::npos);  // lawyer 1 is counsel here
    EXPECT_NE(html.find(origin + "/judge?name="), std::string::npos);
    // Every linked entity page answers.
    auto c = svc().client();
    size_t pos = 0;
    int links = 0;
    while ((pos = html.find("href='" + origin, pos)) != std::string::npos) {
        // Skips the six characters of href=' and the origin, leaving pos at the path, which is the
        // form the client's Get takes.
        pos += 6 + origin.size();
        std::string href = html.substr(pos, html.find('\'', pos) - pos);
        // Undoes the HTML escaping of the link: at each "&amp;" the four characters after the
        // ampersand go, so "?name=a&amp;court=b" becomes "?name=a&court=b". Without this the
        // second parameter would arrive under the wrong name.
        for (size_t amp = 0; (amp = href.find("&amp;", amp)) != std::string::npos;) href.erase(amp + 1, 4);
        auto res = c.Get(href);
        // The result is empty when the request itself failed, so it has to be checked before the
        // status is read.
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << href;
        ++links;
    }
    EXPECT_GE(links, 3);
}

// Pages link to the host the client asked for, so that their links work
// behind a proxy or under another name; a Host that is not a plain
// host[:port] is never copied into a page.
TEST_F(DataApi, PagesLinkToTheHostTheClientAsked) {
    const json page = getResponse(svc(), "/rest/search", {{"baseType", "lawyer"}, {"id", "1"}, {"page", "1"}, {"count", "1"}});
    ASSERT_FALSE(page["list"].empty());
    const std::string report = "/rest/search/report/" + page["list"][0]["identifier"].get<std::string>() + "?view=html";
    const std::string own = "http://127.0.0.1:" + std::to_string(svc().port());
    struct Case {
        std::string host, proto, origin;
    } cases[] = {
        {"legal.example.org", "", "http://legal.example.org"},
        {"legal.example.org:8443", "https", "https://legal.example.org:8443"},
        {"10.1.2.3:8600", "", "http://10.1.2.3:8600"},
        {"[::1]:8600", "", "http://[::1]:8600"},
        {"localhost:8600", "gopher", "http://localhost:8600"},
        {"evil.example'><script>", "", own},
        {"a.example:99999", "", own},
        {"user@a.example", "", own},
        {"a.example/x", "", own},
        {"", "", own},
    };
    auto c = svc().client();
    for (const Case& k : cases) {
        httplib::Headers headers{{"Host", k.host}};
        if (!k.proto.empty()) headers.emplace("X-Forwarded-Proto", k.proto);
        auto judgment = c.Get(report, headers);
        ASSERT_TRUE(judgment) << k.host;
        const json j = json::parse(judgment->body, nullptr, false);
        ASSERT_TRUE(j.is_object()) << k.host;
        const std::string html = j["response"]["reportBase"]["content"];
        EXPECT_NE(html.find("href='" + k.origin + "/lawyer?id="), std::string::npos) << k.host;
        auto reports = c.Get("/reports?view=app", headers);
        ASSERT_TRUE(reports) << k.host;
        EXPECT_NE(reports->body.find("href='" + k.origin + "/reports/files/"), std::string::npos) << k.host;
        auto entity = c.Get("/lawyer?id=1", headers);
        ASSERT_TRUE(entity) << k.host;
        EXPECT_NE(entity->body.find("href='" + k.origin + "/'"), std::string::npos) << k.host;
    }
}

// Some judgments go through their evidence at length, so long pages are
// exercised; the text is the same at every request.
TEST_F(DataApi, SomeJudgmentTextsAreLongAndEveryTextIsStable) {
    const json page = getResponse(svc(), "/rest/search", {{"page", "1"}, {"count", "100"}});
    ASSERT_GE(page["list"].size(), 60u);
    int longOnes = 0;
    for (const json& row : page["list"]) {
        const std::string path = "/rest/search/report/" + row["identifier"].get<std::string>();
        const std::string html = getResponse(svc(), path, {{"view", "html"}})["reportBase"]["content"];
        // The size is in bytes: 30 * 1024 is 30720, or roughly 10,000 Chinese characters at three
        // bytes each in UTF-8.
        if (html.size() >= 30 * 1024) {
            ++longOnes;
            EXPECT_NE(html.find("证据1："), std::string::npos);
            EXPECT_NE(html.find("SIZE: 15pt"), std::string::npos);
        }
        // Comparing addresses picks out the first element, as the loop variable refers into the
        // same array. Only that text is requested a second time.
        if (&row == &page["list"][0]) {
            EXPECT_EQ(getResponse(svc(), path, {{"view", "html"}})["reportBase"]["content"], html);
        }
    }
    // The range works both ways: long texts must occur on this page, yet stay limited to 40 of its
    // at most 100 judgments.
    EXPECT_GE(longOnes, 3);
    EXPECT_LE(longOnes, 40);
}

TEST_F(DataApi, ArticlesCategoriesTagsAndPictures) {
    const json categs = getResponse(svc(), "/rest/blog/valid_categs");
    const json tags = getResponse(svc(), "/rest/blog/top_tags");
    ASSERT_FALSE(categs.empty());
    ASSERT_FALSE(tags.empty());
    // Categories and tags must not share an id, because the posts request further down takes
    // either kind in its categoryId parameter.
    std::set<long long> ids;
    for (const json& t : categs) ids.insert(t["id"].get<long long>());
    for (const json& t : tags) EXPECT_TRUE(ids.insert(t["id"].get<long long>()).second) << "tag ids share the category id space";

    const json all = getResponse(svc(), "/rest/blog/posts", {{"page", "1"}, {"count", "10"}, {"categoryId", "0"}});
    // This answer is a bare array without a total. A categoryId of 0 must not filter, or the page
    // could come back short.
    ASSERT_EQ(all.size(), 10u);
    for (const json& p : all) EXPECT_TRUE(p["id"].is_number() && p["postTitle"].is_string() && p["abstractImage"].is_string());
    // With no total in the answer, the number of articles is found by walking the pages until one
    // is short.
    long long listed = 0;
    for (int page = 1;; ++page) {
        const json r = getResponse(svc(), "/rest/blog/posts", {{"page", std::to_string(page)}, {"count", "10"}});
        listed += static_cast<long long>(r.size());
        if (r.size() < 10) break;
    }
    long long byCategory = 0;
    for (const json& c : categs) {
        // One request has to fetch the whole category, so the comparison works for categories of
        // up to 100 articles.
        const json r = getResponse(svc(), "/rest/blog/posts", {{"count", "100"}, {"categoryId", text(c["id"])}});
        EXPECT_EQ(static_cast<long long>(r.size()), c["count"].get<long long>());
        byCategory += static_cast<long long>(r.size());
    }
    // Holds only if each listed article belongs to exactly one category; an article in two would
    // be counted twice.
    EXPECT_EQ(byCategory, listed);
    EXPECT_EQ(getResponse(svc(), "/rest/blog/posts", {{"count", "100"}, {"categoryId", text(tags[0]["id"])}}).size(),
              tags[0]["count"].get<size_t>());

    const json found = getResponse(svc(), "/rest/blog/search", {{"querySentence", "裁判"}, {"page", "1"}, {"count", "10"}});
    EXPECT_FALSE(found.empty());

    const json post = getResponse(svc(), "/rest/blog/post/" + text(all[0]["id"]));
    for (const char* f : {"id", "postTitle", "postType", "postContent"}) EXPECT_TRUE(post.contains(f)) << f;

    // Pictures: the client encodes only the file name; sub-folders with
    // Chinese names are among them.
    auto c = svc().client();
    int chinese = 0;
    for (int page = 1; page <= 3; ++page)
        for (const json& p : getResponse(svc(), "/rest/blog/posts", {{"page", std::to_string(page)}, {"count", "10"}})) {
            // The image is a relative path with optional folders. If it has no slash, rfind
            // returns npos, slash + 1 wraps to 0, and the whole text is taken as the name.
            const std::string image = p["abstractImage"];
            const size_t slash = image.rfind('/');
            const std::string name = image.substr(slash + 1);
            // Keeps the folder part as it is, drops the last four characters of the name, encodes
            // the rest and adds ".jpg" again: "a/b c.jpg" becomes "a/b%20c.jpg". The name must
            // therefore end in a four-character extension.
            const std::string url = "/blog/wp-content/uploads/" + image.substr(0, slash + 1) +
                                    urlEncode(name.substr(0, name.size() - 4)) + ".jpg";
            // A first byte of 0x80 or more means that the name starts with a non-ASCII character.
            // At least one such picture must turn up in the three pages, so that the encoding is
            // really exercised.
            if (static_cast<unsigned char>(name[0]) >= 0x80) ++chinese;
            auto res = c.Get(url);
            ASSERT_TRUE(res) << url;
            EXPECT_EQ(res->status, 200) << url;
            EXPECT_EQ(res->body.substr(0, 2), "\xFF\xD8") << url;  // JPEG
        }
    EXPECT_GT(chinese, 0);

    auto article = c.Get("/post?view=app&id=" + text(all[0]["id"]));
    ASSERT_TRUE(article);
    EXPECT_EQ(article->status, 200);
    EXPECT_NE(article->body.find(all[0]["postTitle"].get<std::string>()), std::string::npos);
}

TEST_F(DataApi, ReportsPageLinksRealPdfsAndTermsPageExists) {
    auto c = svc().client();
    auto page = c.Get("/reports?view=app");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    size_t pos = 0;
    int pdfs = 0;
    while ((pos = page->body.find("/reports/files/", pos)) != std::string::npos) {
        // The link runs up to the closing single quote, so the page must quote its href values
        // that way.
        const std::string href = page->body.substr(pos, page->body.find('\'', pos) - pos);
        // Moving past the link just read keeps the next find from returning it again.
        pos += href.size();
        auto pdf = c.Get(href);
        ASSERT_TRUE(pdf);
        EXPECT_EQ(pdf->status, 200) << href;
        // A PDF starts with this signature, so an error page served with status 200 would fail
        // here.
        EXPECT_EQ(pdf->body.substr(0, 5), "%PDF-") << href;
        // Only a part of the header is compared, which leaves room for parameters after the type.
        EXPECT_NE(pdf->get_header_value("Content-Type").find("pdf"), std::string::npos);
        ++pdfs;
    }
    EXPECT_GE(pdfs, 3);
    auto terms = c.Get("/member/mobile/terms/member");
    ASSERT_TRUE(terms);
    EXPECT_EQ(terms->status, 200);
    EXPECT_NE(terms->body.find("条款"), std::string::npos);
}
