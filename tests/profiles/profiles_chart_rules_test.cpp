// The chart geometry and link rules, called directly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>

#include "shell/charts.h"

using nlohmann::json;
using namespace shell;

// The last slice isn't rounded from its own count: it takes what the rounded slices before it
// leave of 100, so the texts add up to a full ring. Three equal counts give 33.33 + 33.33 = 66.66,
// which leaves 33.34.
TEST(PiePercentages, RoundEachAndGiveTheLastTheRemainder) {
    struct Case {
        std::vector<double> counts;
        double total;
        std::vector<std::string> texts;
    };
    // The row of six adds the rounding errors of five slices: 4.76 + 9.52 + 14.29 + 19.05 + 23.81
    // = 71.43, leaving 28.57. A lone count has nothing before it and takes the full 100.
    const Case cases[] = {
        {{1, 1, 1}, 3, {"33.33%", "33.33%", "33.34%"}},
        {{0, 5}, 5, {"0.00%", "100.00%"}},
        {{2, 1}, 3, {"66.67%", "33.33%"}},
        {{1, 2, 3, 4, 5, 6}, 21, {"4.76%", "9.52%", "14.29%", "19.05%", "23.81%", "28.57%"}},
        {{7}, 7, {"100.00%"}},
        // A total below the counts' sum leaves nothing for the last slice.
        {{3, 3, 1}, 6, {"50.00%", "50.00%", "0.00%"}},
    };
    for (const auto& c : cases) {
        const auto ps = piePercentages(c.counts, c.total);
        // Must be an ASSERT: the loop below indexes c.texts by the size of ps.
        ASSERT_EQ(ps.size(), c.texts.size());
        for (std::size_t i = 0; i < ps.size(); ++i) EXPECT_EQ(percentText(ps[i]), c.texts[i]) << i;
    }
}

// An empty result, not slices of zero, stands for a missing total, so the division by the total
// never has to give a number here. Empty counts give an empty result even when the total is
// positive.
TEST(PiePercentages, NoTotalGivesNoSlices) {
    EXPECT_TRUE(piePercentages({0, 0}, 0).empty());
    EXPECT_TRUE(piePercentages({4}, 0).empty());  // not a full ring for a lone item
    EXPECT_TRUE(piePercentages({}, 10).empty());
}

// The colour depends on the slice index modulo five, so the sixth slice (index 5) looks like the
// first.
TEST(PieColours, FivePaletteColoursRepeatFromTheSixth) {
    EXPECT_EQ(pieColor(0), engine::Color::rgb(0, 112, 218));
    EXPECT_EQ(pieColor(4), engine::Color::rgb(148, 195, 239));
    EXPECT_EQ(pieColor(5), pieColor(0));
    EXPECT_EQ(pieColor(6), pieColor(1));
}

// Below 20000 a value that equals a step already moves to the next one: 1.9 gives 2 but 2 gives 5,
// and 50 gives 100. From 20000 on the raw value is its own step, fraction included.
TEST(BarAxis, StepLadder) {
    const std::pair<double, double> cases[] = {
        {0, 2},       {1.9, 2},     {2, 5},         {2.5, 5},        {10, 50},       {12, 50},
        {50, 100},    {199, 200},   {200, 250},     {5500, 6000},    {6000, 7500},   {7500, 10000},
        {19999, 20000}, {20000, 20000}, {23456.5, 23456.5},
    };
    for (auto [raw, step] : cases) EXPECT_EQ(setYIntRange(raw), step) << raw;
}

// The axis has five steps, so the raw step is the largest count divided by five before it goes up
// the ladder. For 60 that is 12, which becomes 50, with 250 as the top label. The expected heights
// fit a full axis 200 high: 60 / 250 * 200 = 48 and 10 / 25 * 200 = 80. A largest count of zero
// still gets a step of 2, so the bar height has a divisor.
TEST(BarAxis, StepAndBarHeightsFromTheLargestCount) {
    struct Case {
        double max, step, topLabel, barOfMax;
    };
    const Case cases[] = {{60, 50, 250, 48}, {10, 5, 25, 80}, {0, 2, 10, 0}};
    for (const auto& c : cases) {
        const BarLayout l = barLayout(320, 35, 3, c.max);
        EXPECT_EQ(l.step, c.step) << c.max;
        EXPECT_EQ(l.step * 5, c.topLabel);
        EXPECT_DOUBLE_EQ(barHeight(c.max, l.step), c.barOfMax);
    }
}

