// The filter panel: selections to search parameters, the cause tree's
// expanders, and the filter search with its slide.
#include "../support/app_fixture.h"
#include "shell/answer.h"

using nlohmann::json;

namespace {

// Region ids are numbers while the cause values below are strings, and the expected parameters
// keep that difference: 11 for a region, "2" for a cause.
json regions() {
    return json::array({{{"id", 11}, {"name", "北京市"}}, {{"id", 31}, {"name", "上海市"}}, {{"id", 44}, {"name", "广东省"}}});
}
// 借款合同纠纷 stands in two categories with different values, "2" and "7". The tests on equal texts
// rest on this pair, so keep both entries.
json causes() {
    return json::array({
        {{"name", "合同纠纷"}, {"list", {{{"name", "买卖合同纠纷"}, {"value", "1"}}, {{"name", "借款合同纠纷"}, {"value", "2"}}}}},
        {{"name", "金融纠纷"}, {"list", {{{"name", "借款合同纠纷"}, {"value", "7"}}, {{"name", "保险纠纷"}, {"value", "8"}},
                                         {{"name", "票据纠纷"}, {"value", "9"}}}}},
        {{"name", "劳动争议"}, {"list", {{{"name", "劳动合同纠纷"}, {"value", "12"}}}}},
    });
}
json levels() { return json::array({{{"id", 1}, {"name", "基层法院"}}, {{"id", 2}, {"name", "中级法院"}}}); }

class PanelTest : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        startHome();
        parent = engine::Group::make(nullptr);
    }
    // The scene name must be one that listMember knows, as the result is dereferenced unchecked.
    // Both callbacks do nothing, so these tests see only what the panel does by itself.
    std::unique_ptr<FilterPanel> build(const std::string& scene, const json& filters) {
        return std::make_unique<FilterPanel>(*listMember(scene), filters, *parent, 40, [] {}, [] {});
    }
    // Finds the nth item with this text, counting from 0. The short circuit lowers nth on matches
    // only: with nth = 1 the first match fails the test and leaves 0, the second returns. A text
    // that is not there gives items().size(), which is no valid index.
    std::size_t itemIndex(const FilterPanel& p, const std::string& text, std::size_t nth = 0) {
        for (std::size_t i = 0; i < p.items().size(); ++i)
            if (p.items()[i].text == text && nth-- == 0) return i;
        return p.items().size();
    }
    engine::GroupPtr parent;
};

}  // namespace

// Every case taps a fresh panel and then compares the whole parameter table, so a key too many
// fails as surely as a missing one.
TEST_F(PanelTest, SelectionsBecomeSearchParameters) {
    struct Case {
        const char* name;
        const char* scene;
        json filters;
        // Pairs of a filter key and the chip's position in that group, not its id: {"location", 2}
        // is 广东省, id 44.
        std::vector<std::pair<std::string, std::size_t>> chips;  // taps
        std::vector<std::string> items;                          // taps by text
        json expected;
    };
    using Taps = std::vector<std::pair<std::string, std::size_t>>;
    using Texts = std::vector<std::string>;
    const json lawyerFilters = {{"location", regions()}, {"cause", causes()}};
    const json industries = json::array({{{"name", "制造业"}, {"value", "3"}}, {{"name", "金融业"}, {"value", "5"}}});
    // Results follow the order of the filters, not of the taps: regions tapped as 2, 0 come out as
    // 11, 44. One tap on 借款合同纠纷 yields "2" and "7", and 买卖合同纠纷, tapped later, still puts "1" in
    // front. The court case has no regions in its filters, yet location is expected as an empty
    // array.
    const Case cases[] = {
        {"nothing selected", "listLawyer", lawyerFilters, Taps{}, Texts{},
         json{{"location", json::array()}, {"cause", json::array()}}},
        {"two regions, in chip order", "listLawyer", lawyerFilters, Taps{{"location", 2}, {"location", 0}}, Texts{},
         json{{"location", {11, 44}}, {"cause", json::array()}}},
        {"a cause name in two categories sends both", "listFirm", lawyerFilters, Taps{},
         Texts{"借款合同纠纷", "买卖合同纠纷"}, json{{"location", json::array()}, {"cause", {"1", "2", "7"}}}},
        {"court levels, and a group the response lacks", "listCourt",
         json{{"courtLevel", levels()}, {"cause", causes()}}, Taps{{"courtLevel", 1}}, Texts{"保险纠纷"},
         json{{"location", json::array()}, {"courtLevel", {2}}, {"cause", {"8"}}}},
        {"industries", "listCorporate", json{{"location", regions()}, {"business", industries}},
         Taps{{"location", 1}}, Texts{"金融业"}, json{{"location", {31}}, {"business", {"5"}}}},
    };
    for (const auto& c : cases) {
        auto panel = build(c.scene, c.filters);
        for (const auto& [key, index] : c.chips) panel->toggleChip(key, index);
        for (const auto& text : c.items) panel->toggleItem(itemIndex(*panel, text));
        // The table starts empty, so whatever it holds afterwards was written by the panel.
        engine::Table params;
        panel->writeSelections(params);
        EXPECT_EQ(params.values, c.expected) << c.name;
    }
}

