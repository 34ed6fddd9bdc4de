// The see-all list and the case report list on the headless runtime.
#include <engine/native.h>

#include "../support/app_fixture.h"
#include "../support/malformed_success.h"

namespace {

// Text then number, built by appending (gcc 12 reads "text" + to_string(i)
// as an overlapping copy and warns).
std::string numbered(const char* text, int i, const char* tail = "") {
    // The number goes between the two texts: "J" and 2 give "J2", and with the tail 号 a case
    // number such as (2015)东民初字第2号 comes out.
    std::string s = text;
    s += std::to_string(i);
    return s += tail;
}

// Makes n judgments numbered from `from` on, so judgments(10) ends with J10 and judgments(10, 11)
// continues with J11 to J20 as a second page. With n at 0 the result is an empty array, not null.
json judgments(int n, int from = 1) {
    json list = json::array();
    for (int i = from; i < from + n; ++i)
        list.push_back({{"title", numbered("判决书", i)}, {"court", "东湖法院"}, {"no", numbered("(2015)东民初字第", i, "号")},
                        {"identifier", numbered("J", i)}});
    return list;
}

class ListsTest : public ScreenTest {
protected:
    profiles::MoreScene* more() { return dynamic_cast<profiles::MoreScene*>(engine::scenes().scene("more")); }
    profiles::ListReportScene* reports() {
        return dynamic_cast<profiles::ListReportScene*>(engine::scenes().scene("listReport"));
    }
    // Releases a touch on row `index` of `list`.
    void tapRow(engine::TableView& list, int index) {
        // Adds up the heights of the rows above and aims at the middle of the wanted one. For
        // index 1 that is the top of the content plus the height of row 0 plus half of row 1. The
        // index must be below numRows().
        double y = 0;
        for (int i = 0; i < index; ++i) y += list.rowHeight(i);
        const auto b = list.contentBounds();
        const double x = 160, sy = b.yMin + y + list.rowHeight(index) / 2;
        testRuntime().touch(0, x, sy);
        testRuntime().touch(2, x, sy);
        step(50);
        settle();
    }
    // Open page requests (the filter panel's own requests, which carry
    // `filter`, left out).
    std::size_t pagesPending() const {
        // Adds the comparison's result, 1 for a URL without "filter=" and 0 for one with it. Tests
        // that count pages use this, since the first good page also starts the panel's requests.
        std::size_t n = 0;
        for (const auto& p : http->pending) n += p.request.url.find("filter=") == std::string::npos;
        return n;
    }
    // The filter panel's request in flight, never answered.
    void dropFilterRequests() {
        // The requests are removed without an answer or a failure, so the panel keeps waiting and
        // asks for no further group. This leaves http->pending to the page requests alone.
        std::erase_if(http->pending, [](const auto& p) { return p.request.url.find("filter=") != std::string::npos; });
    }
    // `total` is independent of the number of rows in `list`, so a test can announce 20 judgments
    // and deliver them page by page.
    json page(int total, json list) { return ok({{"total", total}, {"list", std::move(list)}, {"filters", {{"year", {{"2015"}}}}}}); }
};

}  // namespace

TEST_F(ListsTest, SeeAllFetchesTheFullListAndRowsOpenTheCaseReports) {
    open("more", {{"id", 7}, {"baseType", "lawyer"}, {"name", "甲"}, {"type", "client"}, {"relType", "client"},
                  {"title", "全部客户"}, {"key", "person"}});
    EXPECT_EQ(more()->heading().text(), "全部客户");
    ASSERT_EQ(sentPaths().size(), 1u);
    // The path is built from baseType, id and type; `key` becomes a query. Without a key there is
    // no query at all, as "/lawyer/data/7/cause" in the next test shows.
    EXPECT_EQ(sentPaths()[0], "/lawyer/data/7/client?key=person&");
    answerPath("/data/", ok({{"list", {{{"name", "张三"}, {"count", 3}, {"id", 11}},
                                       {{"name", "丙公司"}, {"count", 2}, {"id", 12}, {"key", "corporate"}}}}}));
    settle();
    EXPECT_EQ(more()->list().numRows(), 2);

    tapRow(more()->list(), 0);  // no key: the list's relType stays
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "listReport");
    // The row supplies rel from its name and relId from its id; id, baseType, name and relType
    // come from the list's own parameters. The list's type, title and key "person" must not travel
    // along, and comparing the whole object catches it if they do.
    EXPECT_EQ(topParams()->values, (json{{"id", 7}, {"baseType", "lawyer"}, {"name", "甲"}, {"relType", "client"},
                                         {"rel", "张三"}, {"relId", 11}}));
    // Taken after the case report list has sent its own request, so an equal count after going
    // back means the held list was not fetched again.
    const std::size_t sent = http->sent.size();
    app->navigator().backTo("slideDown");
    settle();
    EXPECT_EQ(http->sent.size(), sent);  // held
    EXPECT_EQ(more()->list().numRows(), 2);
    // This row has a key of its own, which is handed on, while the row before it had none and
    // passed none.
    tapRow(more()->list(), 1);
    EXPECT_EQ(topParams()->text("key"), "corporate");
}