// With four bars the slots share 320 - 20 - 35 - 5 - 50 = 210, so each is 52.5 wide. The 50 taken
// off is five gaps of 10: one before the first slot, three between the slots and one after the
// last. The first centre is then 60 + 26.25 = 86.25, and the next ones follow 62.5 apart.
TEST(BarAxis, SlotsStartTenRightOfTheAxisWithTenBetween) {
    const BarLayout l = barLayout(320, 35, 4, 40);
    EXPECT_EQ(l.axisX, 50);
    EXPECT_DOUBLE_EQ(l.slotWidth, (320 - 20 - 35 - 5 - 50) / 4.0);
    ASSERT_EQ(l.centres.size(), 4u);
    EXPECT_DOUBLE_EQ(l.centres[0], 50 + 10 + l.slotWidth / 2);
    EXPECT_DOUBLE_EQ(l.centres[1] - l.centres[0], l.slotWidth + 10);
    EXPECT_DOUBLE_EQ(l.centres[3] + l.slotWidth / 2 + 10, 310);  // the last slot ends at the grid's end
    // No bars means no centres, so a caller that loops over them draws nothing.
    EXPECT_TRUE(barLayout(320, 35, 0, 0).centres.empty());
}

// Angles run clockwise from twelve o'clock and y grows downwards, so 45 degrees is up and to the
// right. The text corner nearest the pie sits on the circle, which makes the text grow outwards.
TEST(PieTexts, PlacedByTheQuadrantOfTheSliceMiddle) {
    const engine::Point c{160, 200};
    const engine::Size pct{50, 20}, label{30, 18};
    struct Case {
        double theta;
        Quadrant q;
    };
    // An angle on a boundary belongs to the quadrant that starts there: 0 is upper right, 90 lower
    // right, 180 lower left and 270 upper left.
    for (auto [theta, q] : {Case{45, Quadrant::UpperRight}, Case{135, Quadrant::LowerRight},
                            Case{225, Quadrant::LowerLeft}, Case{315, Quadrant::UpperLeft}, Case{0, Quadrant::UpperRight},
                            Case{90, Quadrant::LowerRight}, Case{180, Quadrant::LowerLeft}, Case{270, Quadrant::UpperLeft}})
        EXPECT_EQ(quadrantOf(theta), q) << theta;

    // The four middles tested lie on the diagonals, so the offset from the centre is the same in x
    // and y: 80 * 0.7071, about 56.57.
    const double d = 80 * std::sqrt(0.5);
    // The last argument holds the bounds of texts already placed. It is empty here, so nothing is
    // pushed aside and the plain quadrant rule shows.
    auto b = placePieTexts(c, 80, 45, pct, label, {});
    EXPECT_NEAR(b.percentage.xMin, c.x + d, 1e-9);  // bottom-left corner on the circle
    EXPECT_NEAR(b.percentage.yMax, c.y - d, 1e-9);
    EXPECT_EQ(b.label.xMin, b.percentage.xMin);  // label above, left edges aligned
    EXPECT_EQ(b.label.yMax, b.percentage.yMin);

    b = placePieTexts(c, 80, 135, pct, label, {});
    EXPECT_NEAR(b.percentage.xMin, c.x + d, 1e-9);  // top-left corner
    EXPECT_NEAR(b.percentage.yMin, c.y + d, 1e-9);
    EXPECT_EQ(b.label.xMin, b.percentage.xMin);  // label below
    EXPECT_EQ(b.label.yMin, b.percentage.yMax);

    b = placePieTexts(c, 80, 225, pct, label, {});
    EXPECT_NEAR(b.percentage.xMax, c.x - d, 1e-9);  // top-right corner
    EXPECT_NEAR(b.percentage.yMin, c.y + d, 1e-9);
    EXPECT_EQ(b.label.xMax, b.percentage.xMax);  // label below, right edges aligned
    EXPECT_EQ(b.label.yMin, b.percentage.yMax);

    b = placePieTexts(c, 80, 315, pct, label, {});
    EXPECT_NEAR(b.percentage.xMax, c.x - d, 1e-9);  // bottom-right corner
    EXPECT_NEAR(b.percentage.yMax, c.y - d, 1e-9);
    EXPECT_EQ(b.label.xMax, b.percentage.xMax);  // label above
    EXPECT_EQ(b.label.yMax, b.percentage.yMin);
}

