// The profile screens on the headless runtime: requests, header and strip,
// sections by kind, links, hold and late answers.
#include <engine/native.h>
#include <engine/platform.h>

#include <fstream>
#include <sstream>

#include "../support/app_fixture.h"

namespace {

// A file that can't be opened yields an empty text, and parse throws on that, so a wrong path
// fails the test instead of giving empty data.
json readJson(const std::string& file) {
    std::ifstream in(std::string(PROFILES_DATA) + "/" + file);
    std::stringstream s;
    s << in.rdbuf();
    return json::parse(s.str());
}

// Keys in `extra` replace name or count if they repeat them.
json row(const std::string& name, int count, json extra = json::object()) {
    json r{{"name", name}, {"count", count}};
    r.update(extra);
    return r;
}

// A statistics response with every block; `rows` false leaves every list empty.
json allBlocks(bool rows) {
    // Gives a list of one row or an empty list. The blocks themselves stay in both cases, so a
    // section that disappears with `rows` false does so because of its list.
    auto list = [rows](json r) { return rows ? json::array({std::move(r)}) : json::array(); };
    // The counts 17, 21, 22, 23 and 24 differ from each other, so a test can pick out a row by its
    // count text. 乙所 and 东湖法院 appear both as a row's name and as another row's second text, which
    // is why tests pass an index with them.
    return {
        {"clientData", {{"corporate", 3}, {"person", 1}, {"list", list(row("丙公司", 3, {{"id", 5}, {"key", "corporate"}}))}}},
        {"causeData", {{"categ", {{{"name", "合同纠纷"}, {"count", 4}, {"key", "1"}}}}, {"list", list(row("借款合同纠纷", 17, {{"id", 2}}))}}},
        {"levelData", {{"list", list(row("一审", 4, {{"id", 1}}))}}},
        {"yearlyData", {{"list", rows ? json::array({{{"year", "2015"}, {"count", 4}}}) : json::array()}}},
        {"lawfirmData", {{"list", list(row("乙所", 21, {{"id", 8}, {"key", "lawfirm"}}))}}},
        {"lawyerData", {{"list", list(row("赵律", 22, {{"id", 9}, {"key", "lawyer"}, {"lawfirm", "乙所"}}))}}},
        {"courtData", {{"categ", {{{"name", "基层人民法院"}, {"count", 4}, {"key", "4"}}}}, {"list", list(row("东湖法院", 23, {{"id", 3}, {"key", "court"}}))}}},
        {"judgeData", {{"list", list(row("钱法官", 24, {{"id", 4}, {"key", "judge"}, {"court", "东湖法院"}}))}}},
        {"time", 1456790400000LL},
    };
}

// One section title as found on the screen. The equality operator lets whole lists be compared.
struct Drawn {
    std::string title;
    bool separatorAbove;
    bool operator==(const Drawn&) const = default;
};
// Lets a failed comparison print readable titles; a bar after the title marks a separator above
// it.
std::ostream& operator<<(std::ostream& o, const Drawn& d) { return o << d.title << (d.separatorAbove ? "|" : ""); }

class ProfileTest : public ScreenTest {
protected:
    profiles::ProfileScene* profile(const std::string& name) {
        // Null when the scene doesn't exist or is of another type.
        return dynamic_cast<profiles::ProfileScene*>(engine::scenes().scene(name));
    }
    // Opens `scene` for `id` and answers its two requests.
    profiles::ProfileScene* load(const std::string& scene, const json& id, const json& info, const json& stats) {
        // With an id the scene sends both requests at once, and they are answered here information
        // first. The paths use the kind's baseType, not the scene name: the scene firm asks under
        // /lawfirm/, and a twin scene asks under the same path as its main one.
        open(scene, {{"id", id}});
        const auto* kind = profiles::profileKindOf(scene);
        answerPath("/" + kind->baseType + "/info/", info);
        answerPath("/" + kind->baseType + "/rel/", stats);
        settle();
        return profile(scene);
    }
    // Section titles in drawing order, each with whether a separator lies on
    // the top edge of its white band.
    std::vector<Drawn> drawn(profiles::ProfileScene* p) {
        std::vector<Drawn> out;
        // No statistics drawn gives an empty list, not a failure.
        if (!p->sections()) return out;
        std::vector<double> lines;
        const double W = engine::device().contentWidth;
        for (const auto& c : p->sections()->children()) {
            const auto b = c->contentBounds();
            // A separator is recognised by its extent, from 5 to the content width less 10, with a
            // tolerance of 1. Other lines in the sections, such as those of the charts, have to be
            // kept out of this list.
            if (c->kind() == "line" && std::abs(b.xMin - 5) < 1 && std::abs(b.xMax - (W - 10)) < 1) lines.push_back(b.yMin);
        }
        std::vector<std::shared_ptr<engine::Text>> texts;
        allTexts(*p->sections(), texts);
        for (const auto& t : texts) {
            // Section titles are told apart from the other texts by their look: bold, size 16 and
            // centred. If that style changes in the scene, this condition has to change with it,
            // or the list comes back empty.
            if (!(t->font().bold && t->font().size == 16 && t->anchorX() == 0.5)) continue;
            // The white band starts 10 above the title's top edge. A separator counts as lying on
            // that edge when its top bound plus half a unit is less than 1 away.
            const double bandTop = t->contentBounds().yMin - 10;
            const bool sep = std::any_of(lines.begin(), lines.end(), [&](double y) { return std::abs(y + 0.5 - bandTop) < 1; });
            out.push_back({t->text(), sep});
        }
        return out;
    }
    std::vector<std::string> titles(profiles::ProfileScene* p) {
        std::vector<std::string> out;
        for (const auto& d : drawn(p)) out.push_back(d.title);
        return out;
    }
    std::shared_ptr<engine::Text> sectionText(profiles::ProfileScene* p, const std::string& text, std::size_t i = 0) {
        // `i` counts equal texts in drawing order from 0, and an index past the end gives null.
        auto all = textsIn(*p->sections(), text);
        return i < all.size() ? all[i] : nullptr;
    }
    void tapIn(profiles::ProfileScene* p, const std::string& text, std::size_t i = 0) {
        auto t = sectionText(p, text, i);
        ASSERT_TRUE(t) << text;
        // May scroll the profile to bring the text into reach, so a test that compares offsets has
        // to read them after this call.
        tap(t, &p->scroll());
        settle();
    }
    json info(const std::string& name) { return ok({{"name", name}, {"lawsuit", 4}}); }
};

using Titles = std::vector<std::string>;

}  // namespace

