// The five entity lists: the query each sends, titles and failure messages,
// paging and its end, late answers, the sort, row heights and the way to a
// profile and back.
#include "../support/app_fixture.h"
#include "../support/malformed_success.h"

using nlohmann::json;

namespace {

// Each test starts on the home screen with an empty request log and drives a real list scene
// through taps, drags and held answers. A request stays in http->pending until the test answers or
// fails it, so a test must leave none behind before it opens the next list and expects exactly
// one.
class ListTest : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        startHome();
        // Drops whatever home itself asked for, so that the counts made by searches() start from
        // zero.
        http->sent.clear();
    }
    // The scene name must be that of a known list, because the lookup's result is dereferenced as
    // it comes.
    const ListMember& member(const std::string& scene) { return *listMember(scene); }
    // Counts the logged requests to this list's own path, such as "/lawyer/search". The log spans
    // the whole test, so a loop over cases has to clear it before counting.
    std::size_t searches(const ListMember& m) const { return requestsTo("/" + m.kind + "/search"); }
    // The drawn row groups of a list, top to bottom.
    static std::vector<engine::GroupPtr> drawnRows(const EntityListScene& s) {
        // The rows sit in the table's second child. This depends on the order in which the table
        // adds its children; if that changes, the cast gives null or the wrong group.
        auto content = std::dynamic_pointer_cast<engine::Group>(s.table()->child(1));
        std::vector<engine::GroupPtr> out;
        for (auto& c : content->children())
            if (auto g = std::dynamic_pointer_cast<engine::Group>(c)) out.push_back(g);
        // Child order need not follow screen order, so sorting by y is what makes index 0 the top
        // row.
        std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->y() < b->y(); });
        return out;
    }
    // The lowest edge of the drawn title, sub-lines and tags (the statistics
    // columns right of the title are centred on the row), from the row's top.
    static double textBottom(const engine::GroupPtr& row, double titleRight) {
        // Child bounds are measured from the row's own corner, so the result does not depend on
        // where the row sits on the screen.
        const engine::Bounds rb = row->contentBounds();
        double bottom = 0;
        for (auto& c : row->children()) {
            const engine::Bounds b = c->contentBounds();
            // Tag boxes are not of kind "text", so a tag counts by the lower edge of its words and
            // not of its frame.
            if (c->kind() == "text" && b.xMin - rb.xMin < titleRight) bottom = std::max(bottom, b.yMax - rb.yMin);
        }
        return bottom;
    }
    static std::vector<std::string> textsOf(const engine::GroupPtr& row) {
        std::vector<std::string> out;
        for (auto& c : row->children())
            if (auto t = std::dynamic_pointer_cast<engine::Text>(c)) out.push_back(t->text());
        return out;
    }
};

}  // namespace