// Marks belong to the text rather than to the single item: a tap on either occurrence sets or
// clears both, together with their check marks.
TEST_F(PanelTest, EqualTextsToggleTogether) {
    auto panel = build("listLawyer", {{"location", regions()}, {"cause", causes()}});
    panel->toggleItem(itemIndex(*panel, "借款合同纠纷", 1));  // the one under 金融纠纷
    // Both references are read again after the next toggle, so toggling has to change the items in
    // place and not rebuild the list.
    const auto& a = panel->items()[itemIndex(*panel, "借款合同纠纷", 0)];
    const auto& b = panel->items()[itemIndex(*panel, "借款合同纠纷", 1)];
    EXPECT_TRUE(a.selected && b.selected);
    EXPECT_TRUE(a.check->visible() && b.check->visible());
    panel->toggleItem(itemIndex(*panel, "借款合同纠纷", 0));
    EXPECT_FALSE(a.selected || b.selected);
    EXPECT_FALSE(a.check->visible());
}

TEST_F(PanelTest, CategoryToggleMovesWhatLiesBelowByTheBlockHeight) {
    auto panel = build("listJudge", {{"location", regions()}, {"courtLevel", levels()}, {"cause", causes()}});
    const auto& cats = panel->categories();
    ASSERT_EQ(cats.size(), 3u);
    // Closed at first, 23 apart, the button 20 under the last icon.
    for (const auto& c : cats) EXPECT_FALSE(c.open);
    EXPECT_DOUBLE_EQ(cats[1].row->y() - cats[0].row->y(), 23);
    EXPECT_DOUBLE_EQ(cats[2].row->y() - cats[1].row->y(), 23);
    const auto& button = panel->searchButton();
    EXPECT_TRUE(button->visible());
    // The button is placed by its centre and is 45 high, so y - 22.5 is its top edge. With the
    // last row at 200 the top is expected at 200 + 13 + 20 = 233 and the centre at 255.5.
    EXPECT_DOUBLE_EQ(button->y() - 45.0 / 2, cats[2].row->y() + 13 + 20);

    double block = 0;  // the item heights of 金融纠纷 plus 10 each
    for (const char* t : {"借款合同纠纷", "保险纠纷", "票据纠纷"})
        block += engine::measureText(t, engine::Font::regular(14)).height + 10;
    EXPECT_DOUBLE_EQ(cats[1].blockHeight, block);

    // Copies, because cats and button refer to live objects that move with the toggle. The middle
    // category is opened so that one row lies above it and one below.
    const double y0 = cats[0].row->y(), y2 = cats[2].row->y(), yb = button->y();
    panel->toggleCategory(1);
    EXPECT_TRUE(cats[1].open && cats[1].items->visible());
    EXPECT_TRUE(cats[1].closeIcon->visible() && !cats[1].openIcon->visible());
    EXPECT_DOUBLE_EQ(cats[0].row->y(), y0) << "above: unmoved";
    EXPECT_DOUBLE_EQ(cats[2].row->y(), y2 + block);
    EXPECT_DOUBLE_EQ(button->y(), yb + block);
    panel->toggleCategory(1);
    EXPECT_DOUBLE_EQ(cats[2].row->y(), y2);
    EXPECT_DOUBLE_EQ(button->y(), yb);
    EXPECT_FALSE(cats[1].items->visible());
}