// The id holds a slash and a non-ASCII character. Both are percent-encoded, so the slash becomes
// %2F and the id stays one path segment.
TEST_F(ProfileTest, LawyerShowsHeaderStripAndEightSectionsFromTheService) {
    auto* p = load("lawyer", "甲/1", readJson("lawyer_info.json"), readJson("lawyer_rel.json"));
    EXPECT_EQ(sentPaths(), (std::vector<std::string>{"/lawyer/info/%E7%94%B2%2F1", "/lawyer/rel/%E7%94%B2%2F1"}));
    // The name line adds the profession to the name, while entityName keeps the bare name for use
    // in parameters.
    EXPECT_EQ(p->nameLine().text(), "刘楠璐 律师");
    EXPECT_EQ(p->entityName(), "刘楠璐");
    EXPECT_EQ(p->subLine(0).text(), "执业证号 13112009174735585");
    EXPECT_EQ(p->subLine(1).text(), "吐鲁番砚衡律师事务所");
    const std::vector<std::string> values{"227", "7", "本科", "男", "执业"};
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(p->figure(i).value->text(), values[i]);
    // Units stand right after their values, bottoms aligned.
    const auto v = p->figure(0).value->contentBounds(), u = p->figure(0).unit->contentBounds();
    EXPECT_NEAR(u.xMin, v.xMax, 0.5);
    EXPECT_NEAR(u.yMax, v.yMax, 0.5);

    // The first section has no separator above it; the seven after it do.
    EXPECT_EQ(drawn(p), (std::vector<Drawn>{{"客户", false}, {"案由", true}, {"审理程序", true}, {"年度", true},
                                           {"对手律所", true}, {"对手律师", true}, {"法院", true}, {"承办法官", true}}));
    // Levels (审理程序) and years (年度) have no such link, which leaves six of the eight sections.
    EXPECT_EQ(textsIn(*p->sections(), "查看全部").size(), 6u);  // every ranked list
    EXPECT_GT(p->viewTop(), 2000);
}

