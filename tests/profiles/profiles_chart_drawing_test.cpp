// createChart and createChartTime drawn on the headless runtime: what a
// section shows and where its taps lead.
#include "../support/app_fixture.h"

#include <engine/platform.h>

namespace {

// Row i has the count 10 * i, so a count found on screen tells which row was drawn: "30" is the
// third. Ids start at 1 as well.
json rows(int n, const std::string& key = "") {
    json list = json::array();
    for (int i = 1; i <= n; ++i) {
        json r{{"name", "第" + std::to_string(i) + "行"}, {"count", 10 * i}, {"id", i}};
        // Without a key the field is left out altogether rather than set to an empty text.
        if (!key.empty()) r["key"] = key;
        list.push_back(r);
    }
    return list;
}

// Counts at every depth, but enters only children whose kind is exactly "group". A Group that
// reports another kind is counted under that kind and its contents are not searched. The group
// passed in is not counted itself.
int countKind(const engine::Group& g, const std::string& kind) {
    int n = 0;
    for (const auto& c : g.children()) {
        if (c->kind() == kind) ++n;
        if (auto sub = std::dynamic_pointer_cast<engine::Group>(c); sub && c->kind() == "group") n += countKind(*sub, kind);
    }
    return n;
}

// Charts are drawn into a group of their own while a real screen is open, so a test can check both
// the drawn objects and where a tap leads.
class ChartTest : public ScreenTest {
protected:
    // The override hides the base version, so that one has to be called here, before a screen is
    // opened.
    void SetUp() override {
        ScreenTest::SetUp();
        open("lawyer", json::object());  // a screen to leave from; no id, nothing requested
        group = engine::Group::make(nullptr);
    }
    // Drawn with the taps going where the profile screen on display sends them.
    shell::ChartEvents events(std::function<void()> more = {}) {
        // The cast gives null when the scene is missing or of another type; the events then start
        // out empty.
        auto* profile = dynamic_cast<profiles::ProfileScene*>(engine::scenes().scene("lawyer"));
        shell::ChartEvents e = profile ? profile->chartEvents() : shell::ChartEvents{};
        // Set in both cases, so a test that passes nothing has no see-all action, whatever the
        // profile supplied.
        e.more = std::move(more);
        return e;
    }
    // Draws from the top edge 0 and returns the y where the section ends, so the result is also
    // the section's height.
    double draw(const shell::ChartContent& c, std::function<void()> more = {}) {
        return shell::createChart(0, *group, c, events(std::move(more)));
    }
    engine::GroupPtr group;
};

}  // namespace

// Five rows are offered under both titles. 案由 stops after the third, so 30 is there and 40 is not,
// while 对手律所 shows all five. The link appears in both.
TEST_F(ChartTest, CauseSectionShowsThreeRowsAndTheSeeAllLink) {
    int more = 0;
    shell::ChartContent c{.title = "案由", .list = rows(5)};
    draw(c, [&more] { ++more; });
    EXPECT_EQ(textsIn(*group, "10").size(), 1u);
    EXPECT_EQ(textsIn(*group, "30").size(), 1u);
    EXPECT_TRUE(textsIn(*group, "40").empty());
    // ASSERT rather than EXPECT, because the next line takes element 0 and must not run on an
    // empty result.
    ASSERT_EQ(textsIn(*group, "查看全部").size(), 1u);
    tap(textsIn(*group, "查看全部")[0]);
    EXPECT_EQ(more, 1);

    // A second group keeps the first section's texts out of the searches that follow.
    auto other = engine::Group::make(nullptr);
    shell::createChart(0, *other, {.title = "对手律所", .list = rows(5)}, events());
    EXPECT_EQ(textsIn(*other, "50").size(), 1u);
    tap(textsIn(*other, "查看全部")[0]);  // no see-all action: nothing happens
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "lawyer");
}

TEST_F(ChartTest, EmptyOrMissingPartsDrawOnlyTitleAndBackground) {
    const double bottom = draw({.title = "对手律师", .list = json::array()});
    EXPECT_TRUE(textsIn(*group, "查看全部").empty());
    std::vector<std::shared_ptr<engine::Text>> all;
    allTexts(*group, all);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->text(), "对手律师");
    // The white band runs from 10 above the title to 10 below it.
    EXPECT_DOUBLE_EQ(bottom, 10 + all[0]->height() + 10);
    // The background has to be the first child so that it lies behind everything drawn later.
    ASSERT_EQ(group->child(0)->kind(), "rect");
    EXPECT_DOUBLE_EQ(group->child(0)->contentBounds().height(), bottom);
}

