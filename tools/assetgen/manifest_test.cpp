/*
 * Checks the manifest parser on text held in memory, so no file is read. Two tests follow good
 * manifests through to their entries and output files. A parameterized test feeds in one bad line
 * at a time and expects a refusal that names that line.
 */
#include "manifest.h"

#include <gtest/gtest.h>

namespace {

using assetgen::parseManifest;

TEST(Manifest, ReadsEntriesAndDefaultsToAllScales) {
    std::string error;
    const auto m = parseManifest(
        "# comment line\n"
        "\n"
        "icon_back.png  back.svg   30 30          # trailing comment\n"
        "default@2x.png launch.svg 640 960 1\n"
        "tabbar.png     tabbar.svg 180 60 1,2,3\n",
        error);
    ASSERT_TRUE(m) << error;
    ASSERT_EQ(m->entries.size(), 3u);
    EXPECT_EQ(m->entries[0].scales, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(m->entries[1].scales, (std::vector<int>{1}));
    EXPECT_EQ(m->entries[1].width, 640);
    EXPECT_EQ(m->entries[2].line, 5);
}

// Scale 3 of a 180 x 60 entry gives 540 x 180; the entry without a scale list gets all three
// files.
TEST(Manifest, OutputsCarryScaledSizesAndSuffixes) {
    std::string error;
    const auto m = parseManifest("tabbar.png t.svg 180 60\nmask_256.jpg m.svg 256 256 1\n", error);
    ASSERT_TRUE(m) << error;
    const auto outs = assetgen::outputsOf(m->entries[0]);
    ASSERT_EQ(outs.size(), 3u);
    EXPECT_EQ(outs[0].path, "assets/tabbar.png");
    EXPECT_EQ(outs[1].path, "assets/tabbar@2x.png");
    EXPECT_EQ(outs[2].path, "assets/tabbar@3x.png");
    EXPECT_EQ(outs[2].width, 540);
    EXPECT_EQ(outs[2].height, 180);
    EXPECT_TRUE(m->entries[1].jpeg());
    EXPECT_FALSE(m->entries[0].jpeg());
}

// `why` tells the reader what is wrong with `text`; the test does not compare it with the parser's
// error.
struct BadCase {
    const char* text;
    const char* why;
};

class ManifestRejects : public testing::TestWithParam<BadCase> {};

TEST_P(ManifestRejects, WithLineNumber) {
    std::string error;
    EXPECT_FALSE(parseManifest(std::string("ok.png ok.svg 10 10\n") + GetParam().text, error));
    // rfind from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(error.rfind("2: ", 0), 0u) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestRejects,
    testing::Values(BadCase{"a.png a.svg 10\n", "too few fields"},
                    BadCase{"a.gif a.svg 10 10\n", "unknown output type"},
                    BadCase{"../a.png a.svg 10 10\n", "path escapes the folder"},
                    BadCase{"a.png a.png 10 10\n", "source not SVG"},
                    BadCase{"a.png a.svg 0 10\n", "zero size"},
                    BadCase{"a.png a.svg 10 -4\n", "negative size"},
                    BadCase{"a.png a.svg 10 10 2,3\n", "scales without 1"},
                    BadCase{"a.png a.svg 10 10 1,4\n", "unknown scale"},
                    BadCase{"ok.png b.svg 10 10\n", "duplicate output"},
                    BadCase{"ok@2x.png b.svg 20 20 1\n", "collides with a variant"}));

}  // namespace