// A scene and its twin don't share these rules. With empty lists lawyer drops its clients and
// judge drops firms, lawyers and parties, while temp_lawyer and temp_judge still draw them.
// temp_corporate also has its own order and no 审理程序 section.
TEST_F(ProfileTest, SectionOrderAndDrawnWhenRulesOfEveryScreen) {
    struct Case {
        std::string scene;
        Titles withRows, emptyLists;
    };
    const Case cases[] = {
        {"lawyer", {"客户", "案由", "审理程序", "年度", "对手律所", "对手律师", "法院", "承办法官"},
         {"案由", "审理程序", "年度", "对手律所", "对手律师", "法院", "承办法官"}},
        {"temp_lawyer", {"客户", "案由", "审理程序", "年度", "对手律所", "对手律师", "法院", "承办法官"},
         {"客户", "案由", "审理程序", "年度", "对手律所", "对手律师", "法院", "承办法官"}},
        {"firm", {"客户", "案由", "审理程序", "年度", "对手律所", "对手律师", "法院", "承办法官"},
         {"客户", "案由", "审理程序", "年度", "对手律所", "对手律师", "法院", "承办法官"}},
        {"court", {"案由", "审理程序", "年度", "相关律所", "相关律师", "涉案当事人"},
         {"案由", "审理程序", "年度", "相关律所", "相关律师", "涉案当事人"}},
        {"judge", {"案由", "审理程序", "年度", "相关律所", "相关律师", "涉案当事人"}, {"案由", "审理程序", "年度"}},
        {"temp_judge", {"案由", "审理程序", "年度", "相关律所", "相关律师", "涉案当事人"},
         {"案由", "审理程序", "年度", "相关律所", "相关律师", "涉案当事人"}},
        {"corporate", {"案由", "委托律所", "委托律师", "审理程序", "法院", "年度", "对方当事人"},
         {"案由", "委托律所", "委托律师", "审理程序", "法院", "年度", "对方当事人"}},
        {"temp_corporate", {"委托律师", "委托律所", "案由", "法院", "年度", "对方当事人"},
         {"委托律师", "委托律所", "案由", "法院", "年度", "对方当事人"}},
    };
    for (const auto& c : cases) {
        auto* p = load(c.scene, 1, info("某"), ok(allBlocks(true)));
        EXPECT_EQ(titles(p), c.withRows) << c.scene;
        // A different id on the same scene, so the second pass loads and draws again instead of
        // keeping the rows from the first.
        p = load(c.scene, 2, info("某"), ok(allBlocks(false)));
        EXPECT_EQ(titles(p), c.emptyLists) << c.scene << " (empty lists)";
        // A section drawn for an empty list has a title but no link to a full list. The line with
        // the statistics time is drawn once in any case, since it depends on the response and not
        // on the rows.
        EXPECT_TRUE(textsIn(*p->sections(), "查看全部").empty());
        EXPECT_EQ(textsIn(*p->sections(), shell::statisticsTimeText(1456790400000.0)).size(), 1u);
    }
}

// The separator belongs to a section's place in the kind's order, not to what was drawn before it.
// 审理程序 is second for a court, so it keeps its line even when it ends up at the top.
TEST_F(ProfileTest, MissingFirstBlockStillDrawsTheSeparatorOfTheNext) {
    json stats = allBlocks(true);
    stats.erase("causeData");
    auto* p = load("court", 1, info("东湖法院"), ok(stats));
    ASSERT_FALSE(drawn(p).empty());
    EXPECT_EQ(drawn(p)[0], (Drawn{"审理程序", true}));

    stats = allBlocks(true);
    stats["clientData"]["list"] = json::array();  // the lawyer needs rows for its client section
    p = load("lawyer", 2, info("王"), ok(stats));
    EXPECT_EQ(drawn(p)[0], (Drawn{"案由", true}));

    // A block whose list is missing is no section at all.
    stats = allBlocks(true);
    stats["causeData"].erase("list");
    p = load("firm", 3, info("乙所"), ok(stats));
    // For a firm the clients come first and the causes second. With the cause list gone, the
    // levels move up to index 1. An empty list would have kept the section.
    EXPECT_EQ(titles(p)[1], "审理程序");
}

// A successful answer whose response is null isn't an error: no sections are built, and the
// content ends at the bottom of the strip.
TEST_F(ProfileTest, StatisticsWithoutResponseAddNothingAndFailuresShowTheKindsTexts) {
    auto* p = load("court", 1, info("东湖法院"), ok(nullptr));
    EXPECT_FALSE(p->sections());
    EXPECT_EQ(p->viewTop(), p->stripBottom());

    struct Case {
        std::string scene, infoTitle, infoText, statsTitle, statsText;
    };
    const Case cases[] = {
        {"lawyer", "律师基本信息", "取得律师基本信息失败", "取得律师统计信息", "取得律师统计信息失败"},
        {"firm", "律所基本信息", "取得律所基本信息失败", "取得律所统计信息", "取得律所统计信息失败"},
        {"court", "法院基本信息", "取得法院基本信息失败", "取得法院统计信息", "取得法院统计信息失败"},
        {"temp_judge", "法官基本信息", "取得法官基本信息失败", "取得法官统计信息", "取得法官统计信息失败"},
        {"corporate", "公司基本信息", "取得公司基本信息失败", "取得公司统计信息", "取得公司统计信息失败"},
    };
    for (const auto& c : cases) {
        open(c.scene, {{"id", 7}});
        const auto* kind = profiles::profileKindOf(c.scene);
        // These failures arrive with status 200 and success false. Each of the two calls then
        // shows its own title and text, unlike failing HTTP statuses, which share one message.
        answerPath("/info/", failed());
        ASSERT_TRUE(engine::alertShowing());
        EXPECT_EQ(engine::currentAlert().title, c.infoTitle);
        EXPECT_EQ(engine::currentAlert().message, c.infoText);
        // The information alert is still open here; the statistics failure becomes the current one
        // on top of it.
        answerPath("/" + kind->baseType + "/rel/", failed());
        EXPECT_EQ(engine::currentAlert().title, c.statsTitle);
        EXPECT_EQ(engine::currentAlert().message, c.statsText);
        engine::pressAlertButton(0);
    }
    open("lawyer", {{"id", 8}});
    // An error text from the service takes the place of the kind's own wording.
    answerPath("/info/", failed("服务暂停"));
    EXPECT_EQ(engine::currentAlert().message, "服务暂停");
    engine::pressAlertButton(0);
}