TEST_F(ListsTest, SeeAllOpenedAgainStartsEmptyAndDropsTheEarlierList) {
    open("more", {{"id", 7}, {"baseType", "lawyer"}, {"type", "cause"}, {"relType", "cause"}, {"title", "全部案由"}});
    EXPECT_EQ(sentPaths().back(), "/lawyer/data/7/cause");
    // The screen is left with its request still open. The answer comes below, when the list
    // already shows another search, and its one row must not appear there.
    app->navigator().backTo("slideDown");
    settle();
    open("more", {{"id", 8}, {"baseType", "court"}, {"type", "lawyer"}, {"relType", "lawyer"}, {"title", "全部相关律师"}});
    EXPECT_EQ(more()->heading().text(), "全部相关律师");
    answerPath("/lawyer/data/7/cause", ok({{"list", {{{"name", "借款合同纠纷"}, {"count", 3}, {"id", 2}}}}}));
    EXPECT_EQ(more()->list().numRows(), 0);
    // An empty array is a valid answer and simply shows no rows; an answer with no `list` at all
    // is treated as a failure further down.
    answerPath("/court/data/8/lawyer", ok({{"list", json::array()}}));
    EXPECT_EQ(more()->list().numRows(), 0);

    open("more", {{"id", 9}, {"baseType", "firm"}, {"type", "lawyer"}});
    answerPath("/data/", failed());
    ASSERT_TRUE(engine::alertShowing());
    EXPECT_EQ(engine::currentAlert().title, "查看全部列表");
    EXPECT_EQ(engine::currentAlert().message, "取得查看全部列表失败");
    engine::pressAlertButton(0);
    // Opened again because the failed request is used up; the second kind of failure needs a new
    // one to answer.
    open("more", {{"id", 9}, {"baseType", "firm"}, {"type", "lawyer"}});
    // A "success" without its list is a failure too, never an empty list.
    answerPath("/data/", ok(json::object()));
    ASSERT_TRUE(engine::alertShowing());
    EXPECT_EQ(engine::currentAlert().message, "取得查看全部列表失败");
    engine::pressAlertButton(0);
    EXPECT_EQ(more()->list().numRows(), 0);
}

// A "success" that holds no list is a failure of both lists, with their
// default message; the case report list asks for the same page again.
TEST_F(ListsTest, AMalformedSuccessIsAFailureNotAnEmptyList) {
    for (const json& body : malformedPageSuccesses()) {
        // Names the body in the output of a failing check, as all rounds share the same lines.
        SCOPED_TRACE(body.dump());
        open("more", {{"id", 9}, {"baseType", "firm"}, {"type", "lawyer"}});
        answerPath("/data/", body);
        ASSERT_TRUE(engine::alertShowing());
        EXPECT_EQ(engine::currentAlert().message, "取得查看全部列表失败");
        engine::pressAlertButton(0);

        open("listReport", {{"id", 3}, {"baseType", "court"}, {"rel", "x"}});
        dropFilterRequests();
        answerPath("/search", body);
        ASSERT_TRUE(engine::alertShowing());
        EXPECT_EQ(engine::currentAlert().message, "取得判决书列表失败");
        engine::pressAlertButton(0);
        EXPECT_EQ(reports()->resultTitle().text(), "");
        // The page number moves only after a good page. Staying at 1 lets listReports() below
        // repeat the same request instead of skipping a page.
        EXPECT_EQ(reports()->searchParams()["page"], 1);
        reports()->listReports();
        EXPECT_EQ(pagesPending(), 1u);
        // Clears the repeated request, so the next round cannot answer one left over from this
        // round.
        http->pending.clear();
    }
}

