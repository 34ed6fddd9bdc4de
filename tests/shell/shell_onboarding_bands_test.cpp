// The onboarding pages on screens of another shape than the 320 x 480
// picture: what lies outside the picture takes the colour of its edge.
#include <gtest/gtest.h>

#include "scenes/articles/guide.h"

namespace {

// The picture's own colours at its edges (its SVG: a #ffffff to #e9eff7
// paper, the wave at its foot navy at 6 % over it).
const engine::Color kTopEdge = engine::Color::rgb(255, 255, 255);
const engine::Color kBottomEdge = engine::Color::rgb(221, 227, 237);

double area(const engine::Bounds& b) { return b.width() * b.height(); }

}  // namespace

TEST(OnboardingBands, ScreenOutsideThePictureIsCoveredInItsEdgeColours) {
    struct Case {
        const char* screen;
        double W, H;
    };
    for (const auto& c : {Case{"tall phone", 320, 568}, Case{"tablet", 360, 480}, Case{"exact", 320, 480}}) {
        const auto bands = guideBands(c.W, c.H);
        const double left = (c.W - 320) / 2, top = (c.H - 480) / 2;
        double covered = 0;
        for (const auto& b : bands) {
            covered += area(b.box);
            EXPECT_NE(b.color, engine::Color::gray(0.93f)) << c.screen;
            const bool beside = b.box.xMax <= left + 0.01 || b.box.xMin >= left + 320 - 0.01;
            const bool aboveOrBelow = b.box.yMax <= top + 0.01 || b.box.yMin >= top + 480 - 0.01;
            EXPECT_TRUE(beside || aboveOrBelow) << c.screen << ": a band under the picture";
            if (b.box.yMax <= top + 0.01) {
                EXPECT_EQ(b.color, kTopEdge) << c.screen;
            }
            if (b.box.yMin >= top + 480 - 0.01) {
                EXPECT_EQ(b.color, kBottomEdge) << c.screen;
            }
        }
        EXPECT_NEAR(covered, c.W * c.H - 320 * 480, 0.5) << c.screen << ": every part outside the picture, once";
    }
    // Beside the picture the colour follows the paper down its edge.
    EXPECT_EQ(guidePaper(0, 440), kTopEdge);
    EXPECT_EQ(guidePaper(480, 440), kBottomEdge);
    EXPECT_EQ(guidePaper(240, 440), engine::Color::rgb(244, 247, 251));
}