// The order of the loads matters, because the scene object is reused. 女 switches to the second
// icon, and then neither an empty gender nor a reset by opening without an id changes the icons.
TEST_F(ProfileTest, GenderIconsFollowTheValueAndResetKeepsThem) {
    // Figure 3 is the gender. The result is a pair: first icon visible, second icon visible.
    auto iconsShown = [this] {
        auto* p = profile("lawyer");
        return std::make_pair(p->figure(3).icons[0]->visible(), p->figure(3).icons[1]->visible());
    };
    load("lawyer", 1, ok({{"name", "甲"}, {"gender", "男"}}), ok(nullptr));
    EXPECT_EQ(iconsShown(), std::make_pair(true, false));
    load("lawyer", 2, ok({{"name", "乙"}, {"gender", "女"}}), ok(nullptr));
    EXPECT_EQ(iconsShown(), std::make_pair(false, true));
    load("lawyer", 3, ok({{"name", "丙"}, {"gender", ""}}), ok(nullptr));
    EXPECT_EQ(iconsShown(), std::make_pair(false, true));
    open("lawyer", json::object());
    EXPECT_EQ(iconsShown(), std::make_pair(false, true));
}

// Opening without an id or a name returns the screen to the starting values of its kind: zeros for
// number figures, empty texts for the others, and empty texts throughout for a company. Opening
// with an id blanks the figures instead until the answer comes.
TEST_F(ProfileTest, ShowWithoutIdOrNameResetsToTheKindsValuesAndRequestsNothing) {
    struct Case {
        std::string scene;
        std::vector<std::string> values;
    };
    const Case cases[] = {{"lawyer", {"0", "0", "0", "", ""}}, {"firm", {"0", "0", "0", "", ""}}, {"court", {"0"}},
                          {"judge", {"0"}}, {"corporate", {"", "", ""}}};
    for (const auto& c : cases) {
        // Fills every part first, header, strip and sections, and then scrolls, so that the checks
        // below can tell a reset from a screen that was never filled.
        auto* p = load(c.scene, 1, ok({{"name", "某某"}, {"no", "1"}, {"lawsuit", 9}, {"practiceYear", 3},
                                       {"education", "硕士"}, {"state", "执业"}, {"launched", "2001"}, {"type", "制造业"}}),
                       ok(allBlocks(true)));
        ASSERT_TRUE(p->sections());
        p->scroll().scrollTo(0, -300);
        open("home", json::object());
        // Counted after home is open, so requests that home itself may send don't disturb the
        // comparison.
        const std::size_t sent = http->sent.size();
        // A parameter that is neither id nor name doesn't identify anything and counts as an empty
        // show.
        open(c.scene, {{"other", 1}});
        EXPECT_EQ(http->sent.size(), sent) << c.scene;
        EXPECT_FALSE(p->sections());
        EXPECT_EQ(p->nameLine().text(), "");
        for (std::size_t i = 0; i < p->kind().subLines.size(); ++i) EXPECT_EQ(p->subLine(i).text(), "");
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(p->figure(i).value->text(), c.values[i]) << c.scene << i;
            if (p->figure(i).unit) {
                // The unit has to move back with the value: a reset from 9 or a longer text to
                // another width would otherwise leave a gap or an overlap.
                EXPECT_NEAR(p->figure(i).unit->contentBounds().xMin, p->figure(i).value->contentBounds().xMax, 0.5);
            }
        }
        EXPECT_FALSE(p->entityId());
        EXPECT_EQ(p->entityName(), "");
        EXPECT_EQ(p->scroll().contentOffset().y, 0);
        EXPECT_EQ(p->viewTop(), p->stripBottom());
    }
}

