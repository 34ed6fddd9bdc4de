// The case report list's filter panel: its groups built from the first page
// and four requests one after another, ticks, folding categories, and the
// search's query keys.
#include <engine/native.h>

#include "../support/app_fixture.h"
#include "scenes/profiles/reportFilter.h"
#include "shell/answer.h"

using profiles::ReportFilterPanel;

// Plain function checks that open no screen. The count is optional: with count 7 the visible text
// becomes "2015(7)", without one the name stands alone. The value never shows, as the integer
// value 1 of the second option proves.
TEST(ReportFilterRules, OptionTextsAndTheQueryKeysOfASearch) {
    EXPECT_EQ(profiles::reportOptionText({{"name", "2015"}, {"value", "2015"}, {"count", 7}}), "2015(7)");
    EXPECT_EQ(profiles::reportOptionText({{"name", "判决书"}, {"value", 1}}), "判决书");
    // Readers hear what a count counts, never a bare "(7)".
    EXPECT_EQ(profiles::reportOptionName({{"name", "2015"}, {"value", "2015"}, {"count", 7}}), "2015，7份裁判文书");
    EXPECT_EQ(profiles::reportOptionName({{"name", "判决书"}, {"value", 1}}), "判决书");

    // The place in `ticked` decides the query key: 0 is year, 1 typeList, 2 instance, 3 courtList,
    // 4 causeList. The panel's groups() uses the same order, so a group moved in one place has to
    // move in the other.
    struct Case { std::array<std::vector<std::string>, 5> ticked; json expect; };
    // Three of the five filter keys start with old values, so writeReportFilters has to erase as
    // well as write. In the second case instance goes from "2" to "1" and year from "2013" to
    // "2015,2014", while causeList "9" disappears because nothing is ticked there. Page, count and
    // id stay untouched.
    const json base{{"page", 1}, {"count", 10}, {"id", 7}, {"instance", "2"}, {"year", "2013"}, {"causeList", "9"}};
    const Case cases[] = {
        // Nothing ticked: all five keys go, the procedure of a profile's slice too.
        {{}, {{"page", 1}, {"count", 10}, {"id", 7}}},
        {{{{"2015", "2014"}, {}, {"1"}, {}, {}}},
         {{"page", 1}, {"count", 10}, {"id", 7}, {"year", "2015,2014"}, {"instance", "1"}}},
        {{{{}, {"1", "3"}, {}, {"高级"}, {"88"}}},
         {{"page", 1}, {"count", 10}, {"id", 7}, {"typeList", "1,3"}, {"courtList", "高级"}, {"causeList", "88"}}},
    };
    for (const auto& c : cases) {
        // Each case works on its own copy, since the function changes its argument and one case's
        // keys would otherwise leak into the next.
        json params = base;
        profiles::writeReportFilters(params, c.ticked);
        EXPECT_EQ(params, c.expect);
    }
}