// Filter groups far longer than any the service sends: each list, and each
// category's list, keeps its first kFilterOptions options.
TEST_F(PanelTest, HugeGroupsKeepTheirFirstOptions) {
    json many = json::array();
    for (int i = 0; i < 100000; ++i) many.push_back({{"id", i}, {"name", std::to_string(i)}, {"value", std::to_string(i)}});
    json cats = json::array();
    for (int i = 0; i < 100000; ++i) cats.push_back({{"name", "类"}, {"list", i == 0 ? many : json::array()}});
    auto lawyer = build("listLawyer", {{"location", many}, {"cause", cats}});
    ASSERT_EQ(lawyer->chips("location").size(), shell::kFilterOptions);
    EXPECT_EQ(lawyer->chips("location").back().text, std::to_string(shell::kFilterOptions - 1));
    EXPECT_EQ(lawyer->categories().size(), shell::kFilterOptions);
    EXPECT_EQ(lawyer->items().size(), shell::kFilterOptions);
    auto corporate = build("listCorporate", {{"location", many}, {"business", many}});
    EXPECT_EQ(corporate->items().size(), shell::kFilterOptions);
}

// A null filter value stands for a response without filters: no button and no categories are made,
// and the title line still works as a panel.
TEST_F(PanelTest, WithoutFiltersOnlyTheTitleLine) {
    auto panel = build("listLawyer", json());
    EXPECT_FALSE(panel->searchButton());
    EXPECT_TRUE(panel->categories().empty());
    EXPECT_EQ(panel->group()->numChildren(), 3);  // background, title, close button
}

// The two rounds differ in whether the user closes the panel while the search is still open. An
// answer that simply toggled the panel would pass the first round and reopen it in the second.
TEST_F(PanelTest, FilterSearchSendsTheMarksAndClosesThePanelOnlyIfStillOpen) {
    const ListMember& m = *listMember("listLawyer");
    for (const bool closedByHand : {false, true}) {
        auto& s = openList(m, "律");
        answerJson(searchPage(10, 0, {{"location", regions()}, {"cause", causes()}}));
        ASSERT_TRUE(s.panel());
        // Kept for comparison after the second answer, to show that the same panel object is still
        // there.
        const FilterPanel* built = s.panel();
        s.togglePanel();
        s.togglePanel();  // ignored while the slide runs
        step(600);
        // The view moves left until 40 of it remain: a content width of 320 would give -280. Had
        // the second toggle counted, the view would not rest here.
        EXPECT_DOUBLE_EQ(s.view().x(), -(engine::device().contentWidth - 40));
        EXPECT_DOUBLE_EQ(app->tabBar().group()->x(), s.view().x()) << "the tab bar slides along";

        ASSERT_TRUE(tapLabel("上海市"));
        ASSERT_TRUE(tapLabel("北京市"));
        // tapLabel finds visible objects only, so the category has to be opened before its item
        // can be tapped.
        s.panel()->toggleCategory(0);
        ASSERT_TRUE(tapLabel("借款合同纠纷"));
        tap(s.panel()->searchButton());
        ASSERT_EQ(http->pending.size(), 1u);
        // In the query the arrays become comma-joined text, again in filter order: 上海市 was tapped
        // first, yet 11 precedes 31.
        const json q = queryOf(http->pending.front().request);
        EXPECT_EQ(q["location"], "11,31");
        EXPECT_EQ(q["cause"], "2,7");
        EXPECT_EQ(q["page"], "1");
        EXPECT_EQ(s.searchParams()->values["location"], json({11, 31})) << "written into the screen's parameters";
        EXPECT_EQ(app->navigator().history().back().params, s.searchParams());

        if (closedByHand) {
            s.togglePanel();
            step(600);
            ASSERT_EQ(s.view().x(), 0);
        }
        // These filters hold no regions, so a panel rebuilt from them would lose the marked chip
        // checked below.
        answerJson(searchPage(2, 0, {{"location", json::array()}}));
        step(600);
        EXPECT_EQ(s.view().x(), 0) << "closed after the search, and not opened again";
        EXPECT_EQ(s.panel(), built) << "the panel and its marks stay";
        EXPECT_TRUE(s.panel()->chips("location")[1].selected);
        EXPECT_EQ(s.table()->numRows(), 2);
        // Leaves the list so that the second round opens it from home again.
        app->navigator().backTo();
        step(600);
    }
}

// The slide also moves the tab bar and sets a moving state held by the app, not by the list.
// Leaving halfway must reset all three, or the next screen would start displaced or with its panel
// toggles ignored.
TEST_F(PanelTest, LeavingTheListPutsItsContentBackAtRest) {
    auto& s = openList(*listMember("listFirm"));
    s.togglePanel();  // no answer yet: an empty area slides in
    step(100);
    app->navigator().backTo();  // left in the middle of the slide
    step(700);
    EXPECT_EQ(s.view().x(), 0);
    EXPECT_FALSE(app->panelSlide().isPanelMoving()) << "other slides are not blocked";
    EXPECT_EQ(app->tabBar().group()->x(), 0);
}