// A name without an id is first turned into an id by the service. The query carries the keys of
// the kind in alphabetical order, each followed by an ampersand. A lawyer's firm is optional, a
// judge without a court isn't looked up at all, and a firm ignores a lawfirm value.
TEST_F(ProfileTest, LookupByNameCarriesTheKindsKeys) {
    struct Case {
        std::string scene;
        json params;
        std::optional<std::string> query;
    };
    const Case cases[] = {
        {"lawyer", {{"name", "王五"}, {"lawfirm", "乙所"}}, "/lawyer/id?lawfirm=%E4%B9%99%E6%89%80&name=%E7%8E%8B%E4%BA%94&"},
        {"lawyer", {{"name", "王五"}}, "/lawyer/id?name=%E7%8E%8B%E4%BA%94&"},
        {"judge", {{"name", "钱"}, {"court", "东湖"}}, "/judge/id?court=%E4%B8%9C%E6%B9%96&name=%E9%92%B1&"},
        {"judge", {{"name", "钱"}}, std::nullopt},
        {"firm", {{"name", "乙所"}, {"lawfirm", "x"}}, "/lawfirm/id?name=%E4%B9%99%E6%89%80&"},
    };
    for (const auto& c : cases) {
        // Cleared so that sentPaths below lists this case's requests alone.
        http->sent.clear();
        open(c.scene, c.params);
        if (!c.query) {
            EXPECT_TRUE(http->sent.empty()) << c.params.dump();
            continue;
        }
        ASSERT_EQ(sentPaths().size(), 1u);
        EXPECT_EQ(sentPaths()[0], *c.query);
        // The response is the bare id. The two profile requests for 31 go out while this answer is
        // being handled, with no further step.
        answerPath("/id", ok(31));
        const auto* kind = profiles::profileKindOf(c.scene);
        EXPECT_EQ(sentPaths(), (std::vector<std::string>{*c.query, "/" + kind->baseType + "/info/31",
                                                         "/" + kind->baseType + "/rel/31"}));
        // Both requests are closed before the next case, since leftovers would spoil the check
        // that nothing is pending at the end.
        answerPath("/info/", info("某"));
        answerPath("/rel/", ok(nullptr));
    }
    // A failed lookup leaves the screen empty, without a message.
    open("court", {{"name", "无此院"}});
    answerPath("/court/id", failed("未找到"));
    EXPECT_FALSE(engine::alertShowing());
    EXPECT_EQ(http->pending.size(), 0u);
}

// Both openings use the same scene object, so an answer must be matched to the entity that is
// shown now. Without that, the answers for 1 would fill the screen opened for 2.
TEST_F(ProfileTest, LateAnswersForAnEarlierEntityAreDropped) {
    open("lawyer", {{"id", 1}});  // A's requests stay open
    app->navigator().backTo();
    settle();
    open("lawyer", {{"id", 2}});
    ASSERT_EQ(http->pending.size(), 4u);
    // The answers for 1 come first, while the screen is still waiting for 2. Nothing of them may
    // show, neither the name nor the sections.
    answerPath("/lawyer/info/1", info("甲"));
    answerPath("/lawyer/rel/1", ok(allBlocks(true)));
    auto* p = profile("lawyer");
    EXPECT_EQ(p->nameLine().text(), "");
    EXPECT_FALSE(p->sections());
    answerPath("/lawyer/info/2", info("乙"));
    answerPath("/lawyer/rel/2", ok(allBlocks(true)));
    EXPECT_EQ(p->nameLine().text(), "乙 律师");
    EXPECT_TRUE(p->sections());
    EXPECT_EQ(*p->entityId(), 2);
}

// A scene can show one entity at a time, so a lawyer tapped on a lawyer's profile opens in the
// twin scene, and a tap in the twin opens the main scene again. Coming back keeps the drawn
// content as long as no later opening has reused that scene.
TEST_F(ProfileTest, NamesFollowTheTwinRuleAndComingBackHoldsTheContent) {
    auto* a = load("lawyer", 1, info("甲"), ok(allBlocks(true)));
    a->scroll().scrollTo(0, -400);
    step(50);
    tapIn(a, "赵律");
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "temp_lawyer");
    EXPECT_EQ(topParams()->values, (json{{"id", 9}}));
    auto* b = profile("temp_lawyer");
    answerPath("/lawyer/info/9", info("赵律"));
    answerPath("/lawyer/rel/9", ok(allBlocks(true)));
    settle();
    tapIn(b, "赵律");  // from the twin back to the main instance
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "lawyer");
    // Entry 0 is the first lawyer's. Its scene now holds lawyer 9, so a hold left on that entry
    // would show the wrong person on the way back.
    EXPECT_FALSE(app->navigator().history()[0].params->flag("hold"));  // the target's older entry reloads
    app->navigator().backTo();
    settle();
    app->navigator().backTo();
    settle();
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "lawyer");
    // Back on A's entry: it had lost its hold to the second opening of `lawyer`.
    EXPECT_EQ(http->pending.size(), 4u);

    // Open requests for the same path would be found first by answerPath, and the new load would
    // stay unanswered.
    http->pending.clear();
    a = load("lawyer", 1, info("甲"), ok(allBlocks(true)));
    tapIn(a, "乙所");  // a firm from a lawyer: the main firm screen
    // Read after the tap, because the tap itself may have scrolled. This is the position that has
    // to be there after coming back.
    const double offset = a->scroll().contentOffset().y;
    EXPECT_LT(offset, 0);
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "firm");
    const std::size_t sent = http->sent.size();
    app->navigator().backTo();
    settle();
    EXPECT_EQ(http->sent.size(), sent);  // held: no request
    EXPECT_EQ(a->nameLine().text(), "甲 律师");
    EXPECT_EQ(a->scroll().contentOffset().y, offset);
    // The flag is cleared on return, so it covers a single way back; a new link tapped from here
    // has to set it again.
    EXPECT_FALSE(app->navigator().history().back().params->flag("hold"));  // used once
}