// The slices are 3.6 degrees each, with middles at 1.8 and 5.4. The first percentage spans x from
// about 162.5 to 212.5 and the second would start at about 167.5, so it moves to 5 past the first
// one's right edge, about 217.5.
TEST(PieTexts, OverlapPushesTheLaterTextRightAndItsLabelFollows) {
    const engine::Point c{160, 200};
    const engine::Size pct{50, 20}, label{30, 18};
    // Two small slices near twelve o'clock: 1 % then 1 %.
    const auto first = placePieTexts(c, 80, 3.6 * 0.5, pct, label, {});
    const auto second = placePieTexts(c, 80, 3.6 * 1.5, pct, label, {first.percentage, first.label});
    EXPECT_EQ(second.percentage.xMin, first.percentage.xMax + 5);
    // After a push the label lines up with the right edge of its percentage, although an unpushed
    // text in this quadrant has left edges aligned. The push is sideways only, so the height stays
    // as if nothing had been in the way.
    EXPECT_EQ(second.label.xMax, second.percentage.xMax);
    EXPECT_EQ(second.percentage.yMin, placePieTexts(c, 80, 3.6 * 1.5, pct, label, {}).percentage.yMin);

    // The label is tested on its own afterwards: a wide label hits the first
    // label even though its percentage text was moved clear.
    const engine::Size wide{120, 18};
    // Aligned to the moved percentage's right edge at about 267.5, a label 120 wide would reach
    // back to about 147.5, across the first label, which starts at about 162.5. It therefore needs
    // a push of its own.
    const auto w = placePieTexts(c, 80, 3.6 * 1.5, pct, wide, {first.percentage, first.label});
    EXPECT_EQ(w.percentage.xMin, first.percentage.xMax + 5);
    EXPECT_FALSE(w.label.intersects(first.label));
    EXPECT_FALSE(w.label.intersects(first.percentage));

    // Touching edges count as an overlap.
    const engine::Bounds touching{first.percentage.xMin - 10, first.percentage.yMax, first.percentage.xMin,
                                  first.percentage.yMax + 5};
    // This box shares just one corner point with the percentage text, and that is enough to move
    // the text 5 to the right of the box.
    const auto t = placePieTexts(c, 80, 3.6 * 0.5, pct, label, {touching});
    EXPECT_EQ(t.percentage.xMin, touching.xMax + 5);
}

// The last argument is the screen width. At 300 degrees the text's right edge is at 160 - 69.3 =
// 90.7, so a label 130 wide would start at about -39 and is moved to 0. At 60 degrees it would end
// at about 359 and is moved back to 320. The percentage keeps its place, so label and percentage
// may no longer be aligned.
TEST(PieTexts, LongLabelsStayOnTheScreen) {
    const engine::Point c{160, 200};
    const engine::Size pct{50, 20}, wide{130, 18};
    const auto left = placePieTexts(c, 80, 300, pct, wide, {}, 320);
    EXPECT_EQ(left.label.xMin, 0);
    EXPECT_EQ(left.percentage.xMax, placePieTexts(c, 80, 300, pct, wide, {}).percentage.xMax);
    const auto right = placePieTexts(c, 80, 60, pct, wide, {}, 320);
    EXPECT_EQ(right.label.xMax, 320);
}

// The limit of three applies when the whole title is 案由. A title that merely contains it, such as
// 全部案由, shows its full list, and a list shorter than three isn't padded.
TEST(RankedRows, CauseSectionsShowThreeRows) {
    EXPECT_EQ(rowsShown("案由", 5), 3u);
    EXPECT_EQ(rowsShown("案由", 2), 2u);
    EXPECT_EQ(rowsShown("法院", 5), 5u);
    EXPECT_EQ(rowsShown("全部案由", 7), 7u);
}

// An id wins over the name and is then the only value passed on. Without an id the name goes along
// with what the kind needs for a lookup: a lawyer adds the firm if the row has one, and a judge's
// court is taken from the row's lawfirm value even when the row also has a court value. Persons
// and rows without a key, such as causes, get no link.
TEST(RankedRows, NameLinksByKeyWithAndWithoutId) {
    struct Case {
        json row;
        std::optional<ProfileLink> link;
    };
    const Case cases[] = {
        {{{"key", "lawyer"}, {"id", 7}, {"name", "王"}, {"lawfirm", "甲所"}}, ProfileLink{"lawyer", {{"id", 7}}}},
        {{{"key", "lawyer"}, {"name", "王"}, {"lawfirm", "甲所"}},
         ProfileLink{"lawyer", {{"name", "王"}, {"lawfirm", "甲所"}}}},
        {{{"key", "lawyer"}, {"name", "王"}}, ProfileLink{"lawyer", {{"name", "王"}}}},
        {{{"key", "judge"}, {"id", "j1"}, {"name", "李"}}, ProfileLink{"judge", {{"id", "j1"}}}},
        {{{"key", "judge"}, {"name", "李"}, {"lawfirm", "一中院"}, {"court", "x"}},
         ProfileLink{"judge", {{"name", "李"}, {"court", "一中院"}}}},
        {{{"key", "lawfirm"}, {"id", 3}, {"name", "甲所"}}, ProfileLink{"lawfirm", {{"id", 3}}}},
        {{{"key", "lawfirm"}, {"name", "甲所"}, {"lawfirm", "乙"}}, ProfileLink{"lawfirm", {{"name", "甲所"}}}},
        {{{"key", "corporate"}, {"name", "丙公司"}}, ProfileLink{"corporate", {{"name", "丙公司"}}}},
        {{{"key", "court"}, {"id", 9}, {"name", "一中院"}}, ProfileLink{"court", {{"id", 9}}}},
        {{{"key", "court"}, {"name", "一中院"}}, ProfileLink{"court", {{"name", "一中院"}}}},
        {{{"key", "person"}, {"id", 2}, {"name", "张三"}}, std::nullopt},
        {{{"id", 2}, {"name", "合同纠纷"}}, std::nullopt},
        {{{"key", "lawyer"}}, std::nullopt},  // neither id nor name
    };
    for (const auto& c : cases) EXPECT_EQ(nameLink(c.row), c.link) << c.row.dump();
}