namespace {

// The name doubles as the value, so a test can read the query straight from the labels: {"2015",
// 2} is drawn as "2015(2)" and sent as "2015". Starting from json::array() makes an empty list []
// and not null.
json flat(std::initializer_list<std::pair<const char*, int>> options) {
    json out = json::array();
    for (const auto& [name, count] : options) out.push_back({{"name", name}, {"value", name}, {"count", count}});
    return out;
}
// The two-level shape used by courtList and causeList: each entry has a name to fold under and a
// `list` of options as built by flat().
json categories(std::initializer_list<std::pair<const char*, json>> cats) {
    json out = json::array();
    for (const auto& [name, list] : cats) out.push_back({{"name", name}, {"list", list}});
    return out;
}

class ReportFilterTest : public ScreenTest {
protected:
    static profiles::ListReportScene* reports() {
        return dynamic_cast<profiles::ListReportScene*>(engine::scenes().scene("listReport"));
    }
    // The list must have been opened before this is called, because reports() is dereferenced
    // unchecked. The result is null between a fresh search and its first page, so tests check it
    // before use. Ask again after each search, as a fresh one replaces the panel.
    static ReportFilterPanel* panel() { return reports()->filterPanel(); }
    // Carries only the year group in `filters`; the other four groups each need a request of their
    // own. The years give two options, "2015(2)" and "2014(1)", which take indexes 0 and 1 in
    // options().
    static json firstPage() {
        json list = json::array();
        for (int i = 0; i < 3; ++i) list.push_back({{"title", "判决书"}, {"identifier", std::string("J").append(std::to_string(i))}});
        return ok({{"total", 3}, {"list", list}, {"filters", {{"year", flat({{"2015", 2}, {"2014", 1}})}}}});
    }
    // The open request that asks for group `key`, answered with `answer`.
    void answerGroup(const std::string& key, const json& answer) { answerPath(std::string("filter=").append(key), answer); }
    // Puts a group's data under `filters` by its key, the same place where the first page carries
    // its years.
    static json groupData(const std::string& key, json data) { return ok({{"filters", {{key, std::move(data)}}}}); }
    // On return the years are drawn and the request for typeList is in flight. The slice's
    // instance "2" is passed on purpose: later tests watch whether a tick replaces it or an empty
    // selection removes it.
    void openList() {
        open("listReport", {{"id", 7}, {"baseType", "lawyer"}, {"name", "甲"}, {"rel", "审理程序"}, {"relType", "level"},
                            {"relId", 3}, {"instance", "2"}});
        answerPath("/search", firstPage());
        settle();
    }
    // Every group answered with data.
    void buildAll() {
        // The answers must come in this order, since the request for a group exists only once the
        // group before it is answered. Afterwards options() holds 2 years, 2 types, 2 instances, 3
        // courts and 1 cause, and categories() holds the two court levels at 0 and 1 and the cause
        // category at 2.
        openList();
        answerGroup("typeList", groupData("typeList", flat({{"判决书", 2}, {"裁定书", 1}})));
        answerGroup("instance", groupData("instance", flat({{"一审", 2}, {"二审", 1}})));
        answerGroup("courtList", groupData("courtList", categories({{"基层法院", flat({{"东湖法院", 2}, {"西湖法院", 1}})},
                                                                     {"中级法院", flat({{"市中院", 1}})}})));
        answerGroup("causeList", groupData("causeList", categories({{"合同纠纷", flat({{"借款合同纠纷", 2}})}})));
        settle();
    }
    // Looks for the drawn text, count included, so "2015(2)" is found and "2015" is not. An
    // unknown text gives options().size(), which is no valid index; callers use the result
    // directly and must pass a text that exists.
    static std::size_t optionIndex(const std::string& text) {
        const auto& o = panel()->options();
        for (std::size_t i = 0; i < o.size(); ++i)
            if (o[i].line.text == text) return i;
        return o.size();
    }
};

}  // namespace

TEST_F(ReportFilterTest, GroupsAreAskedOneAfterAnotherWithTheFreshSearchsParameters) {
    openList();
    ASSERT_TRUE(panel());
    EXPECT_FALSE(panel()->searchButton());
    const char* keys[] = {"typeList", "instance", "courtList", "causeList"};
    for (const char* key : keys) {
        ASSERT_EQ(http->pending.size(), 1u) << "one group at a time";
        const json q = shell::parseQueryString(http->pending.front().request.url);
        // Parsing a query string gives strings only, hence "1" and "7" where the screen had
        // numbers. The whole object is compared, so an extra key fails too: the screen's `name`
        // must not be sent.
        EXPECT_EQ(q, (json{{"page", "1"}, {"count", "10"}, {"id", "7"}, {"baseType", "lawyer"}, {"rel", "审理程序"},
                           {"relType", "level"}, {"relId", "3"}, {"instance", "2"}, {"filter", key}}));
        // The answer's shape follows the group: courts and causes need categories around their
        // options, types and instances take a flat list.
        answerGroup(key, groupData(key, std::string(key) == "courtList" || std::string(key) == "causeList"
                                            ? categories({{"类", flat({{key, 1}})}})
                                            : flat({{key, 1}})));
        settle();
    }
    EXPECT_TRUE(http->pending.empty());
    // The button appears only after the fourth group is answered; the check before the loop saw
    // none while groups were still due.
    ASSERT_TRUE(panel()->searchButton());
    EXPECT_TRUE(panel()->searchButton()->visible());
    for (std::size_t g = 0; g < 5; ++g) EXPECT_TRUE(panel()->groups()[g]) << g;
    // Every category starts folded.
    for (const auto& c : panel()->categories()) EXPECT_FALSE(c.row.open);
}