// Opens each list with a keyword holding a space and an ampersand. Both must come back unchanged
// from the decoded query, which fails if the keyword is put into the URL unescaped.
TEST_F(ListTest, QuerySentByEveryMember) {
    // A sidx of nullopt means the key must be absent, not empty: the expected object is compared
    // whole.
    struct Case { const char* scene; const char* path; std::optional<std::string> sidx; };
    const Case cases[] = {
        {"listLawyer", "/lawyer/search", "value.count"},
        {"listFirm", "/lawfirm/search", "lawyer"},
        {"listCourt", "/court/search", std::nullopt},  // the court list sends no sort
        {"listJudge", "/judge/search", "value.count"},
        {"listCorporate", "/corporate/search", "value.count"},
    };
    for (const auto& c : cases) {
        const ListMember& m = member(c.scene);
        auto params = engine::Table::make({{"t", "甲 乙&"}});
        // Every key is first given an empty list, then the first and last are overwritten with
        // ids. The keys between stay empty for the raw URL check below, so this loop has to come
        // first.
        for (const auto& key : m.filterKeys) params->set(key, json::array());
        // Number ids here and a string id in the last key: both kinds must be written plainly, [3,
        // 15] as "3,15" and ["7"] as "7".
        params->set(m.filterKeys.front(), json::array({3, 15}));  // region ids
        params->set(m.filterKeys.back(), json::array({"7"}));
        app->navigator().forwardTo(m.scene, params);
        // The request goes out when the slide is over, so the step has to outlast it or nothing
        // would be pending yet.
        step(600);
        ASSERT_EQ(http->pending.size(), 1u) << c.scene;
        const auto& r = http->pending.front().request;
        EXPECT_EQ(pathOf(r), c.path);
        // Comparing the whole object makes an unexpected parameter fail as surely as a missing
        // one.
        json expected = {{"t", "甲 乙&"}, {"page", "1"}, {"count", "10"}};
        if (c.sidx) expected["sidx"] = *c.sidx;
        expected[m.filterKeys.front()] = "3,15";
        expected[m.filterKeys.back()] = "7";
        EXPECT_EQ(queryOf(r), expected) << c.scene;
        // An empty list goes as an empty value (no restriction).
        for (std::size_t k = 1; k + 1 < m.filterKeys.size(); ++k)
            EXPECT_NE(r.url.find(m.filterKeys[k] + "=&"), std::string::npos) << r.url;
        // Answers the held request so that the next case again finds exactly one pending.
        answerJson(searchPage(0));
        app->navigator().backTo();
        step(600);
    }
}

// Picks a sort through the drop-down while a filter is set. The new search must start at page 1
// with the new sidx and still carry the filter.
TEST_F(ListTest, SortOptionsSendTheirIdsAndKeepTheFilters) {
    // The option is counted from 1, as sortIndex() reports it.
    struct Case { const char* scene; int option; const char* sidx; const char* shown; };
    const Case cases[] = {
        {"listLawyer", 2, "practiceYear", "依经验排序"},
        {"listFirm", 2, "practiceYear", "依设立排序"},
        {"listFirm", 3, "value.count", "依诉讼排序"},
    };
    for (const auto& c : cases) {
        auto& s = openList(member(c.scene), "所");
        answerJson(searchPage(10));
        // Must be set before the tap, because the sort's request is built from these parameters.
        s.searchParams()->set("location", json::array({4}));  // as applied by the panel
        s.toggleSortMenu();
        ASSERT_TRUE(s.sortMenu()->visible());
        // A tap in the option's band of the drop-down.
        const engine::Bounds box = s.sortMenu()->contentBounds();
        // The options share the menu's height equally, and option - 0.5 aims at the middle of a
        // band. In a menu 90 high with three options a band is 30, so option 2 is tapped at 45.
        const double band = box.height() / static_cast<double>(member(c.scene).sortTypes.size());
        tapAt(box.xMin + 10, box.yMin + band * (c.option - 0.5));
        EXPECT_FALSE(s.sortMenu()->visible());
        EXPECT_EQ(s.sortIndex(), c.option);
        // The old rows go as soon as the sort is picked, while its answer is still held.
        EXPECT_EQ(s.table()->numRows(), 0) << "the list starts again";
        ASSERT_EQ(http->pending.size(), 1u);
        const json q = queryOf(http->pending.front().request);
        EXPECT_EQ(q["sidx"], c.sidx) << c.scene << c.option;
        EXPECT_EQ(q["page"], "1");
        EXPECT_EQ(q["location"], "4");
        EXPECT_TRUE(engine::dumpTree().dump().find(c.shown) != std::string::npos);
        answerJson(searchPage(0));
        app->navigator().backTo();
        step(600);
    }
}