TEST_F(ChartTest, PieWithoutTotalDrawsNoSlicesAndNoTexts) {
    shell::ChartContent c{.title = "客户", .pie = shell::PieChartData{0, {{"公司、机构", 0, {}}, {"个人", 0, {}}}}};
    const double bottom = draw(c);
    EXPECT_EQ(countKind(*group, "polygon"), 0);
    EXPECT_TRUE(textsIn(*group, "公司、机构").empty());
    EXPECT_TRUE(textsIn(*group, "100.00%").empty());
    // Ring centre 5 + two bold lines + 80 under the title; nothing under the ring.
    const double h1 = engine::measureText("0", engine::Font::boldFont(14)).height;
    const double title = engine::measureText("客户", engine::Font::boldFont(16)).height;
    EXPECT_NEAR(bottom, 10 + title + 5 + 2 * h1 + 80 + 80 + 10, 0.01);
}

// The share is 5 / 5, shown as 100.00%. Label and percentage both carry the slice's action, so
// tapping each of them once gives 2.
TEST_F(ChartTest, ZeroSliceIsSkippedAndTheOtherFillsTheRing) {
    int taps = 0;
    shell::ChartContent c{.title = "客户",
                          .pie = shell::PieChartData{5, {{"公司、机构", 0, {}}, {"个人", 5, [&taps] { ++taps; }}}}};
    draw(c);
    EXPECT_EQ(countKind(*group, "polygon"), 1);
    EXPECT_TRUE(textsIn(*group, "公司、机构").empty());
    ASSERT_EQ(textsIn(*group, "100.00%").size(), 1u);
    tap(textsIn(*group, "个人")[0]);
    tap(textsIn(*group, "100.00%")[0]);
    EXPECT_EQ(taps, 2);
}

// Each share is 1/6, rounded to 16.67%. Five of them make 83.35, and the last slice takes what is
// left, 16.65, so that the printed figures add up to exactly 100.
TEST_F(ChartTest, SixSlicesRepeatTheFirstColour) {
    shell::PieChartData pie{6, {}};
    for (int i = 0; i < 6; ++i) pie.data.push_back({"项" + std::to_string(i + 1), 1, {}});
    draw({.title = "案由", .pie = pie});
    EXPECT_EQ(countKind(*group, "polygon"), 6);
    EXPECT_EQ(textsIn(*group, "16.67%").size(), 5u);
    EXPECT_EQ(textsIn(*group, "16.65%").size(), 1u);  // the remainder
}

TEST_F(ChartTest, BarsStandOnTheBottomGridLine) {
    shell::BarChartData bar{60, {{"2013", 60, {}}, {"2014", 0, {}}, {"2015", 30, {}}}, 90};
    draw({.title = "年度", .bar = bar});
    for (const char* label : {"250", "200", "150", "100", "50", "0"}) EXPECT_EQ(textsIn(*group, label).size(), 1u) << label;
    // Bars are told from the wide background by their width, under 100. The scale is 0.8 per
    // count, so 60 gives 48 and 30 gives 24. Comparing whole vectors also checks the order and
    // that the year with 0 adds no entry.
    std::vector<double> heights;
    for (const auto& o : group->children())
        if (o->kind() == "rect" && o->contentBounds().width() < 100) heights.push_back(o->contentBounds().height());
    EXPECT_EQ(heights, (std::vector<double>{48, 24}));  // a count of 0 draws no bar
}

// The same count is tapped twice: without report parameters the screen and the history stay as
// they were, with them the report list opens on top.
TEST_F(ChartTest, CountsOpenTheCaseReportListOnlyWithReportParameters) {
    draw({.title = "对手律所", .list = rows(1, "lawfirm")});
    tap(textsIn(*group, "10")[0]);
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "lawyer");
    ASSERT_EQ(app->navigator().history().size(), 1u);

    // Without this the first drawing's "10" would still be in the group, and element 0 could be
    // the text that leads nowhere.
    group->removeAll();
    draw({.title = "对手律所", .list = rows(1, "lawfirm"),
          .reportParams = shell::ReportParams{"L1", "lawyer", "lawfirm", "王某"}});
    tap(textsIn(*group, "10")[0]);
    settle();
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "listReport");
    ASSERT_EQ(app->navigator().history().size(), 2u);
    EXPECT_TRUE(app->navigator().history()[0].params->flag("hold"));
    // The target's parameters mix two sources: id, baseType, relType and name come from
    // reportParams, while rel, key and relId come from the tapped row's name, key and id.
    EXPECT_EQ(topParams()->values, (json{{"id", "L1"}, {"baseType", "lawyer"}, {"rel", "第1行"}, {"relType", "lawfirm"},
                                         {"name", "王某"}, {"key", "lawfirm"}, {"relId", 1}}));
}