TEST_F(ReportFilterTest, AGroupWithoutDataOrWithAFailureLeavesNoGapAndTheBuildingGoesOn) {
    openList();
    const double typeTop = panel()->groups()[0]->y() + 0;
    // An answer without the group's data raises no obstacle: the request for instance must already
    // be open for the next line to find it.
    answerGroup("typeList", ok({{"filters", json::object()}}));  // no data for the group
    // A failure that brings its own message shows that message; the causeList failure below brings
    // none and gets the title followed by 失败.
    answerGroup("instance", failed("过滤资料暂缺"));
    ASSERT_TRUE(engine::alertShowing());
    EXPECT_EQ(engine::currentAlert().title, "取得过滤资料");
    EXPECT_EQ(engine::currentAlert().message, "过滤资料暂缺");
    // Closing this alert matters for the test: left open, it could satisfy the alertShowing()
    // check meant for the causeList failure.
    engine::pressAlertButton(0);
    answerGroup("courtList", groupData("courtList", categories({{"基层法院", flat({{"东湖法院", 2}})}})));
    answerGroup("causeList", failed());
    ASSERT_TRUE(engine::alertShowing());
    EXPECT_EQ(engine::currentAlert().message, "取得过滤资料失败");
    engine::pressAlertButton(0);
    settle();
    // Skipped groups leave null at their own index and the later ones don't move up, so courts are
    // still groups()[3].
    EXPECT_FALSE(panel()->groups()[1]);
    EXPECT_FALSE(panel()->groups()[2]);
    ASSERT_TRUE(panel()->groups()[3]);
    // The court levels start where the document types would have.
    const auto& years = panel()->options();
    // Index 1 is the last year, so its lower edge is where the year group ends. The next group
    // drawn has to start 5 below it; space kept for the two skipped groups would push it further
    // down.
    const double yearBottom = years[1].line.label->y() + years[1].line.label->height();
    EXPECT_NEAR(panel()->groups()[3]->y(), yearBottom + 5, 0.01);
    EXPECT_GE(panel()->groups()[3]->y(), typeTop);
    EXPECT_TRUE(panel()->searchButton() && panel()->searchButton()->visible());
}

TEST_F(ReportFilterTest, ALostConnectionStopsTheBuildingWithTheButtonHidden) {
    openList();
    answerGroup("typeList", groupData("typeList", flat({{"判决书", 2}})));
    // With typeList answered, the request for instance is the one in flight, and it is the one
    // lost. Unlike a failure answered by the service, this ends the building: the types already
    // drawn stay, but no search button is made.
    http->fail();
    settle();
    EXPECT_TRUE(http->pending.empty()) << "no further group is asked for";
    EXPECT_TRUE(panel()->groups()[1]);
    EXPECT_FALSE(panel()->searchButton());
}

TEST_F(ReportFilterTest, ACourtLevelCategoryPushesTheCauseGroupAndTheButton) {
    buildAll();
    const auto& cats = panel()->categories();
    ASSERT_EQ(cats.size(), 3u);
    // Positions with everything folded, the baseline for all later comparisons. `cats` is a
    // reference into the panel, so it shows the new state after each toggle without being fetched
    // again.
    const double second = cats[1].row.row->y(), causes = panel()->groups()[4]->y(), button = panel()->searchButton()->y();
    panel()->toggleCategory(0);  // open 基层法院
    const double block = cats[0].row.blockHeight;
    EXPECT_GT(block, 0);
    EXPECT_TRUE(cats[0].row.open);
    EXPECT_TRUE(cats[0].row.closeIcon->visible() && !cats[0].row.openIcon->visible());
    // Everything below the opened category moves down by exactly its block height, and folding it
    // again must bring back the exact old positions, so no drift builds up over repeated toggles.
    EXPECT_DOUBLE_EQ(cats[1].row.row->y(), second + block);
    EXPECT_DOUBLE_EQ(panel()->groups()[4]->y(), causes + block);
    EXPECT_DOUBLE_EQ(panel()->searchButton()->y(), button + block);
    panel()->toggleCategory(0);
    EXPECT_DOUBLE_EQ(cats[1].row.row->y(), second);
    EXPECT_DOUBLE_EQ(panel()->groups()[4]->y(), causes);
    EXPECT_DOUBLE_EQ(panel()->searchButton()->y(), button);
    // A cause category moves nothing above it.
    panel()->toggleCategory(2);
    EXPECT_DOUBLE_EQ(panel()->groups()[4]->y(), causes);
    EXPECT_DOUBLE_EQ(panel()->searchButton()->y(), button + cats[2].row.blockHeight);
}