TEST_F(ListsTest, SearchParametersFromTheScreenParameters) {
    struct Case {
        json params;
        json query;
        std::string heading;
    };
    // `key` wins over relType when both are there: client with key corporate searches for
    // corporate, and court alone fills a missing relType. Neither key nor name goes into the
    // query. The heading joins name and rel with 与, which is all that remains when both are
    // missing.
    const Case cases[] = {
        {{{"id", 1}, {"baseType", "lawyer"}, {"name", "甲"}, {"rel", "乙所"}, {"relType", "lawfirm"}, {"relId", 8}, {"key", "lawfirm"}},
         {{"page", 1}, {"count", 10}, {"id", 1}, {"baseType", "lawyer"}, {"rel", "乙所"}, {"relType", "lawfirm"}, {"relId", 8}},
         "甲与乙所"},
        {{{"id", 1}, {"baseType", "lawyer"}, {"name", "甲"}, {"rel", "东湖法院"}, {"relId", 3}, {"key", "court"}},
         {{"page", 1}, {"count", 10}, {"id", 1}, {"baseType", "lawyer"}, {"rel", "东湖法院"}, {"relType", "court"}, {"relId", 3}},
         "甲与东湖法院"},
        {{{"id", 1}, {"baseType", "corporate"}, {"name", "丙"}, {"rel", "一审"}, {"relType", "level"}, {"relId", 1}, {"instance", 1}},
         {{"page", 1}, {"count", 10}, {"id", 1}, {"baseType", "corporate"}, {"rel", "一审"}, {"relType", "level"}, {"relId", 1}, {"instance", 1}},
         "丙与一审"},
        {{{"id", 1}, {"baseType", "lawyer"}, {"relType", "client"}, {"key", "corporate"}},
         {{"page", 1}, {"count", 10}, {"id", 1}, {"baseType", "lawyer"}, {"relType", "corporate"}},
         "与"},
    };
    for (const auto& c : cases) {
        open("listReport", c.params);
        // Compares the complete object, so a parameter that should have been left out fails the
        // case just like a missing one.
        EXPECT_EQ(reports()->searchParams(), c.query);
        EXPECT_EQ(reports()->heading().text(), c.heading);
        // rfind with start 0 matches only at the very beginning, so a result of 0 means the URL
        // starts with the server's address and "/search?".
        EXPECT_EQ(http->pending.back().request.url.rfind(app->env().serverApiUrl + "/search?", 0), 0u);
        http->pending.clear();
    }
}

TEST_F(ListsTest, PagingEndsOnAShortOrEmptyPageAndSendsOneRequestAtATime) {
    open("listReport", {{"id", 1}, {"baseType", "lawyer"}, {"name", "甲"}, {"rel", "乙所"}});
    auto* r = reports();
    r->listReports();  // a page is on its way: nothing more is sent
    ASSERT_EQ(http->pending.size(), 1u);
    answerPath("/search", page(20, judgments(10)));
    EXPECT_EQ(r->resultTitle().text(), "共20份裁判文书");
    // A full page of ten moves the number on by one. It names the page to ask for next, not the
    // one shown.
    EXPECT_EQ(r->searchParams()["page"], 2);
    EXPECT_EQ(r->list().numRows(), 10);
    EXPECT_EQ(r->yearOptions(), (json{{"2015"}}));
    dropFilterRequests();

    r->listReports();
    r->listReports();
    ASSERT_EQ(pagesPending(), 1u);
    // The & after the number keeps page=20 and the like from matching.
    EXPECT_NE(http->pending.back().request.url.find("page=2&"), std::string::npos);
    answerPath("/search", page(20, judgments(10, 11)));
    EXPECT_EQ(r->searchParams()["page"], 3);  // a full last page: the next limit asks once more
    r->listReports();
    answerPath("/search", page(20, json::array()));
    // The empty page sets the number to -1, which marks the end: the rows stay, and further calls
    // of listReports() send nothing. The total is not what stops it, as 20 of 20 rows had arrived
    // one request earlier.
    EXPECT_EQ(r->searchParams()["page"], -1);
    EXPECT_EQ(r->list().numRows(), 20);
    const std::size_t sent = http->sent.size();
    r->listReports();
    EXPECT_EQ(http->sent.size(), sent);

    // No judgments at all.
    open("listReport", {{"id", 2}, {"baseType", "court"}, {"rel", "x"}});
    answerPath("/search", page(0, json::array()));
    EXPECT_EQ(reports()->resultTitle().text(), "共0份裁判文书");
    EXPECT_EQ(reports()->searchParams()["page"], -1);
    dropFilterRequests();

    // A first page without a list is a failed page: no rows, no total, no
    // year options, and the same page is asked for again.
    open("listReport", {{"id", 3}, {"baseType", "court"}, {"rel", "x"}});
    // The body does bring a total of 5 and a year, but without a list nothing of it may be taken
    // over. The checks below look for each: title empty, year options null, page still 1.
    answerPath("/search", ok({{"total", 5}, {"filters", {{"year", {{"2014"}}}}}}));
    ASSERT_TRUE(engine::alertShowing());
    EXPECT_EQ(engine::currentAlert().message, "取得判决书列表失败");
    engine::pressAlertButton(0);
    EXPECT_EQ(reports()->searchParams()["page"], 1);
    EXPECT_EQ(reports()->resultTitle().text(), "");
    EXPECT_TRUE(reports()->yearOptions().is_null());
}