// Runs one list through a good page and three kinds of failure, without reopening it between them.
TEST_F(ListTest, ResultTitlesAndFailureMessagesOfEveryMember) {
    struct Case { const char* scene; const char* zero; const char* seven; const char* message; const char* title; };
    const Case cases[] = {
        {"listLawyer", "共找到0位律师", "共找到7位律师", "查询律师列表失败", "查询律师列表"},
        {"listFirm", "共找到0家律所", "共找到7家律所", "查询律所列表失败", "查询律所列表"},
        {"listCourt", "共找到0个法院", "共找到7个法院", "查询法院列表失败", "查询法院列表"},
        {"listJudge", "共找到0位法官", "共找到7位法官", "查询法官列表失败", "查询法官列表"},
        {"listCorporate", "共找到0家公司和机构", "共找到7家公司和机构", "查询公司列表失败", "查询公司列表"},
    };
    for (const auto& c : cases) {
        auto& s = openList(member(c.scene), "某");
        // No answer has come yet: a newly opened list already shows a zero count.
        EXPECT_EQ(s.resultTitle()->text(), c.zero);
        EXPECT_EQ(s.keywordLine()->text(), "搜索“某”");
        // Three rows but a total of 7: the title must show the total the service gives, not the
        // number of rows received.
        answerJson(searchPage(3, 0, nullptr, 7));
        EXPECT_EQ(s.resultTitle()->text(), c.seven);

        // A failed page: the member's message, or the service's own.
        s.listNew();
        // With no lastError in the body, the list falls back on its own message; the next answer
        // has one, and it takes precedence.
        answerJson({{"success", false}});
        ASSERT_TRUE(engine::alertShowing()) << c.scene;
        EXPECT_EQ(engine::currentAlert().title, c.title);
        EXPECT_EQ(engine::currentAlert().message, c.message);
        engine::pressAlertButton(0);
        s.listNew();
        answerJson({{"success", false}, {"lastError", {{"message", "服务忙"}}}});
        EXPECT_EQ(engine::currentAlert().message, "服务忙");
        engine::pressAlertButton(0);
        s.listNew();
        // Status 200 alone does not make a page: a body that cannot be parsed ends in the same
        // message as a refused one.
        http->answer(200, "<html>oops</html>", {{"Content-Type", "text/html"}});  // not JSON
        EXPECT_EQ(engine::currentAlert().message, c.message);
        engine::pressAlertButton(0);
        // The three-row page had ended the list. listNew() set the index back to 1, and the
        // failures since then have not moved it.
        EXPECT_EQ(s.pageIndex(), 1) << "a failed page is asked for again";
        app->navigator().backTo();
        step(600);
    }
}

// A page of fewer than 10 rows is the last one. A full page leaves the end open, so a list of
// exactly 10 needs a second, empty page to find it.
TEST_F(ListTest, PagingEndsOnAShortPageOrAnEmptyPage) {
    const ListMember& m = member("listLawyer");
    struct Case {
        const char* name;
        std::vector<json> pages;   // the answers, one per request
        int rows;
        std::size_t requests;      // after the answers and one more limit event
    };
    // In the third case two full pages each allow another request, and the 3 rows of the third
    // close the list: 10 + 10 + 3 = 23 rows from 3 requests.
    const Case cases[] = {
        {"9 rows end the list", {searchPage(9)}, 9, 1},
        {"exactly 10, then an empty page", {searchPage(10), searchPage(0)}, 10, 2},
        {"10 and 10, then 3", {searchPage(10), searchPage(10, 10), searchPage(3, 20)}, 23, 3},
    };
    for (const auto& c : cases) {
        // Every case searches the same list, so requests left in the log from the case before
        // would spoil the count.
        http->sent.clear();
        auto& s = openList(m, "律");
        for (std::size_t i = 0; i < c.pages.size(); ++i) {
            // Opening the list asks for page 1 by itself; each later page needs a drag to the
            // limit.
            if (i > 0) dragList(s);
            ASSERT_EQ(http->pending.size(), 1u) << c.name << " page " << i + 1;
            EXPECT_EQ(queryOf(http->pending.front().request)["page"], std::to_string(i + 1));
            answerJson(c.pages[i]);
        }
        // -1 stands for "no further page" and is what keeps the next drag silent.
        EXPECT_EQ(s.pageIndex(), -1) << c.name;
        dragList(s);
        EXPECT_EQ(searches(m), c.requests) << c.name << ": nothing is asked after the last page";
        EXPECT_EQ(s.table()->numRows(), c.rows) << c.name;
        app->navigator().backTo();
        step(600);
    }
}

