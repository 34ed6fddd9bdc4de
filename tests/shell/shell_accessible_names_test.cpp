// The names readers hear for controls whose text alone does not say what a
// tap does: counts, see-all links, chart segments, ticks, expanders and
// countdowns.
#include "shell/accessibleNames.h"

#include <gtest/gtest.h>

#include <vector>

using namespace shell;

TEST(AccessibleNames, CountLinksSayWhatTheyCountAndWhose) {
    struct Case {
        std::string count, row, expected;
    };
    for (const Case& c : std::vector<Case>{
             {"13", "苏州市开发区人民法院", "13份裁判文书，苏州市开发区人民法院"},
             {"1", "合同纠纷", "1份裁判文书，合同纠纷"},
             {"7", "", "7份裁判文书"},           // a row without a name
             {"", "何国", "裁判文书，何国"},      // a count the service left out
             {"", "", "裁判文书"},
         })
        EXPECT_EQ(countLinkName(c.count, c.row), c.expected) << c.count << " / " << c.row;
}

TEST(AccessibleNames, SeeAllLinksCarryTheirSection) {
    EXPECT_EQ(seeAllName("案由"), "查看全部案由");
    EXPECT_EQ(seeAllName("对手律师"), "查看全部对手律师");
    EXPECT_NE(seeAllName("案由"), seeAllName("客户")) << "the links of one profile are told apart";
    EXPECT_EQ(seeAllName(""), "查看全部");
}

TEST(AccessibleNames, ChartSegmentsNameTheirLabelAndShare) {
    struct Case {
        std::string label, share, expected;
    };
    for (const Case& c : std::vector<Case>{
             {"个人", "37.50%", "个人，37.50%"},
             {"公司、机构", "62.50%", "公司、机构，62.50%"},
             {"", "100.00%", "100.00%"},
             {"一审", "", "一审"},
         })
        EXPECT_EQ(chartSegmentName(c.label, c.share), c.expected) << c.label;
}

TEST(AccessibleNames, RowsReadTheirPartsInOrderLeavingOutEmptyOnes) {
    EXPECT_EQ(rowName({"吕伟", "", "诉讼57", "买卖合同纠纷"}), "吕伟，诉讼57，买卖合同纠纷");
    EXPECT_EQ(rowName({"", "经验2"}), "经验2");
    EXPECT_EQ(rowName({}), "");
}

TEST(AccessibleNames, TicksExpandersAndCountdownsSayTheirState) {
    EXPECT_EQ(tickedName("判决书，7份裁判文书", true), "判决书，7份裁判文书，已选");
    EXPECT_EQ(tickedName("判决书，7份裁判文书", false), "判决书，7份裁判文书");
    EXPECT_EQ(expanderName("合同纠纷", false), "展开合同纠纷") << "a closed category opens on a tap";
    EXPECT_EQ(expanderName("合同纠纷", true), "收起合同纠纷");
    struct Case {
        int seconds;
        std::string expected;
    };
    for (const Case& c : std::vector<Case>{
             {60, "60秒后可重新发送"},
             {1, "1秒后可重新发送"},
             {0, "获取验证码"},   // the countdown is over: the button sends again
             {-1, "获取验证码"},
         })
        EXPECT_EQ(countdownName(c.seconds, "获取验证码"), c.expected) << c.seconds;
}