TEST_F(ReportFilterTest, TheSearchSendsTheTicksKeepsThePanelAndClosesItWithTheNewFirstPage) {
    buildAll();
    auto* list = reports();
    // Open the panel, tick, search.
    app->services().panelSlide.moveFilterPanel(list->viewPtr());
    settle();
    EXPECT_LT(list->view().x(), 0);
    // 2014 is ticked before 2015, yet the query must read "2015,2014": the order comes from the
    // options, not from the ticking. The court is ticked while its category is still folded, which
    // works because toggleOption goes by index.
    for (const char* text : {"2014(1)", "2015(2)", "二审(1)", "东湖法院(2)"}) panel()->toggleOption(optionIndex(text));
    EXPECT_TRUE(panel()->options()[optionIndex("2014(1)")].line.check->visible());
    panel()->toggleCategory(0);
    tap(panel()->searchButton(), &panel()->area());
    ASSERT_EQ(http->pending.size(), 1u);
    const json q = shell::parseQueryString(http->pending.front().request.url);
    EXPECT_EQ(q["year"], "2015,2014") << "in drawing order";
    // The tick replaces the slice's instance "2" that openList() passed in; the two are not
    // joined.
    EXPECT_EQ(q["instance"], "二审");
    EXPECT_EQ(q["courtList"], "东湖法院");
    EXPECT_FALSE(q.contains("typeList"));
    EXPECT_FALSE(q.contains("causeList"));
    EXPECT_EQ(q["page"], "1");
    // The pointer is kept to tell the same panel from one rebuilt with equal content.
    auto* kept = panel();
    answerPath("/search", firstPage());
    settle();
    EXPECT_EQ(panel(), kept) << "a filter search keeps the panel";
    EXPECT_TRUE(panel()->options()[optionIndex("2014(1)")].line.selected);
    EXPECT_EQ(list->view().x(), 0) << "the new first page closes the panel";
    EXPECT_TRUE(http->pending.empty()) << "no groups are asked for again";

    // Nothing ticked: every key goes, the slice's procedure with them.
    for (const char* text : {"2014(1)", "2015(2)", "二审(1)", "东湖法院(2)"}) panel()->toggleOption(optionIndex(text));
    // A copy, so the list's own search parameters stay as they are while writeSelections() clears
    // keys from it. The second round of toggles has unticked all four options by now.
    json params = list->searchParams();
    panel()->writeSelections(params);
    for (const char* key : {"year", "typeList", "instance", "courtList", "causeList"})
        EXPECT_FALSE(params.contains(key)) << key;
}

TEST_F(ReportFilterTest, AFreshSearchRebuildsThePanelAndAHeldReturnKeepsIt) {
    buildAll();
    panel()->toggleOption(optionIndex("2015(2)"));
    auto* first = panel();
    // Opening a judgment and coming back.
    app->navigator().hold("listReport");
    open("report", {{"id", "J1"}});
    // Drops whatever is still open, so that no late answer interferes with the return to the held
    // list.
    http->pending.clear();
    app->navigator().backTo();
    settle();
    EXPECT_EQ(panel(), first);
    EXPECT_TRUE(panel()->options()[optionIndex("2015(2)")].line.selected);
    // New parameters: a new panel, built when its first page comes.
    open("listReport", {{"id", 8}, {"baseType", "court"}, {"rel", "x"}});
    // The old panel goes at once with the new search, before any answer; a held return, by
    // contrast, kept both the panel and its tick.
    EXPECT_FALSE(panel());
    answerPath("/search", firstPage());
    ASSERT_TRUE(panel());
    // The same first page brings the same label back, so the option is found again and only its
    // tick tells the new panel from the old one.
    EXPECT_FALSE(panel()->options()[optionIndex("2015(2)")].line.selected);
}

// Groups far longer than any the service sends: each list keeps its first
// kFilterOptions options, a category's list too.
TEST_F(ReportFilterTest, HugeGroupsKeepTheirFirstOptions) {
    json many = json::array();
    for (int i = 0; i < 100000; ++i) many.push_back({{"name", std::to_string(i)}, {"value", i}, {"count", 1}});
    json cats = json::array();
    // Only the first category has options, the rest are empty. Courts therefore test both limits
    // at once: the number of categories and the number of options inside one.
    for (int i = 0; i < 100000; ++i) cats.push_back({{"name", "类"}, {"list", i == 0 ? many : json::array()}});
    openList();
    answerGroup("typeList", groupData("typeList", many));
    answerGroup("instance", groupData("instance", flat({{"一审", 1}})));
    answerGroup("courtList", groupData("courtList", cats));
    answerGroup("causeList", groupData("causeList", categories({{"合同纠纷", flat({{"借款合同纠纷", 1}})}})));
    settle();
    const std::size_t years = 2, instance = 1, cause = 1;
    // The limit applies to each list on its own: 2 years, one full limit for the types, one for
    // the first court category, then 1 instance and 1 cause. The small groups show that building
    // goes on after a shortened one.
    EXPECT_EQ(panel()->options().size(), years + 2 * shell::kFilterOptions + instance + cause);
    EXPECT_EQ(panel()->categories().size(), shell::kFilterOptions + cause);
    // Index 2 is the first option after the two years. Reading "0(1)" there shows that the
    // beginning of the long list is kept, not its end.
    EXPECT_EQ(panel()->options()[years].line.text, "0(1)");
    EXPECT_TRUE(panel()->searchButton() && panel()->searchButton()->visible());
}
