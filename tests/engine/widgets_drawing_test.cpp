#include "engine_fixture.h"

#include "core/object_impl.h"
#include "widgets/decoded_image.h"

#include <engine/automation/inspect.h>

#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <optional>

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

namespace {

// Steps the runtime until every decode begun has been handed over.
void waitForDecodes(Runtime& rt) {
    for (int i = 0; i < 400 && imagesDecoding() > 0; ++i) rt.processEvents(5);
}

}  // namespace

TEST_F(EngineTest, DecodedPicturesArriveOnTheUiThreadReducedToTheBoxTheyCover) {
    QTemporaryDir dir;
    const std::string wide = dir.filePath("wide.jpg").toStdString();
    QImage source(600, 300, QImage::Format_RGB32);
    source.fill(Qt::red);
    ASSERT_TRUE(source.save(QString::fromStdString(wide)));
    const std::string broken = dir.filePath("broken.jpg").toStdString();
    ASSERT_TRUE(files::write(broken, "<html>not found</html>"));

    struct Case {
        const char* what;
        std::string file;
        double cover;
        bool valid;
        int pixelHeight;  // of the decoded pixels
    };
    const double scale = device().contentScale;
    const Case cases[] = {
        {"reduced: the shorter side covers the box at the device's scale", wide, 72, true,
         int(std::ceil(72 * scale))},
        {"never enlarged", wide, 400, true, 300},
        {"no box keeps the full size", wide, 0, true, 300},
        {"an error page saved as a picture", broken, 72, false, 0},
        {"a missing file", dir.filePath("none.jpg").toStdString(), 72, false, 0},
    };
    for (const auto& c : cases) {
        std::optional<DecodedImage> got;
        decodeImage(c.file, {.coverWidth = c.cover, .coverHeight = c.cover}, [&](const DecodedImage& p) { got = p; });
        EXPECT_FALSE(got) << c.what << ": handed over only through the event queue";
        waitForDecodes(rt());
        ASSERT_TRUE(got) << c.what;
        ASSERT_EQ(got->valid(), c.valid) << c.what;
        if (!c.valid) continue;
        EXPECT_EQ(got->pixels()->image.height(), c.pixelHeight) << c.what;
        // The natural size stays the file's, so scaling by it covers the box.
        EXPECT_DOUBLE_EQ(got->width(), 600) << c.what;
        EXPECT_DOUBLE_EQ(got->height(), 300) << c.what;
        auto image = Image::make(nullptr, *got, {.file = c.file});
        EXPECT_TRUE(image->loaded());
        EXPECT_DOUBLE_EQ(image->width(), 600);
        image->removeSelf();
    }
    EXPECT_EQ(imagesDecoding(), 0);
}

TEST_F(EngineTest, AFileRewrittenUnderTheSameNameDecodesAnew) {
    QTemporaryDir dir;
    const std::string file = dir.filePath("A1.jpg").toStdString();
    for (const int width : {200, 100}) {
        QImage source(width, 100, QImage::Format_RGB32);
        source.fill(Qt::blue);
        ASSERT_TRUE(source.save(QString::fromStdString(file)));
        std::optional<DecodedImage> got;
        decodeImage(file, {}, [&](const DecodedImage& p) { got = p; });
        waitForDecodes(rt());
        ASSERT_TRUE(got && got->valid());
        EXPECT_DOUBLE_EQ(got->width(), width);
    }
}

TEST_F(EngineTest, AFilledPictureIsCutToItsBoxAndMaskedOnTheWorker) {
    QTemporaryDir dir;
    const std::string wide = dir.filePath("wide.jpg").toStdString();
    QImage source(600, 300, QImage::Format_RGB32);
    source.fill(Qt::red);
    source.setPixel(0, 150, qRgb(0, 0, 255));  // the far left is cut away
    ASSERT_TRUE(source.save(QString::fromStdString(wide)));
    const std::string mask = dir.filePath("disc.png").toStdString();
    ASSERT_TRUE(captureDiscMask(mask));
    ASSERT_TRUE(waitForCaptures());

    std::optional<DecodedImage> got;
    decodeImage(wide, {.coverWidth = 72, .coverHeight = 72, .fill = true, .mask = mask},
                [&](const DecodedImage& p) { got = p; });
    waitForDecodes(rt());
    ASSERT_TRUE(got && got->valid());
    EXPECT_DOUBLE_EQ(got->width(), 72);
    EXPECT_DOUBLE_EQ(got->height(), 72);
    const QImage& img = got->pixels()->image;
    const int side = int(std::lround(72 * device().contentScale));
    ASSERT_EQ(img.width(), side);
    ASSERT_EQ(img.height(), side);
    EXPECT_EQ(qAlpha(img.pixel(side / 2, side / 2)), 255) << "the disc's middle shows";
    EXPECT_GT(qRed(img.pixel(side / 2, side / 2)), 200);
    EXPECT_EQ(qAlpha(img.pixel(1, 1)), 0) << "outside the disc nothing shows";
}