// Index 0 of each text is the row name in the firm or court section, and index 1 is the second
// text of a lawyer or judge further down. The link carries the shown name as id.
TEST_F(ProfileTest, SecondaryTextsOpenTheFirmAndTheCourt) {
    auto* p = load("lawyer", 1, info("甲"), ok(allBlocks(true)));
    tapIn(p, "乙所", 1);  // the opposing lawyer's firm, after the name
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "firm");
    EXPECT_EQ(topParams()->values, (json{{"id", "乙所"}}));
    // The profile is held on the way back, so `p` still has its sections for the second tap
    // without new answers.
    app->navigator().backTo();
    settle();
    tapIn(p, "东湖法院", 1);  // the judge's court
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "court");
    EXPECT_EQ(topParams()->values, (json{{"id", "东湖法院"}}));
}

// The index of 查看全部 follows the section order without levels and years: 0 clients, 1 causes, 2
// firms, 3 lawyers, 4 courts, 5 judges. Courts and judges pass no relType. The client link opens
// with companies chosen, and a category adds its key and puts its name in the title.
TEST_F(ProfileTest, SeeAllAndReportParametersOfEveryTap) {
    struct Case {
        std::string text;
        std::size_t index;
        std::string scene;
        json params;
    };
    const json base{{"id", 1}, {"baseType", "lawyer"}, {"name", "甲"}};
    // Works on a copy, so the base stays the same for the next case. `update` would also let a
    // case override a base value.
    auto with = [&base](json extra) {
        json p = base;
        p.update(extra);
        return p;
    };
    const Case cases[] = {
        {"个人", 0, "more", with({{"type", "client"}, {"relType", "client"}, {"title", "全部客户"}, {"key", "person"}})},
        {"公司、机构", 0, "more", with({{"type", "client"}, {"relType", "client"}, {"title", "全部客户"}, {"key", "corporate"}})},
        {"查看全部", 0, "more", with({{"type", "client"}, {"relType", "client"}, {"title", "全部客户"}, {"key", "corporate"}})},
        {"合同纠纷", 0, "more", with({{"type", "cause"}, {"relType", "cause"}, {"title", "全部合同纠纷"}, {"key", "1"}})},
        {"查看全部", 1, "more", with({{"type", "cause"}, {"relType", "cause"}, {"title", "全部案由"}})},
        {"一审", 0, "listReport",
         with({{"relType", "level"}, {"relId", 1}, {"rel", "一审"}, {"instance", 1}})},
        {"查看全部", 2, "more", with({{"type", "lawfirm"}, {"relType", "lawfirm"}, {"title", "全部对手律所"}})},
        {"查看全部", 3, "more", with({{"type", "lawyer"}, {"relType", "lawyer"}, {"title", "全部对手律师"}})},
        {"基层人民法院", 0, "more", with({{"type", "court"}, {"title", "全部基层人民法院"}, {"key", "4"}})},
        {"查看全部", 4, "more", with({{"type", "court"}, {"title", "全部法院"}})},
        {"查看全部", 5, "more", with({{"type", "judge"}, {"title", "全部承办法官"}})},
        {"17", 0, "listReport", with({{"relType", "cause"}, {"rel", "借款合同纠纷"}, {"relId", 2}})},
        {"21", 0, "listReport", with({{"relType", "lawfirm"}, {"rel", "乙所"}, {"relId", 8}, {"key", "lawfirm"}})},
    };
    for (const auto& c : cases) {
        auto* p = load("lawyer", 1, info("甲"), ok(allBlocks(true)));
        tapIn(p, c.text, c.index);
        EXPECT_EQ(app->navigator().getCurrentSceneName(), c.scene) << c.text << c.index;
        EXPECT_EQ(topParams()->values, c.params) << c.text << c.index;
        ASSERT_GE(app->navigator().history().size(), 2u);
        // The entry below the top is the profile that was left. It must be marked to hold, or
        // going back would request and draw it again.
        EXPECT_TRUE(app->navigator().history()[app->navigator().history().size() - 2].params->flag("hold"));
        // The opened list may have sent a request that is never answered here. Dropping it keeps
        // the next case's answers from meeting it, and going home takes the next case out of the
        // profile before it opens the profile again.
        http->pending.clear();
        app->navigator().forwardTo("home");
        settle();
    }
}

