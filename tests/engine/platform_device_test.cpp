#include "core/internal.h"

#include <engine/platform.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

struct ProfileCase {
    const char* name;
    const char* platform;
    const char* version;
    const char* model;
    int pixelWidth, pixelHeight;  // also the launch image the app picks by
    double contentWidth, contentHeight, scale, statusBar;
};

// Content size by adaptive scaling: the 320 x 480 area fits the screen whole
// (scale = min(W/320, H/480)) and the content grows along the longer side.
const ProfileCase kProfiles[] = {
    {"iphone4s-ios8", "iPhone OS", "8.4", "iPhone", 640, 960, 320, 480, 2, 20},
    {"iphone6", "iPhone OS", "10.3.1", "iPhone", 750, 1334, 320, 569.173, 2.34375, 20},
    {"iphone6plus", "iPhone OS", "10.3.1", "iPhone", 1242, 2208, 320, 568.889, 3.88125, 20},
    {"ipad", "iPhone OS", "10.3.1", "iPad", 1536, 2048, 360, 480, 4.26667, 20},
    {"android", "Android", "7.1", "Nexus 5X", 1080, 1920, 320, 568.889, 3.375, 25},
};

TEST(DeviceProfiles, TableOfFacts) {
    std::vector<std::string> names;
    for (const auto& c : kProfiles) {
        SCOPED_TRACE(c.name);
        names.emplace_back(c.name);
        const auto d = engine::deviceProfile(c.name);
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->profile, c.name);
        EXPECT_EQ(d->platformName, c.platform);
        EXPECT_EQ(d->platformVersion, c.version);
        EXPECT_EQ(d->model, c.model);
        EXPECT_EQ(d->pixelWidth, c.pixelWidth);
        EXPECT_EQ(d->pixelHeight, c.pixelHeight);
        EXPECT_NEAR(d->contentWidth, c.contentWidth, 1e-3);
        EXPECT_NEAR(d->contentHeight, c.contentHeight, 1e-3);
        EXPECT_NEAR(d->contentScale, c.scale, 1e-5);
        EXPECT_EQ(d->statusBarHeight, c.statusBar);
        // Content units times the scale give back the screen's pixels.
        EXPECT_NEAR(d->contentWidth * d->contentScale, d->pixelWidth, 1e-6);
        EXPECT_NEAR(d->contentHeight * d->contentScale, d->pixelHeight, 1e-6);
    }
    auto listed = engine::deviceProfiles();
    std::sort(listed.begin(), listed.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(listed, names);
}

TEST(DeviceProfiles, UnknownNames) {
    EXPECT_FALSE(engine::deviceProfile("iphone7").has_value());
    EXPECT_FALSE(engine::deviceProfile("").has_value());
    EXPECT_FALSE(engine::deviceProfile("IPHONE6").has_value());
}

TEST(Device, InitChoosesProfileAndUnknownKeepsIphone6) {
    engine::detail::initDevice("android");
    EXPECT_EQ(engine::device().profile, "android");
    EXPECT_EQ(engine::device().platformName, "Android");
    engine::setStatusBarHidden(true);
    EXPECT_TRUE(engine::statusBarHidden());
    EXPECT_EQ(engine::device().statusBarHeight, 25);  // a device fact; the app zeroes its own copy

    engine::detail::initDevice("no-such-phone");
    EXPECT_EQ(engine::device().profile, "iphone6");
    EXPECT_EQ(engine::device().pixelWidth, 750);
    EXPECT_FALSE(engine::statusBarHidden());  // a fresh start shows the bar
}

}  // namespace

TEST(ContentMetrics, TheNominalAreaTheAppGivesDecidesScaleAndSize) {
    // The same phone with a wider nominal area: fewer pixels a unit, more units.
    const auto wide = engine::deviceProfile("iphone6", {.width = 375, .height = 667, .imageSuffixes = {}});
    ASSERT_TRUE(wide);
    EXPECT_DOUBLE_EQ(wide->contentScale, 2);
    EXPECT_DOUBLE_EQ(wide->contentWidth, 375);
    EXPECT_NEAR(wide->contentHeight, 667, 1e-9);
    const auto nominal = engine::deviceProfile("iphone6", {});
    EXPECT_NEAR(nominal->contentScale, 750 / 320.0, 1e-9);
}

TEST(AppIdentityTest, EmptyNamesFallBackOnTheAppName) {
    engine::detail::setAppIdentity({.name = "some-app", .credentialService = "vault", .accessibleName = {},
                                    .windowTitle = {}, .tempPrefix = {}});
    EXPECT_EQ(engine::appIdentity().credentialService, "vault");
    EXPECT_EQ(engine::appIdentity().accessibleName, "some-app");
    EXPECT_EQ(engine::appIdentity().tempPrefix, "some-app");
    engine::detail::setAppIdentity({});
    EXPECT_EQ(engine::appIdentity().name, "engine-app");  // the engine's own neutral default
    EXPECT_EQ(engine::appIdentity().windowTitle, "engine-app");
}
