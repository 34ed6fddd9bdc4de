#include "engine_fixture.h"

#include "core/object_impl.h"

#include <engine/automation/inspect.h>

#include <QImage>
#include <QTemporaryDir>

using namespace engine;

TEST_F(EngineTest, TextsAreAsBigAsTheirMeasuredLayout) {
    const Font f = Font::regular(16);
    auto one = Text::make(nullptr, {.text = "律师事务所", .font = f});
    Size m = measureText("律师事务所", f);
    EXPECT_DOUBLE_EQ(one->width(), m.width);
    EXPECT_DOUBLE_EQ(one->height(), m.height);
    EXPECT_NEAR(m.width, 5 * 16, 2);  // CJK glyphs are one em wide

    // Wrapping within a width adds lines of the same height.
    auto wrapped = Text::make(nullptr, {.text = "北京市朝阳区人民法院北京市朝阳区人民法院", .font = f, .width = 100});
    EXPECT_DOUBLE_EQ(wrapped->width(), 100);
    EXPECT_NEAR(wrapped->height(), 4 * m.height, 0.5);
    EXPECT_DOUBLE_EQ(wrapped->height(), measureText("北京市朝阳区人民法院北京市朝阳区人民法院", f, 100).height);
}

namespace {

// A white disc of radius 20 on a black square of 64, captured to `file`.
bool captureDiscMask(const std::string& file) {
    auto maskGroup = Group::make(nullptr);
    maskGroup->setPosition(160, 240);
    Rect::make(maskGroup, {.width = 64, .height = 64, .fill = Color::gray(0)});
    Circle::make(maskGroup, {.radius = 20, .fill = Color::gray(1)});
    const bool captured = capture(maskGroup, file);
    maskGroup->removeSelf();
    return captured;
}

}  // namespace

TEST_F(EngineTest, AMaskShowsOnlyItsWhitePartAndCaptureWritesDevicePixels) {
    QTemporaryDir dir;
    // A white disc on black, captured to a file at the device's pixel scale.
    const std::string maskFile = dir.filePath("mask.png").toStdString();
    ASSERT_TRUE(captureDiscMask(maskFile));

    // Set at once, while the file may still be on its way to the disk.
    auto red = Rect::make(nullptr, {.x = 100, .y = 100, .width = 60, .height = 60, .fill = Color::rgb(255, 0, 0)});
    red->setMask(maskFile, 0.5, 0.5);  // mask pixels back to units
    const std::string shot = dir.filePath("shot.png").toStdString();
    ASSERT_TRUE(engine::screenshot(shot));
    QImage img(QString::fromStdString(shot));
    auto isRed = [&](double x, double y) {
        QColor c = img.pixelColor(int(x * 2), int(y * 2));
        return c.red() > 200 && c.green() < 60;
    };
    EXPECT_TRUE(isRed(100, 100));   // centre: inside the disc
    EXPECT_TRUE(isRed(115, 100));   // 15 units out: still inside
    EXPECT_FALSE(isRed(126, 100));  // outside the disc, inside the rectangle
    EXPECT_FALSE(isRed(72, 72));    // the rectangle's corner

    ASSERT_TRUE(waitForCaptures());
    EXPECT_EQ(QImage(QString::fromStdString(maskFile)).size(), QSize(128, 128));
    EXPECT_FALSE(capture(red, dir.filePath("no/such/folder/mask.png").toStdString()));
}

TEST_F(EngineTest, AMaskedDrawingIsComposedAgainOnlyWhenItsSourceOrPlaceChanges) {
    QTemporaryDir dir;
    const std::string maskFile = dir.filePath("mask.png").toStdString();
    ASSERT_TRUE(captureDiscMask(maskFile));

    auto rect = Rect::make(nullptr, {.x = 100, .y = 100, .width = 60, .height = 60, .fill = Color::rgb(255, 0, 0)});
    rect->setMask(maskFile, 0.5, 0.5);
    const std::string shot = dir.filePath("shot.png").toStdString();
    auto colourAt = [&](double x, double y) {
        EXPECT_TRUE(engine::screenshot(shot));
        return QImage(QString::fromStdString(shot)).pixelColor(int(x * 2), int(y * 2));
    };
    EXPECT_EQ(colourAt(100, 100).red(), 255);
    // Painted again unchanged (the screen's own paints, screenshots), it is
    // drawn from what was composed.
    const long first = detail::maskRebuilds(*rect);
    EXPECT_GE(first, 1);
    rect->impl().item->update();
    rt().step(100);
    colourAt(100, 100);
    EXPECT_EQ(detail::maskRebuilds(*rect), first);

    // Moved, it is composed again where it now is; the mask moves with it.
    rect->setPosition(200, 300);
    EXPECT_EQ(colourAt(200, 300).red(), 255);
    EXPECT_NE(colourAt(226, 300).red(), 255);
    EXPECT_NE(colourAt(100, 100).red(), 255);
    const long moved = detail::maskRebuilds(*rect);
    EXPECT_GT(moved, first);

    // A new fill shows at once: the kept drawing is not drawn stale.
    rect->setFill(Color::rgb(0, 0, 255));
    const QColor blue = colourAt(200, 300);
    EXPECT_EQ(blue.blue(), 255);
    EXPECT_EQ(blue.red(), 0);
    EXPECT_GT(detail::maskRebuilds(*rect), moved);
}
