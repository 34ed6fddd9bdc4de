// Screen helpers on the running engine: the panel slide, the captcha, the
// pie chart's slices.
#include <engine/clock.h>

#include <regex>

#include "../support/app_fixture.h"
#include "lib/drawKit.h"

using nlohmann::json;

// The second call comes before a single frame has passed, so it meets the first slide still
// running. Its callback must be dropped rather than queued: even after 1000 ms, ample time for the
// slide, ignored stays 0.
TEST_F(AppTest, PanelSlideIgnoresACallWhileOneRuns) {
    auto screen = engine::Group::make(nullptr);
    int done = 0, ignored = 0;
    app->panelSlide().moveFilterPanel(screen, [&] { ++done; });
    app->panelSlide().moveFilterPanel(screen, [&] { ++ignored; });
    EXPECT_TRUE(app->panelSlide().isPanelMoving());
    step(1000);
    EXPECT_FALSE(app->panelSlide().isPanelMoving());
    EXPECT_EQ(done, 1);
    EXPECT_EQ(ignored, 0);
    // The screen stops 40 units short of a full content width to the left: at a width of 320 it
    // would rest at x = -280.
    EXPECT_DOUBLE_EQ(screen->x(), -(engine::device().contentWidth - 40));

    // The same call slides the panel home again. It takes no direction, so the helper has to
    // remember which side it is on.
    app->panelSlide().moveFilterPanel(screen, [&] { ++done; });  // and back
    step(1000);
    EXPECT_EQ(done, 2);
    EXPECT_DOUBLE_EQ(screen->x(), 0);
    screen->removeSelf();
}

// createCaptcha makes two requests in turn, the verify call and then the image; createCaptcha2
// asks for the image at once. So sent holds the verify call at 0, the failed download at 1, and
// the two good ones at 2 and 3.
TEST_F(AppTest, CaptchaFollowsItsVerifyCallWithTheSessionCookie) {
    auto group = engine::Group::make(nullptr);
    app->captcha().createCaptcha(group, 100, 50);
    ASSERT_EQ(http->sent.size(), 1u);
    EXPECT_EQ(http->sent[0].url, "http://127.0.0.1:8600/member/captcha/verify/5555");
    http->answer(404, "no such", {{"Set-Cookie", "JSESSIONID=CAP1; Path=/member"}});  // any answer goes on

    ASSERT_EQ(http->sent.size(), 2u);
    const auto& image = http->sent[1];
    EXPECT_EQ(image.url, "http://127.0.0.1:8600/member/captcha.png");
    // Only the name and value go back to the server; the Path attribute is cut off.
    EXPECT_EQ(image.headers.at("Cookie"), "JSESSIONID=CAP1;");
    EXPECT_TRUE(std::regex_search(image.responseFile, std::regex(R"(/C\d{14}\.jpg$)"))) << image.responseFile;

    engine::HttpResponse failed;
    failed.status = 500;
    http->deliver(failed);
    EXPECT_EQ(app->captcha().image(), nullptr);  // a failed download changes nothing

    app->captcha().createCaptcha2(group, 100, 50);
    engine::HttpResponse ok;
    ok.status = 200;
    // The answer has to name the file this very request chose, as each download picks its own.
    ok.responseFile = http->sent[2].responseFile;
    http->deliver(ok);
    ASSERT_NE(app->captcha().image(), nullptr);
    EXPECT_EQ(app->captcha().image()->parent(), group.get());
    EXPECT_DOUBLE_EQ(app->captcha().image()->x(), 100);
    EXPECT_DOUBLE_EQ(app->captcha().image()->y(), 50);

    // Holds on to the old image, so that its removal can still be checked once the helper points
    // to the new one.
    auto first = app->captcha().image();
    app->captcha().createCaptcha2(group, 100, 50);
    ok.responseFile = http->sent[3].responseFile;
    http->deliver(ok);
    EXPECT_TRUE(first->removed());  // at most one captcha on screen
    EXPECT_EQ(group->numChildren(), 1);
    group->removeSelf();
}

TEST_F(AppTest, PieChartDrawsOnlyPositiveSlicesAndWritesItsMask) {
    const std::string mask = engine::files::documentsPath("mask.jpg");
    // A mask left by an earlier run would satisfy the check below without anything being written.
    engine::files::remove(mask);
    auto pie = drawKit::createPieChart({80, {{0, engine::Color::rgb(0, 112, 218)}, {100, engine::Color::rgb(86, 160, 231)}}});
    ASSERT_NE(pie, nullptr);
    EXPECT_EQ(pie->numChildren(), 1);  // the 0 % value is dropped
    EXPECT_EQ(pie->child(0)->kind(), "polygon");
    // The capture has to finish before the mask file is looked for.
    EXPECT_TRUE(engine::waitForCaptures());
    if (engine::device().pixelWidth != 834) {
        EXPECT_TRUE(engine::files::exists(mask));
    }
    pie->removeSelf();
}

TEST(DrawKit, SliceOuterPointsStayWithinAQuarterTurn) {
    // The sweeps lie on and around the quarter-turn steps. 181 needs at least three steps of 90 or
    // less, hence four angles or more, where 180 can do with three.
    for (double sweep : {10.0, 90.0, 180.0, 181.0, 270.0, 359.64}) {
        auto a = drawKit::sliceAngles(-90, -90 + sweep);
        EXPECT_DOUBLE_EQ(a.front(), -90);
        EXPECT_DOUBLE_EQ(a.back(), -90 + sweep);
        for (std::size_t i = 1; i < a.size(); ++i) {
            EXPECT_GE(a[i], a[i - 1]) << sweep;
            // The small allowance absorbs floating-point error in steps of exactly 90.
            EXPECT_LE(a[i] - a[i - 1], 90.0 + 1e-9) << sweep;
        }
    }
    EXPECT_EQ(drawKit::nextPowerOfTwo(160), 256);
    EXPECT_EQ(drawKit::nextPowerOfTwo(128), 128);
    // Values below 1 still give 1, the smallest result, and not a fraction such as 0.5.
    EXPECT_EQ(drawKit::nextPowerOfTwo(0.5), 1);
}