// Covers two rules of paging: a drag sends nothing while a page is awaited, and an answer counts
// only for the search that asked for it.
TEST_F(ListTest, OnePageRequestAtATimeAndLateAnswersDropped) {
    const ListMember& m = member("listLawyer");
    auto& s = openList(m, "律");
    answerJson(searchPage(10));
    dragList(s);
    dragList(s);  // page 2 is on its way: nothing more is sent
    ASSERT_EQ(http->pending.size(), 1u);
    EXPECT_EQ(searches(m), 2u);

    // The new search does not wait for the old page, so two requests are held. They are answered
    // oldest first, which brings the outdated page in ahead of the current one.
    s.pickSort(2);  // a new search while page 2 of the old one is out
    ASSERT_EQ(http->pending.size(), 2u);
    answerJson(searchPage(10, 10));  // the old page 2
    EXPECT_EQ(s.table()->numRows(), 0) << "the replaced search's page is dropped";
    answerJson(searchPage(4, 100, nullptr, 4));
    EXPECT_EQ(s.table()->numRows(), 4);
    EXPECT_EQ(s.resultTitle()->text(), "共找到4位律师");

    // A lost connection reaches no callback of the screen; paging is not
    // blocked for ever by the page that never came.
    auto& f = openList(member("listFirm"), "");
    answerJson(searchPage(10));
    dragList(f);
    http->fail();
    step(1100);
    ASSERT_TRUE(engine::alertShowing());
    EXPECT_EQ(engine::currentAlert().message, "连线发生异常");
    engine::pressAlertButton(0);
    // Time has to pass before paging is tried again after the lost page. The drag then asks for
    // page 2 once more, not page 3, since its rows never came.
    step(8000);
    dragList(f);
    ASSERT_EQ(http->pending.size(), 1u);
    EXPECT_EQ(queryOf(http->pending.front().request)["page"], "2");
}

// The table is told a row's height from a computed layout, while the row is drawn separately. The
// records vary the sub-line, tags, address and title length, so a part counted in one place but
// not the other shows up as a difference.
TEST_F(ListTest, RowHeightIsTheDrawnLayoutsHeight) {
    json tags = json::array({{{"name", "合同纠纷"}}, {{"name", "机动车交通事故责任纠纷"}},
                             {{"name", "民间借贷纠纷"}}, {{"name", "劳动争议"}}});
    struct Case { const char* scene; json record; };
    const Case cases[] = {
        {"listLawyer", {{"id", 1}, {"name", "王律师"}, {"office", "北京恒信律师事务所"}, {"cause", tags},
                        {"practiceYear", 9}, {"lawsuit", 20}}},
        {"listLawyer", {{"id", 2}, {"name", "李律师"}}},
        {"listLawyer", {{"id", 3}, {"name", "很长的名字很长的名字很长的名字很长的名字"}, {"cause", tags}}},
        {"listFirm", {{"id", 4}, {"name", "某某律师事务所"}, {"address", "北京市朝阳区建国路一号"}, {"lawyer", 12}}},
        {"listCourt", {{"id", 5}, {"name", "北京市第一中级人民法院"}, {"cause", tags}}},
        {"listJudge", {{"id", 6}, {"name", "张法官"}, {"court", "上海市高级人民法院"}}},
        {"listCorporate", {{"id", 7}, {"name", "某某科技有限公司"}, {"type", "信息技术"},
                           {"address", "深圳市南山区"}, {"cause", tags}}},
    };
    for (const auto& c : cases) {
        auto& s = openList(member(c.scene));
        answerJson({{"success", true}, {"response", {{"total", 1}, {"list", {c.record}}}}});
        ASSERT_EQ(s.table()->numRows(), 1);
        auto rows = drawnRows(s);
        ASSERT_EQ(rows.size(), 1u);
        // A title takes its factor of the row width less 20. For a 320 row and a factor of 0.66
        // that is 300 * 0.66 = 198, and with the inset of 5 it ends at 203; texts starting beyond
        // that are statistics.
        const double titleRight = 5 + 300 * member(c.scene).titleWidthFactor;
        // The 10 is the margin under the lowest text.
        EXPECT_NEAR(s.table()->rowHeight(0), textBottom(rows[0], titleRight) + 10, 0.01) << c.record.dump();
        app->navigator().backTo();
        step(600);
    }

    // Missing parts take no space: title alone is 10 + title + 10.
    const auto bare = layoutRow(member("listLawyer"), {{"name", "李律师"}}, 320);
    EXPECT_NEAR(bare.height, 10 + engine::measureText("李律师", engine::Font::regular(18), 300 * 0.66).height + 10,
                0.01);
}