// The statistics may come before the information: the count then takes the
// name known at the tap, so the report list's heading names the entity.
TEST_F(ProfileTest, TwinCountsOpenTheCaseReportListNamedEvenWhenStatisticsCameFirst) {
    open("temp_firm", {{"id", 5}});
    // The sections are drawn now, at a time when the entity has no name yet.
    answerPath("/lawfirm/rel/5", ok(allBlocks(true)));  // before the information
    auto* p = profile("temp_firm");
    answerPath("/lawfirm/info/5", info("甲所"));
    settle();
    // The name has to be read at this tap. Parameters put together when the row was drawn would
    // carry an empty name.
    tapIn(p, "21", 0);
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "listReport");
    EXPECT_EQ(topParams()->values, (json{{"id", 5}, {"baseType", "lawfirm"}, {"name", "甲所"}, {"relType", "lawfirm"},
                                         {"rel", "乙所"}, {"relId", 8}, {"key", "lawfirm"}}));
    settle();
    auto* list = dynamic_cast<profiles::ListReportScene*>(engine::scenes().scene("listReport"));
    // The heading joins the profile's name and the row's name from the parameters.
    EXPECT_EQ(list->heading().text(), "甲所与乙所");
}

// For a judge the name passed on includes the suffix, so the list is headed 钱 法官. A lawyer's
// parameters carry the bare name, as in 甲.
TEST_F(ProfileTest, JudgeNameCarriesTheSuffixIntoReportParameters) {
    auto* p = load("judge", 4, ok({{"name", "钱"}, {"court", "东湖法院"}, {"lawsuit", 4}}), ok(allBlocks(true)));
    EXPECT_EQ(p->nameLine().text(), "钱 法官");
    EXPECT_EQ(p->subLine(0).text(), "东湖法院");
    tapIn(p, "17", 0);
    EXPECT_EQ(topParams()->text("name"), "钱 法官");
    settle();
    auto* list = dynamic_cast<profiles::ListReportScene*>(engine::scenes().scene("listReport"));
    EXPECT_EQ(list->heading().text(), "钱 法官与借款合同纠纷");
}

// A firm without a licence number keeps the line's caption, while a company without a stock code
// has an empty line.
TEST_F(ProfileTest, HeaderLinesOfFirmAndCompany) {
    auto* firm = load("firm", 1, ok({{"name", "乙所"}, {"address", "长江路1号"}, {"phone", "0848-1"}, {"website", "http://w.example"}}),
                      ok(nullptr));
    EXPECT_EQ(firm->subLine(0).text(), "执业证号 ");
    tap(firm->subLine(2).shared_from_this());
    tap(firm->subLine(4).shared_from_this());
    const auto urls = engine::openedURLs();
    // Guards the access to the second last address below.
    ASSERT_GE(urls.size(), 2u);
    EXPECT_EQ(urls[urls.size() - 2], "tel:0848-1");
    EXPECT_EQ(urls.back(), "http://w.example");

    const std::string industry = "电力、热力、燃气及水生产和供应业以及其他相关的公用事业服务";
    auto* corp = load("corporate", 2, ok({{"name", "丙公司"}, {"type", industry}}), ok(nullptr));
    EXPECT_EQ(corp->subLine(0).text(), "");  // no stock code
    const auto& value = *corp->figure(2).value;
    // A long industry is drawn smaller than the normal 16 until it fits between the lower edge of
    // its label and the bottom of the strip. The label's y is its middle, hence half its height is
    // added.
    EXPECT_LT(value.font().size, 16);
    const auto& label = *corp->figure(2).label;
    EXPECT_LE(value.height(), corp->stripBottom() - (label.y() + label.height() / 2));
    load("corporate", 3, ok({{"name", "丁公司"}, {"code", "600001"}, {"type", "制造业"}}), ok(nullptr));
    // The scene is reused, so the reduced size must go back to 16 for the next company with a
    // short text.
    EXPECT_EQ(corp->figure(2).value->font().size, 16);
    EXPECT_EQ(corp->subLine(0).text(), "股票代码 600001");
}

// When both calls fail by status, the first message is shown and the second adds none. One press
// therefore has to leave no alert.
TEST_F(ProfileTest, FailureStatusesShowOneMessageAndClaimNoFigures) {
    open("lawyer", {{"id", 7}});
    answerPath("/info/", json{{"message", "维护中"}}, 500);
    // The body here is a plain JSON string and not an object, so there is no message field to read
    // from it.
    answerPath("/lawyer/rel/", json("<html>"), 502);
    settle();
    ASSERT_TRUE(engine::alertShowing());
    EXPECT_EQ(engine::currentAlert().title, "错误");
    EXPECT_EQ(engine::currentAlert().message, "维护中");
    engine::pressAlertButton(0);
    EXPECT_FALSE(engine::alertShowing()) << "both calls failed: one message";
    auto* p = profile("lawyer");
    // Empty and not "0": a zero would claim that the service had counted no cases.
    EXPECT_EQ(p->figure(0).value->text(), "") << "no case count was received";
    EXPECT_EQ(p->figure(1).value->text(), "");
    EXPECT_FALSE(p->figure(0).unit->visible()) << "no unit under no figure";
    EXPECT_FALSE(p->sections());

    // Coming back to it loads again: the user can try again.
    open("lawyer", {{"id", 7}});
    answerPath("/info/", ok({{"name", "张三"}, {"lawsuit", 4}, {"practiceYear", -3}}));
    // Now one call succeeds and the other fails. The failure shows its message without clearing
    // the name and figures already received.
    answerPath("/lawyer/rel/", json{{"message", "x"}}, 500);
    settle();
    EXPECT_EQ(engine::currentAlert().message, "x");
    engine::pressAlertButton(0);
    EXPECT_EQ(p->nameLine().text(), "张三 律师");
    EXPECT_EQ(p->figure(0).value->text(), "4") << "a received figure stays";
    EXPECT_EQ(p->figure(1).value->text(), "") << "negative years are not shown";
}