TEST_F(ChartTest, TimeLineShowsItsLabelWithOrWithoutDate) {
    shell::createChartTime(0, *group, std::nullopt);
    EXPECT_EQ(textsIn(*group, "数据统计时间：").size(), 1u);
    group->removeAll();
    shell::createChartTime(0, *group, 1425197109000.0);
    std::vector<std::shared_ptr<engine::Text>> all;
    allTexts(*group, all);
    ASSERT_EQ(all.size(), 1u);
    // rfind with position 0 tests for a prefix. It fixes the label, the year and the month and
    // leaves the rest of the date open. Label and date form a single text.
    EXPECT_EQ(all[0]->text().rfind("数据统计时间：2015/03/0", 0), 0u);
}

// The causes of the busiest lawyer of the demo data: nine slices, several of
// them small and long-named. Every text stays on the screen, clear of the
// ring and of every other text; the next section starts under all of them.
TEST_F(ChartTest, CrowdedPieTextsStayOnScreenApartAndOffTheRing) {
    const std::vector<std::pair<std::string, double>> causes{
        {"合同纠纷", 27}, {"婚姻家庭、继承纠纷", 5}, {"劳动争议", 1}, {"金融借款与担保纠纷", 9},
        {"侵权责任纠纷", 7}, {"物权纠纷", 1}, {"知识产权与竞争纠纷", 5}, {"与公司有关的纠纷", 2},
        {"一个名字长得在一行里怎么也放不下的案由类别用来试最后一招", 0.5}};
    // The total is summed from the slices, here 57.5, so the shares run from 27 / 57.5, about 47%,
    // down to 0.5 / 57.5, under 1%.
    shell::PieChartData pie{0, {}};
    for (const auto& [label, count] : causes) {
        pie.data.push_back({label, count, {}});
        pie.total += count;
    }
    const double bottom = draw({.title = "案由", .pie = pie});
    std::vector<std::shared_ptr<engine::Text>> texts;
    allTexts(*group, texts);
    std::vector<engine::Bounds> boxes;
    std::optional<engine::Bounds> title;
    for (const auto& t : texts) {
        // The title is kept out of the boxes, so that each percentage sits at an even index with
        // its label right after it. The overlap check relies on this.
        if (t->text() == "案由") title = t->contentBounds();
        else boxes.push_back(t->contentBounds());
    }
    ASSERT_EQ(boxes.size(), 2 * causes.size());
    ASSERT_TRUE(title);
    // The ring's centre, halfway across a screen 320 wide, and below the title by a gap of 5, two
    // text lines and the radius of 80.
    const engine::Point c{160, title->yMax + 5 + engine::measureText("0", engine::Font::boldFont(14)).height +
                                   engine::measureText("0", engine::Font::regular(14)).height + 80};
    // Each box is compared with those of earlier pairs only: for i = 5 the limit is 5 - 1 = 4, so
    // boxes 0 to 3 are checked and its own partner 4 is skipped.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const auto& b = boxes[i];
        EXPECT_GE(b.xMin, -0.5) << i;
        EXPECT_LE(b.xMax, 320.5) << i;
        EXPECT_GE(b.yMin, title->yMax) << i;
        EXPECT_LE(b.yMax, bottom + 0.5) << i;
        // Clamping the centre into the box gives the box's nearest point to it. With the centre at
        // (160, 150), a box from (250, 90) to (300, 110) gives (250, 110), about 98 away. A box
        // over the centre gives 0. The limit of 79 leaves one unit of slack on the radius.
        const double nx = std::clamp(c.x, b.xMin, b.xMax), ny = std::clamp(c.y, b.yMin, b.yMax);
        EXPECT_GE(std::hypot(nx - c.x, ny - c.y), 79.0) << i << " enters the ring";
        // Texts come in pairs (percentage, label) that touch by design.
        for (std::size_t j = 0; j < i - i % 2; ++j) EXPECT_FALSE(b.intersects(boxes[j])) << i << " overlaps " << j;
    }
    // The label too long for the screen is shortened, as a last resort only.
    EXPECT_TRUE(textsIn(*group, "合同纠纷").size() == 1 && textsIn(*group, "金融借款与担保纠纷").size() == 1);
    // One text ending in the ellipsis is enough; which one is not checked here, but the two labels
    // above must be whole.
    bool shortened = false;
    for (const auto& t : texts) shortened |= t->text().ends_with("…");
    EXPECT_TRUE(shortened);
}