TEST_F(ListTest, TagsWrapAtTheTitlesRightEdge) {
    const engine::Font font = engine::Font::regular(12);
    const std::string wide = "机动车交通事故责任纠纷";
    // Measured rather than written down, so the cases near the edge stay exact whatever font
    // metrics are in use.
    const double w = engine::measureText(wide, font).width;
    auto record = [](std::vector<std::string> names) {
        json tags = json::array();
        for (auto& n : names) tags.push_back({{"name", n}});
        return json{{"name", "甲"}, {"cause", tags}};
    };
    // A row width whose title ends `slack` units right of a text of width w.
    auto rowWidthFor = [&](const ListMember& m, double slack) { return (w + slack) / m.titleWidthFactor + 20; };
    const ListMember& lawyer = member("listLawyer");
    const ListMember& corporate = member("listCorporate");
    struct Case { const char* name; const ListMember& m; double rowWidth; std::vector<std::string> tags; int lines; };
    // Where a first tag does not fit, the line it leaves stays empty but still counts, hence 2
    // lines for one tag. In the last two cases the room is w + 1: a tag needing w + 2 wraps, one
    // needing just w stays.
    const Case cases[] = {
        {"short tags share a line", lawyer, 320, {"合同", "借贷", "劳动"}, 1},
        {"a tag past the edge starts a line", lawyer, 320, {wide, wide}, 2},
        {"a first tag wider than the title starts on a new line", lawyer, 200, {wide}, 2},
        {"2 units of allowance: 1 unit of room is not enough", lawyer, rowWidthFor(lawyer, 1), {wide}, 2},
        {"the company list has no allowance", corporate, rowWidthFor(corporate, 1), {wide}, 1},
    };
    for (const auto& c : cases) {
        const RowLayout l = layoutRow(c.m, record(c.tags), c.rowWidth);
        EXPECT_EQ(l.tagLines, c.lines) << c.name;
    }
    // Tag boxes: 2 units beyond the text, 1 in the company list.
    for (const auto* m : {&lawyer, &corporate}) {
        const RowLayout l = layoutRow(*m, record({"合同"}), 320);
        const auto box = std::find_if(l.pieces.begin(), l.pieces.end(),
                                      [](const RowPiece& p) { return p.kind == RowPiece::Kind::Box; });
        ASSERT_NE(box, l.pieces.end());
        // Padding lies above and below the text, so a padding of 2 makes the box 4 units taller
        // than its words, and a padding of 1 makes it 2 taller.
        EXPECT_NEAR(box->height - engine::measureText("合同", font).height, 2 * m->tags.padding, 0.01);
    }
}