// Rows beyond what a section can show, and entries with negative counts, are left out before
// drawing, so an oversized list doesn't turn into tens of thousands of objects.
TEST_F(ProfileTest, HugeBlocksAndBrokenCountsAreCutToWhatTheServiceSends) {
    json stats = allBlocks(true);
    json many = json::array();
    // Tens of thousands of rows (within the answer size limit) where the service sends five.
    for (int i = 0; i < 40000; ++i) many.push_back(row("第" + std::to_string(i) + "所", 40000 - i, {{"id", i}, {"key", "lawfirm"}}));
    stats["lawfirmData"]["list"] = many;
    json years = json::array();
    for (int i = 0; i < 40000; ++i) years.push_back({{"year", std::to_string(i)}, {"count", 1}});
    stats["yearlyData"]["list"] = years;
    // One category with a negative count next to a good one: the first must vanish without taking
    // the second along. The lawyer rows below do the same for a ranked list.
    stats["causeData"]["categ"] = {{{"name", "负数"}, {"count", -20}, {"key", "1"}}, {{"name", "合同纠纷"}, {"count", 4}, {"key", "2"}}};
    stats["lawyerData"]["list"] = {row("负律", -5, {{"id", 1}, {"key", "lawyer"}}), row("赵律", 2, {{"id", 2}, {"key", "lawyer"}})};
    auto* p = load("lawyer", 1, info("张三"), ok(stats));
    ASSERT_TRUE(p->sections());
    // Numbering starts at 0, so 第4所 is the fifth row and 第5所 the first one cut.
    EXPECT_TRUE(sectionText(p, "第4所"));
    EXPECT_FALSE(sectionText(p, "第5所")) << "a ranked list holds five rows";
    EXPECT_FALSE(sectionText(p, "负律"));
    EXPECT_TRUE(sectionText(p, "赵律"));
    EXPECT_FALSE(sectionText(p, "负数"));
    EXPECT_FALSE(sectionText(p, "-20"));

    // 100,000 rows in every ranked block, and an answer past any real
    // answer's size, which fails as a whole.
    for (int i = 40000; i < 100000; ++i) many.push_back(row("第" + std::to_string(i) + "所", 1, {{"id", i}, {"key", "lawfirm"}}));
    // Five blocks of 100,000 rows each. The limit applies to the answer as a whole, so even the
    // blocks with small lists aren't drawn, and the user sees the kind's usual failure text.
    for (const char* block : {"lawfirmData", "lawyerData", "courtData", "judgeData", "clientData"})
        stats[block]["list"] = many;
    p = load("lawyer", 2, info("李四"), ok(stats));
    ASSERT_TRUE(engine::alertShowing());
    EXPECT_EQ(engine::currentAlert().message, "取得律师统计信息失败") << "too large to be an answer";
    engine::pressAlertButton(0);
    EXPECT_FALSE(p->sections());
}

// A profile opened for another entity slides in without the earlier one's
// name and figures and without reset zeros that would read as its own.
TEST_F(ProfileTest, AnotherEntitySlidesInWithoutStaleOrZeroFigures) {
    // Leaves real content in the scene object, which the next opening reuses. Without it the
    // checks for stale values would pass on an empty screen.
    auto* p = load("lawyer", 1, ok({{"name", "甲"}, {"lawsuit", 9}, {"practiceYear", 3}, {"education", "硕士"}}),
                   ok(allBlocks(true)));
    ASSERT_EQ(p->figure(0).value->text(), "9");
    open("home", json::object());
    // Navigates directly instead of through `open`, which would wait until the slide is over.
    app->navigator().forwardTo("lawyer", engine::Table::make({{"id", 2}}));
    step(100);  // mid-slide
    // Proves that the checks below look at the screen while it is still moving and before an
    // answer has come.
    ASSERT_TRUE(engine::scenes().transitioning());
    EXPECT_EQ(p->nameLine().text(), "");
    EXPECT_FALSE(p->sections());
    // Blank rather than the reset zeros, since lawyer 2 is already identified and a 0 would read
    // as that lawyer's figure.
    for (std::size_t i = 0; i < p->kind().figures.size(); ++i) EXPECT_EQ(p->figure(i).value->text(), "") << i;
    EXPECT_FALSE(p->figure(0).unit->visible()) << "no unit under no figure";
}