// Lawyers and firms take the second text from lawfirm, judges from court, and companies have none
// even if the row carries lawfirm. A firm's second text is shown but doesn't link. The links that
// exist pass the displayed name as id, because the row has no id for that second entity.
TEST(RankedRows, SecondaryTextsAndTheirLinks) {
    const json lawyer{{"key", "lawyer"}, {"id", 1}, {"name", "王"}, {"lawfirm", "甲所"}};
    const json firm{{"key", "lawfirm"}, {"id", 2}, {"name", "甲所"}, {"lawfirm", "北京"}};
    const json judge{{"key", "judge"}, {"id", 3}, {"name", "李"}, {"court", "一中院"}};
    const json company{{"key", "corporate"}, {"id", 4}, {"name", "丙"}, {"lawfirm", "x"}};
    EXPECT_EQ(secondaryText(lawyer), "甲所");
    EXPECT_EQ(secondaryText(firm), "北京");
    EXPECT_EQ(secondaryText(judge), "一中院");
    EXPECT_EQ(secondaryText(company), std::nullopt);
    EXPECT_EQ(secondaryText(json{{"key", "lawyer"}, {"name", "王"}}), std::nullopt);
    EXPECT_EQ(secondaryLink(lawyer), (ProfileLink{"lawfirm", {{"id", "甲所"}}}));
    EXPECT_EQ(secondaryLink(judge), (ProfileLink{"court", {{"id", "一中院"}}}));
    EXPECT_EQ(secondaryLink(firm), std::nullopt);
}

// The row's name becomes rel and its id becomes relId, so they don't collide with the id and name
// of the profile the row is on. relType is left out when the section has none, key is copied when
// the row has one, and count isn't passed. The profile's id keeps its JSON type, number or string.
TEST(RankedRows, CountParametersForTheCaseReportList) {
    const ReportParams withRel{42, "lawyer", "cause", "王律"};
    EXPECT_EQ(reportLinkParams(withRel, {{"name", "合同纠纷"}, {"count", 5}, {"id", 12}}),
              (json{{"id", 42}, {"baseType", "lawyer"}, {"name", "王律"}, {"rel", "合同纠纷"}, {"relType", "cause"},
                    {"relId", 12}}));
    const ReportParams noRel{"c1", "lawyer", std::nullopt, ""};
    EXPECT_EQ(reportLinkParams(noRel, {{"name", "一中院"}, {"id", 3}, {"key", "court"}}),
              (json{{"id", "c1"}, {"baseType", "lawyer"}, {"name", ""}, {"rel", "一中院"}, {"key", "court"},
                    {"relId", 3}}));
}

TEST(TimeLine, DateInTheDeviceTimeZone) {
    const char* old = std::getenv("TZ");
    // Copied into a string because setenv may overwrite or free what getenv pointed to.
    const std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    // The C library rereads TZ here; the conversion to local time could otherwise go on using the
    // earlier zone.
    tzset();
    EXPECT_EQ(statisticsTimeText(1425197109000.0), "数据统计时间：2015/03/01 08:05:09");
    EXPECT_EQ(statisticsTimeText(std::nullopt), "数据统计时间：");
    // The same instant eight hours further east: 08:05:09 becomes 16:05:09, which shows that the
    // device's zone decides the text.
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    EXPECT_EQ(statisticsTimeText(1425197109000.0), "数据统计时间：2015/03/01 16:05:09");
    // An unset TZ is not the same as an empty one, so it is removed again instead of being set to
    // an empty string. Later tests in the process then see the zone they started with.
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

// Doubles that hold whole numbers print without a decimal point. A JSON string passes through
// unchanged, and null becomes an empty text instead of the word null.
TEST(Numbers, WholeNumbersWithoutFraction) {
    EXPECT_EQ(numberText(250), "250");
    EXPECT_EQ(numberText(0), "0");
    EXPECT_EQ(valueText(json(12)), "12");
    EXPECT_EQ(valueText(json("12")), "12");
    EXPECT_EQ(valueText(json()), "");
}