// The record has no practiceYear, yet its column is still drawn with its label, and "-" takes the
// place of the value.
TEST_F(ListTest, StatisticsColumnsAndMissingValues) {
    auto& s = openList(member("listFirm"));
    answerJson({{"success", true},
                {"response", {{"total", 1}, {"list", {{{"id", 1}, {"name", "某所"}, {"lawyer", 12}, {"lawsuit", 30}}}}}}});
    const auto texts = textsOf(drawnRows(s).at(0));
    for (const char* t : {"人数", "设立", "诉讼", "12", "30", "-"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
    // Zero is a real value and must be shown; null counts as missing.
    EXPECT_EQ(statText({{"practiceYear", 0}}, "practiceYear"), "0");
    EXPECT_EQ(statText({{"practiceYear", nullptr}}, "practiceYear"), "-");
}

// Follows one list out to a profile and back, where everything must be kept, then through home and
// in again with the same keyword, where nothing may be.
TEST_F(ListTest, ProfileAndBackKeepTheListAHomeStartBeginsAfresh) {
    const ListMember& m = member("listJudge");
    auto& s = openList(m, "法");
    // The answer also carries filter choices, and the panel with its location chip comes from
    // them.
    answerJson(searchPage(10, 0, json{{"location", {{{"id", 1}, {"name", "北京市"}}}}}));
    ASSERT_TRUE(s.panel());
    // Toggling a chip starts no search by itself: the rows stay, and the drag below adds page 2 to
    // them.
    s.panel()->toggleChip("location", 0);
    dragList(s);
    answerJson(searchPage(10, 10));
    // The address and the offset are noted before leaving, so the checks after the return can tell
    // the same panel from one rebuilt to look alike.
    const FilterPanel* panel = s.panel();
    const double offset = s.table()->contentOffset();
    http->sent.clear();

    // A row tap: the list's entry is held, the profile gets the id alone.
    tapAt(160, listBox(s).yMin + 20);
    step(400);
    ASSERT_EQ(app->navigator().history().back().scene, "judge");
    EXPECT_TRUE(app->navigator().history()[app->navigator().history().size() - 2].params->flag("hold"));
    // A reference into the history, so it has to be read before going back removes the profile's
    // entry.
    const auto& profileParams = app->navigator().history().back().params;
    ASSERT_TRUE(profileParams);
    EXPECT_EQ(profileParams->values.size(), 1u);
    EXPECT_TRUE(profileParams->has("id"));
    http->sent.clear();  // whatever the profile asks for

    app->navigator().backTo();
    step(600);
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "listJudge");
    // The rows on show after the return are the kept ones, not ones fetched again.
    EXPECT_TRUE(http->sent.empty());
    EXPECT_EQ(s.table()->numRows(), 20);
    EXPECT_EQ(s.table()->contentOffset(), offset);
    EXPECT_EQ(s.panel(), panel);
    EXPECT_TRUE(s.panel()->chips("location")[0].selected);
    EXPECT_FALSE(app->navigator().history().back().params->flag("hold")) << "hold serves one return";
    EXPECT_EQ(app->tabBar().bar()->alpha(), 1);

    // The same keyword from home: a fresh search with nothing kept.
    app->navigator().forwardTo("home", nullptr, {.effect = "fade", .time = 300});
    step(400);
    // The keyword is the same as before, so equal parameters alone must not bring the old result
    // back. The scene object is reused, which is why s can still be examined.
    openList(m, "法");
    EXPECT_EQ(s.table()->numRows(), 0);
    EXPECT_FALSE(s.panel());
    EXPECT_EQ(s.pageIndex(), 1);
    EXPECT_NE(http->pending.back().request.url.find("location=&"), std::string::npos) << "filters forgotten";
}

// Sixty wide letters cannot fit at the normal size of 18. The second, short keyword checks that
// the reduced size does not stick to the reused scene.
TEST_F(ListTest, LongKeywordShrinksUntilItFits) {
    auto& s = openList(member("listCourt"), std::string(60, 'W'));
    EXPECT_LE(s.keywordLine()->width(), engine::device().contentWidth - 10);
    EXPECT_LT(s.keywordLine()->font().size, 18);
    auto& again = openList(member("listCourt"), "短");
    EXPECT_EQ(again.keywordLine()->font().size, 18);
}

TEST_F(ListTest, HostileAnswersAreFailuresNotFacts) {
    auto& s = openList(member("listLawyer"), "某");
    // Nested far beyond any real answer: not JSON to the app, so a failed page.
    http->answer(200, std::string(100000, '[') + std::string(100000, ']'), jsonHeaders());
    step(1100);
    ASSERT_TRUE(engine::alertShowing());
    EXPECT_EQ(engine::currentAlert().message, "查询律师列表失败");
    engine::pressAlertButton(0);
    // The zero count shown on opening is cleared too, since a failure says nothing about how many
    // there are.
    EXPECT_EQ(s.resultTitle()->text(), "") << "no total was received";

    // A status other than 200: the server's message or a plain one.
    s.listNew();
    // Here the text is read from a top-level "message", unlike the lastError of a refused page,
    // and the alert has a general title instead of the list's.
    http->answer(500, R"({"message":"服务器维护"})", jsonHeaders());
    step(1100);
    EXPECT_EQ(engine::currentAlert().title, "错误");
    EXPECT_EQ(engine::currentAlert().message, "服务器维护");
    engine::pressAlertButton(0);
    EXPECT_EQ(s.resultTitle()->text(), "");
    s.listNew();
    http->answer(503, "Service Unavailable", {{"Content-Type", "text/plain"}});
    step(1100);
    EXPECT_EQ(engine::currentAlert().message, "发生错误");
    engine::pressAlertButton(0);

    // Trying again works; a negative total is no count.
    s.listNew();
    // The rows are still good and are shown; just the title is left blank.
    answerJson(searchPage(3, 0, nullptr, -67));
    EXPECT_EQ(s.table()->numRows(), 3);
    EXPECT_EQ(s.resultTitle()->text(), "");
    EXPECT_FALSE(engine::alertShowing());

    // A page holds at most a page of rows; wrong types read as absent.
    s.listNew();
    json big = searchPage(5000);
    // The odd record is put first so that it is among the ten rows kept from the 5000. The total
    // is taken as sent, so the title says 42.
    big["response"]["list"][0] = {{"id", 1}, {"name", 5}, {"lawsuit", -4}, {"cause", "x"}};
    answerJson(big);
    EXPECT_EQ(s.table()->numRows(), 10);
    EXPECT_EQ(s.resultTitle()->text(), "共找到42位律师");
}

// A "success" that holds no page is a failed page in every list: the
// member's message, no total, no "nothing found", and the same page is
// asked for again.
TEST_F(ListTest, AMalformedSuccessIsAFailedPageNotAnEmptyResult) {
    const std::pair<const char*, const char*> cases[] = {{"listLawyer", "查询律师列表失败"},
                                                         {"listFirm", "查询律所列表失败"},
                                                         {"listCourt", "查询法院列表失败"},
                                                         {"listJudge", "查询法官列表失败"},
                                                         {"listCorporate", "查询公司列表失败"}};
    for (const auto& [scene, message] : cases) {
        auto& s = openList(member(scene), "某");
        // Each round starts with one held request for page 1, sent by opening the list the first
        // time and by the drag at the end of the round after that.
        for (const json& body : malformedPageSuccesses()) {
            SCOPED_TRACE(std::string(scene) + " " + body.dump());
            ASSERT_EQ(http->pending.size(), 1u);
            EXPECT_EQ(queryOf(http->pending.front().request)["page"], "1");
            answerJson(body);
            ASSERT_TRUE(engine::alertShowing());
            EXPECT_EQ(engine::currentAlert().message, message);
            engine::pressAlertButton(0);
            EXPECT_EQ(s.resultTitle()->text(), "");
            EXPECT_FALSE(s.emptyLine()->visible());
            EXPECT_EQ(s.pageIndex(), 1);
            // Dragging the empty list repeats the failed page. After the last body this request is
            // the one that the good answer below fulfils, showing that the list recovers.
            dragList(s);
        }
        answerJson(searchPage(2, 0, nullptr, 2));
        EXPECT_EQ(s.table()->numRows(), 2);
        EXPECT_EQ(s.resultTitle()->text(), member(scene).resultTitle("2"));
        app->navigator().backTo();
        step(600);
    }
}

// A list opened again for another keyword slides in already showing that
// keyword, with no rows and no total of the earlier search; its request goes
// out once the slide is over.
TEST_F(ListTest, NewKeywordSlidesInWithoutTheEarlierResult) {
    const ListMember& m = member("listLawyer");
    auto& s = openList(m, "张");
    // A total of 57 is easy to recognise, so any trace of it in the title during the next slide
    // gives away the earlier result.
    answerJson(searchPage(10, 0, nullptr, 57));
    ASSERT_EQ(s.table()->numRows(), 10);
    ASSERT_EQ(s.resultTitle()->text(), m.resultTitle("57"));
    app->navigator().forwardTo("home", nullptr, {.effect = "fade", .time = 300});
    step(400);
    http->sent.clear();

    // Navigates by hand rather than through openList, because the test has to stop while the slide
    // is still running.
    auto params = engine::Table::make({{"t", "李"}});
    for (const auto& key : m.filterKeys) params->set(key, json::array());
    app->navigator().forwardTo(m.scene, params);
    step(100);  // mid-slide
    ASSERT_TRUE(engine::scenes().transitioning());
    EXPECT_EQ(s.keywordLine()->text(), "搜索“李”");
    EXPECT_EQ(s.table()->numRows(), 0);
    EXPECT_EQ(s.resultTitle()->text().find("57"), std::string::npos) << s.resultTitle()->text();
    EXPECT_EQ(searches(m), 0u) << "the request waits for the slide's end";
    // Together with the 100 above this passes the end of the slide, and exactly one request must
    // follow.
    step(500);
    EXPECT_EQ(searches(m), 1u);
}

// A search that finds nothing says so under its zero total, in every list;
// the line goes as soon as another search begins or rows arrive.
TEST_F(ListTest, EmptyResultSaysNothingWasFound) {
    const std::pair<const char*, const char*> cases[] = {{"listLawyer", "没有找到相关律师"},
                                                         {"listFirm", "没有找到相关律所"},
                                                         {"listCourt", "没有找到相关法院"},
                                                         {"listJudge", "没有找到相关法官"},
                                                         {"listCorporate", "没有找到相关公司和机构"}};
    for (const auto& [scene, text] : cases) {
        const ListMember& m = member(scene);
        auto& s = openList(m, "无此人");
        // The title shows a zero count even before the answer, so this line alone tells a search
        // still waiting from one that found nothing.
        EXPECT_FALSE(s.emptyLine()->visible()) << scene << ": not before the answer";
        answerJson(searchPage(0, 0, nullptr, 0));
        EXPECT_EQ(s.resultTitle()->text(), m.resultTitle("0"));
        EXPECT_TRUE(s.emptyLine()->visible()) << scene;
        EXPECT_EQ(s.emptyLine()->text(), text);
        EXPECT_GT(s.emptyLine()->contentBounds().yMin, s.resultTitle()->contentBounds().yMax);
        // The line must go when the new search starts, not when its rows come, so it is checked
        // before the answer is given.
        s.listNew();
        EXPECT_FALSE(s.emptyLine()->visible()) << scene;
        answerJson(searchPage(3, 0, nullptr, 3));
        EXPECT_FALSE(s.emptyLine()->visible()) << scene;
        app->navigator().forwardTo("home", nullptr, {.effect = "fade", .time = 300});
        step(400);
    }
}

// The name is built by layoutRow along with the measurements, so it can be checked without drawing
// a list.
TEST_F(ListTest, ARowIsNamedForReadersInReadingOrder) {
    // Title and sub-line, each statistic with its label from the left, the
    // tags; a statistic the record lacks reads as its column shows it.
    const json full{{"name", "吕伟"}, {"office", "苏州英睿律师事务所"}, {"lawsuit", 57}, {"practiceYear", 2},
                    {"cause", json::array({{{"name", "买卖合同纠纷"}}, {{"name", "借款合同纠纷"}}})}};
    EXPECT_EQ(layoutRow(member("listLawyer"), full, 320).name,
              "吕伟，苏州英睿律师事务所，诉讼57，经验2，买卖合同纠纷，借款合同纠纷");
    // A missing sub-line and missing tags are left out of the name altogether, while both
    // statistics stay and are read as "-".
    EXPECT_EQ(layoutRow(member("listLawyer"), {{"name", "李律师"}}, 320).name, "李律师，诉讼-，经验-");
}