TEST_F(ListsTest, FailuresKeepThePageAndLatePagesOfAnEarlierSearchAreDropped) {
    open("listReport", {{"id", 1}, {"baseType", "lawyer"}, {"rel", "乙所"}});
    auto* r = reports();
    answerPath("/search", failed());
    ASSERT_TRUE(engine::alertShowing());
    EXPECT_EQ(engine::currentAlert().title, "取得判决书列表");
    EXPECT_EQ(engine::currentAlert().message, "取得判决书列表失败");
    engine::pressAlertButton(0);
    EXPECT_EQ(r->searchParams()["page"], 1);
    r->listReports();  // the same page again
    // The body is a perfectly good page, so only the status can make this fail. The alert is the
    // general one, 错误 with 发生错误, and not the list's own message as for a failure the service
    // reports.
    answerPath("/search", page(12, judgments(10)), 500);  // not 200: a failure, whatever the body holds
    ASSERT_TRUE(engine::alertShowing());
    EXPECT_EQ(engine::currentAlert().title, "错误");
    EXPECT_EQ(engine::currentAlert().message, "发生错误");
    engine::pressAlertButton(0);
    EXPECT_EQ(r->list().numRows(), 0);
    EXPECT_EQ(r->resultTitle().text(), "");  // no total was ever received
    EXPECT_EQ(r->searchParams()["page"], 1);
    // A failure must end the state of waiting for a page; otherwise this call would be ignored and
    // no request would be pending.
    r->listReports();
    EXPECT_EQ(http->pending.size(), 1u);

    // Unlike listReports(), this does not wait for the open page but sends at once, so two
    // requests are open. Only the later one may fill the list.
    r->listReportsNew();  // a new search while a page is on its way
    EXPECT_EQ(http->pending.size(), 2u);
    answerPath("/search", page(12, judgments(10)));  // the earlier one
    EXPECT_EQ(r->list().numRows(), 0);
    // Shows zero and not 12, so the dropped page has left no trace in the title either.
    EXPECT_EQ(r->resultTitle().text(), "共0份裁判文书");
    answerPath("/search", page(12, judgments(10)));
    EXPECT_EQ(r->list().numRows(), 10);
}

TEST_F(ListsTest, RowOpensTheJudgmentAndHoldsTheList) {
    // The judgment view stands in as an empty screen here.
    struct JudgmentStandIn : engine::Scene {};
    if (!engine::scenes().known("report"))
        engine::scenes().add("report", [] { return std::make_unique<JudgmentStandIn>(); });
    open("listReport", {{"id", 1}, {"baseType", "lawyer"}, {"name", "甲"}, {"rel", "乙所"}});
    answerPath("/search", page(20, judgments(10)));
    settle();
    auto* r = reports();
    // Rows count from 0 and the judgments from 1, so row 1 is J2.
    tapRow(r->list(), 1);
    ASSERT_EQ(app->navigator().history().back().scene, "report");
    EXPECT_EQ(topParams()->values, (json{{"id", "J2"}}));
    // The judgment is the last entry of the history and the list the one before it. The hold flag
    // sits on the list's parameters, where the return will look for it.
    EXPECT_TRUE(app->navigator().history()[app->navigator().history().size() - 2].params->flag("hold"));
}

TEST_F(ListsTest, HeldListKeepsRowsTitleAndPage) {
    open("listReport", {{"id", 1}, {"baseType", "lawyer"}, {"name", "甲"}, {"rel", "乙所"}});
    answerPath("/search", page(20, judgments(10)));
    settle();
    // Keeps the list's parameter object beyond the change to home. The same object is put back
    // into the history and handed to the scene, so the flag set on it can be read again at the
    // end.
    auto params = topParams();
    open("home", json::object());
    params->set("hold", true);
    // Rebuilds a return by hand: the history entry and the scene change are both needed, since
    // gotoScene() is called directly and not through the navigator.
    app->navigator().history().push_back({"listReport", params});
    engine::scenes().gotoScene("listReport", {.effect = {}, .params = params});
    settle();
    EXPECT_EQ(reports()->list().numRows(), 10);
    EXPECT_EQ(reports()->resultTitle().text(), "共20份裁判文书");
    EXPECT_EQ(reports()->searchParams()["page"], 2);
    // The flag is used up by the return, so it works once and a later visit with these parameters
    // is not taken for a held one.
    EXPECT_FALSE(params->flag("hold"));
    EXPECT_EQ(pagesPending(), 0u);
}

TEST(ReportRows, SubLineJoinsCourtAndNumber) {
    // The space belongs to the join, not to either part: it appears only when both court and
    // number are present, so a single part has no blank before or after it.
    EXPECT_EQ(profiles::reportSubLine({{"court", "东湖法院"}, {"no", "1号"}}), "东湖法院 1号");
    EXPECT_EQ(profiles::reportSubLine({{"court", "东湖法院"}}), "东湖法院");
    EXPECT_EQ(profiles::reportSubLine({{"no", "1号"}}), "1号");
}
