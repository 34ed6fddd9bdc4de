// The table view on a data source: only rows in view have a group, groups
// are reused as rows scroll by, and each shows the row it was bound to last.
#include "engine_fixture.h"

#include <any>
#include <set>
#include <string>
#include <vector>

using namespace engine;

namespace {

// The texts a row group shows.
std::vector<std::string> textsIn(const Group& row) {
    std::vector<std::string> out;
    for (auto& c : row.children())
        if (auto* t = dynamic_cast<Text*>(c.get())) out.push_back(t->text());
    return out;
}

}  // namespace

class TableViewTest : public EngineTest {
protected:
    std::shared_ptr<TableView> table(int& count, int& renders) {
        TableViewOptions o{.left = 0, .top = 0, .width = 320, .height = 300};
        o.source = {.rowCount = [&count] { return count; },
                    .rowHeight = [](int i) { return i % 2 ? 30.0 : 50.0; },
                    .renderRow = [&renders](const RowRenderEvent& e) {
                        ++renders;
                        auto t = Text::make(e.row, {.text = "row " + std::to_string(e.index)});
                        t->setPosition(100, e.height / 2);
                    },
                    .rowStyle = {},
                    .rowParams = {}};
        o.onRowTouch = [this](const RowTouchEvent& e) {
            if (e.phase == RowTouchEvent::Phase::Release) released.push_back(e.index);
        };
        return TableView::make(nullptr, o);
    }
    // The drawn rows' texts, top to bottom, with the groups that show them.
    static std::vector<std::string> shown(TableView& t) {
        auto content = std::dynamic_pointer_cast<Group>(t.child(1));
        std::vector<std::pair<double, std::string>> rows;
        for (auto& c : content->children())
            if (auto g = std::dynamic_pointer_cast<Group>(c)) {
                auto texts = textsIn(*g);
                EXPECT_EQ(texts.size(), 1u) << "a reused row shows its own drawing only";
                rows.emplace_back(g->y(), texts.empty() ? "" : texts.front());
            }
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> out;
        for (auto& r : rows) out.push_back(r.second);
        return out;
    }
    std::vector<int> released;
};

TEST_F(TableViewTest, RowsInViewOnlyAndTheirGroupsReused) {
    int count = 1000, renders = 0;
    auto t = table(count, renders);
    EXPECT_EQ(t->numRows(), 1000);
    EXPECT_DOUBLE_EQ(t->contentHeight(), 500 * 50.0 + 500 * 30.0);
    EXPECT_LE(t->drawnRows(), 12);
    const int inView = t->drawnRows();
    for (double y = 0; y <= t->contentHeight() - 300; y += 37) t->scrollToY(-y);
    t->scrollToY(-(t->contentHeight() - 300));
    EXPECT_GT(renders, 900) << "every row was drawn on its way by";
    EXPECT_LE(t->rowGroupsBuilt(), inView + 4) << "scrolling re-binds pooled groups instead of making new ones";
    const auto last = shown(*t);
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.back(), "row 999");
    t->scrollToY(0);
    const auto top = shown(*t);
    ASSERT_GE(top.size(), 2u);
    EXPECT_EQ(top[0], "row 0");
    EXPECT_EQ(top[1], "row 1");
}

TEST_F(TableViewTest, ReloadReadsTheSourceAgainAndTouchesNameTheRow) {
    int count = 3, renders = 0;
    auto t = table(count, renders);
    EXPECT_EQ(shown(*t), (std::vector<std::string>{"row 0", "row 1", "row 2"}));
    count = 5;
    t->reloadData();
    EXPECT_EQ(t->numRows(), 5);
    EXPECT_EQ(shown(*t).size(), 5u);
    tap(160, 50 + 30 + 25);  // the third row: 50 + 30 units down, 50 high
    EXPECT_EQ(released, std::vector<int>{2});
    count = 0;
    t->reloadData();
    EXPECT_EQ(t->drawnRows(), 0);
    EXPECT_TRUE(shown(*t).empty());
}

// Rows added at the end of a source: those already drawn are left as they
// are (no second drawing), the new ones come into view as the rows scroll.
TEST_F(TableViewTest, AppendedRowsLeaveTheDrawnOnesAlone) {
    int count = 4, renders = 0;
    auto t = table(count, renders);
    auto content = std::dynamic_pointer_cast<Group>(t->child(1));
    const auto firstRow = content->child(0);
    ASSERT_EQ(renders, 4);
    struct Case { int count; int renders; const char* what; };
    const Case cases[] = {
        {4, 4, "nothing new: nothing drawn"},
        {6, 6, "two rows landing in view: those two drawn"},
        {40, 9, "rows beyond the view are not drawn yet"},
    };
    for (const auto& c : cases) {
        count = c.count;
        t->rowsAppended();
        EXPECT_EQ(t->numRows(), c.count) << c.what;
        EXPECT_EQ(renders, c.renders) << c.what;
        EXPECT_EQ(content->child(0), firstRow) << c.what;
    }
    EXPECT_DOUBLE_EQ(t->contentHeight(), 20 * 50.0 + 20 * 30.0);
    t->scrollToY(-(t->contentHeight() - 300));
    EXPECT_EQ(shown(*t).back(), "row 39");
    count = 2;  // fewer rows: the source is read again, within its new length
    t->rowsAppended();
    EXPECT_EQ(t->numRows(), 2);
    EXPECT_EQ(t->contentOffset(), 0);
    EXPECT_EQ(shown(*t), (std::vector<std::string>{"row 0", "row 1"}));
}
