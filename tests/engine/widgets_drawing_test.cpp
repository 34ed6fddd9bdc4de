/*
 * Checks drawing through its results: measured sizes, pixels read back from screenshots, and
 * counters of mask rebuilds and decoded pictures still held. The mask tests first capture a white
 * disc to a PNG, set that file as a mask, then compare colours inside and outside the disc. The
 * decode tests start a decode with a callback, pump the runtime until nothing is decoding, and
 * only then look at the result. Points are given in units and multiplied by two to find the pixel
 * in a screenshot. Where a mask file is read directly or handed to a decode, waitForCaptures comes
 * first, because a capture may still be on its way to the disk.
 */
#include "engine_fixture.h"

#include "core/object_impl.h"
#include "widgets/decoded_image.h"

#include <engine/automation/inspect.h>

#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <optional>

#include <cmath>
#include <functional>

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
    // Each glyph is 16 units wide, so six fit in 100 units (96) and the 20 glyphs take four lines:
    // 6, 6, 6 and 2.
    EXPECT_NEAR(wrapped->height(), 4 * m.height, 0.5);
    // Measuring with the same width limit must agree exactly with the object, not just within the
    // half unit allowed above.
    EXPECT_DOUBLE_EQ(wrapped->height(), measureText("北京市朝阳区人民法院北京市朝阳区人民法院", f, 100).height);
}

namespace {

// A white disc of radius 20 on a black square of 64, captured to `file`.
bool captureDiscMask(const std::string& file) {
    // The group exists only for the capture. It is placed on the stage, drawn to the file and
    // taken off again, so the disc does not show in later screenshots.
    auto maskGroup = Group::make(nullptr);
    maskGroup->setPosition(160, 240);
    Rect::make(maskGroup, {.width = 64, .height = 64, .fill = Color::gray(0)});
    Circle::make(maskGroup, {.radius = 20, .fill = Color::gray(1)});
    // The result is kept in a variable so that the group is removed whether or not the capture
    // succeeded.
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
    // The captured square is 128 pixels wide, so a scale of 0.5 makes the mask 64 units wide with
    // a disc of radius 20. That is a little larger than the 60-unit rectangle, so the disc alone
    // decides what shows.
    red->setMask(maskFile, 0.5, 0.5);  // mask pixels back to units
    const std::string shot = dir.filePath("shot.png").toStdString();
    ASSERT_TRUE(engine::screenshot(shot));
    QImage img(QString::fromStdString(shot));
    auto isRed = [&](double x, double y) {
        // Two pixels a unit: the point (115, 100) is read at pixel (230, 200).
        QColor c = img.pixelColor(int(x * 2), int(y * 2));
        return c.red() > 200 && c.green() < 60;
    };
    EXPECT_TRUE(isRed(100, 100));   // centre: inside the disc
    EXPECT_TRUE(isRed(115, 100));   // 15 units out: still inside
    EXPECT_FALSE(isRed(126, 100));  // outside the disc, inside the rectangle
    EXPECT_FALSE(isRed(72, 72));    // the rectangle's corner

    // Reading the mask file directly needs the finished file, so the captures are waited for
    // before its size is checked: 64 units at two pixels each give 128.
    ASSERT_TRUE(waitForCaptures());
    EXPECT_EQ(QImage(QString::fromStdString(maskFile)).size(), QSize(128, 128));
    // A target folder that does not exist makes the capture itself answer false, without any
    // waiting.
    EXPECT_FALSE(capture(red, dir.filePath("no/such/folder/mask.png").toStdString()));
}

TEST_F(EngineTest, AMaskedDrawingIsMadeAnewOnlyWhenWhatItHoldsChangesOrItMovesByPartOfAPixel) {
    QTemporaryDir dir;
    const std::string maskFile = dir.filePath("mask.png").toStdString();
    ASSERT_TRUE(captureDiscMask(maskFile));
    const std::string shot = dir.filePath("shot.png").toStdString();
    auto colourAt = [&](double x, double y) {
        // Taking the screenshot is also what draws the scene again, so a mask rebuild caused by a
        // change is counted by the time the colour is returned.
        EXPECT_TRUE(engine::screenshot(shot));
        return QImage(QString::fromStdString(shot)).pixelColor(int(x * 2), int(y * 2));
    };
    const Color red = Color::rgb(255, 0, 0);

    // A masked group, as a ring chart is: its content a square under a disc
    // of radius 20 around the group's origin (two pixels a unit).
    struct Case {
        const char* what;
        std::function<void(Group& g, Rect& square, Rect& other)> change;
        // True when the change must raise the rebuild count, false when the kept drawing has to be
        // used again.
        bool anew;
        double x, y;        // a point to look at afterwards
        bool shows;         // whether the square's colour shows there
        Color colour = Color::rgb(255, 0, 0);
    };
    // At two pixels a unit, y = 300.5 falls on pixel 601, a whole-pixel move that keeps the
    // drawing, while x = 100.25 falls on 200.5 and forces a new one. The point 226 is 26 units
    // from the centre at 200: inside the square, outside the disc. With the square moved 30 to the
    // right its left edge is at 100, so 95 is bare although the disc covers it.
    const std::vector<Case> cases = {
        {"painted again unchanged (another object moves over the screen)",
         [](Group&, Rect&, Rect& o) { o.setPosition(300, 400); }, false, 100, 100, true},
        {"moved by whole pixels: the mask moves with it",
         [](Group& g, Rect&, Rect&) { g.setPosition(200, 300.5); }, false, 200, 300.5, true},
        {"outside the disc after a whole-pixel move", [](Group& g, Rect&, Rect&) { g.setPosition(200, 300.5); },
         false, 226, 300.5, false},
        {"moved by part of a pixel", [](Group& g, Rect&, Rect&) { g.setPosition(100.25, 100); }, true, 100, 100, true},
        {"a new fill shows at once", [](Group&, Rect& s, Rect&) { s.setFill(Color::rgb(0, 0, 255)); }, true, 100, 100,
         true, Color::rgb(0, 0, 255)},
        {"its content moved inside it", [](Group&, Rect& s, Rect&) { s.setPosition(30, 0); }, true, 95, 100, false},
        {"its content hidden", [](Group&, Rect& s, Rect&) { s.setVisible(false); }, true, 100, 100, false},
        {"its content taken out", [](Group&, Rect& s, Rect&) { s.removeSelf(); }, true, 100, 100, false},
        {"content added", [](Group& g, Rect&, Rect&) {
             // Added last, so it lies above the red square and the centre turns green.
             Rect::make(&g, {.x = 0, .y = 0, .width = 10, .height = 10, .fill = Color::rgb(0, 255, 0)});
         }, true, 100, 100, true, Color::rgb(0, 255, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rt().reset();
        auto group = Group::make(nullptr);
        group->setPosition(100, 100);
        auto square = Rect::make(group, {.x = 0, .y = 0, .width = 60, .height = 60, .fill = red});
        // Lies outside the disc, about 35 units from the centre, so it is not seen. It keeps the
        // group from being empty in the cases that hide or remove the square.
        Rect::make(group, {.x = 25, .y = 25, .width = 4, .height = 4, .fill = Color::gray(0.5)});  // stays
        auto other = Rect::make(nullptr, {.x = 300, .y = 40, .width = 10, .height = 10, .fill = Color::gray(0.5)});
        group->setMask(maskFile, 0.5, 0.5);
        rt().step(20);
        // The red must show before the change; otherwise the cases that expect it to be gone would
        // pass without proving anything.
        ASSERT_EQ(colourAt(100, 100).red(), 255);
        // Taken after the first screenshot, so the drawing made for that one is not counted as
        // caused by the change.
        const long before = detail::maskRebuilds(*group);
        ASSERT_GE(before, 1);
        c.change(*group, *square, *other);
        rt().step(20);
        const QColor seen = colourAt(c.x, c.y);
        const QColor want = QColor::fromRgbF(c.colour.r, c.colour.g, c.colour.b);
        // Compares two truths: the wanted colour must be there when `shows` is true, and any other
        // colour will do when it is false.
        EXPECT_EQ(seen == want, c.shows) << seen.name().toStdString();
        EXPECT_EQ(detail::maskRebuilds(*group) > before, c.anew);
    }
}

TEST_F(EngineTest, AMaskedDrawingKeptWhileOffScreenShowsWholeWhenItMovesIntoView) {
    QTemporaryDir dir;
    const std::string maskFile = dir.filePath("mask.png").toStdString();
    ASSERT_TRUE(captureDiscMask(maskFile));
    const std::string shot = dir.filePath("shot.png").toStdString();
    auto group = Group::make(nullptr);
    group->setPosition(-10, 100);  // the disc's left half off the screen
    Rect::make(group, {.width = 60, .height = 60, .fill = Color::rgb(255, 0, 0)});
    group->setMask(maskFile, 0.5, 0.5);
    rt().step(20);
    ASSERT_TRUE(engine::screenshot(shot));
    // The count is taken while part of the disc is off screen. It must stay the same after the
    // move, which means the hidden part was already in the kept drawing.
    const long kept = detail::maskRebuilds(*group);
    // A move of 110 units, or 220 pixels, is whole, so the kept drawing may be used again.
    group->setPosition(100, 100);
    rt().step(20);
    ASSERT_TRUE(engine::screenshot(shot));
    const QImage img(QString::fromStdString(shot));
    // This point is 15 units left of the centre, which was at x = -25 before the move.
    EXPECT_EQ(img.pixelColor(85 * 2, 100 * 2).red(), 255);  // was off the screen
    EXPECT_EQ(img.pixelColor(110 * 2, 100 * 2).red(), 255);
    EXPECT_EQ(detail::maskRebuilds(*group), kept);
}

// Kept drawings hold only across whole-pixel moves (two pixels a unit here):
// a sliding group and scrolled content move so on their way; each ends
// where it was sent, and the scroll offset read back is the one asked for.
TEST_F(EngineTest, SlidingGroupsAndScrolledContentMoveByWholePixels) {
    auto onPixels = [](double units) { return std::abs(units * 2 - std::round(units * 2)) < 1e-9; };
    auto panel = Group::make(nullptr);
    tween(panel, {.x = 100.3, .time = 300, .easing = Easing::OutQuad});
    // Eight steps of 33.3 ms reach about 267 ms of the 300, so each position checked is one on the
    // way, not the end.
    for (int i = 0; i < 8; ++i) {
        rt().step(1000.0 / 30);
        EXPECT_TRUE(onPixels(panel->x())) << panel->x();
    }
    rt().step(300);
    // The end is not rounded: 100.3 units are 200.6 pixels, and the panel still has to stop
    // exactly there.
    EXPECT_DOUBLE_EQ(panel->x(), 100.3);

    auto sv = ScrollView::make(nullptr, {.left = 0, .top = 0, .width = 320, .height = 300});
    Rect::make(&sv->content(), {.x = 160, .y = 500, .width = 320, .height = 1000});
    // The content's place before scrolling, so the checks below measure only the shift that
    // scrolling causes.
    const double top = sv->content().localToContent(0, 0).y;
    for (double y : {-10.3, -33.77, -250.1}) {
        sv->scrollTo(0, y);
        // The offset read back keeps its fraction while the drawn content is rounded: -10.3 units
        // are -20.6 pixels, which no whole-pixel position can match.
        EXPECT_DOUBLE_EQ(sv->contentOffset().y, y);
        EXPECT_TRUE(onPixels(sv->content().localToContent(0, 0).y - top)) << y;
    }
}

namespace {

// Steps the runtime until every decode begun has been handed over.
void waitForDecodes(Runtime& rt) {
    // Gives up after 400 rounds so that a stuck decode cannot hang the run; callers must still
    // check that their result arrived.
    for (int i = 0; i < 400 && imagesDecoding() > 0; ++i) rt.processEvents(5);
}

// Writes a picture of one colour to `file`.
bool savePicture(const std::string& file, int width, int height, Qt::GlobalColor colour) {
    QImage source(width, height, QImage::Format_RGB32);
    source.fill(colour);
    return source.save(QString::fromStdString(file));
}

}  // namespace

TEST_F(EngineTest, DecodedPicturesArriveOnTheUiThreadReducedToTheBoxTheyCover) {
    QTemporaryDir dir;
    const std::string wide = dir.filePath("wide.jpg").toStdString();
    ASSERT_TRUE(savePicture(wide, 600, 300, Qt::red));
    const std::string broken = dir.filePath("broken.jpg").toStdString();
    ASSERT_TRUE(files::write(broken, "<html>not found</html>"));

    struct Case {
        const char* what;
        std::string file;
        double cover;
        bool valid;
        int pixelHeight;  // of the decoded pixels
    };
    // The expected heights follow the device's scale: at a scale of 2, a box of 72 needs 144
    // pixels on the picture's shorter side, its height.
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
        // The callback writes to a local of this round of the loop, so the decode has to be waited
        // for before the round ends.
        decodeImage(c.file, {.coverWidth = c.cover, .coverHeight = c.cover}, [&](const DecodedImage& p) { got = p; });
        EXPECT_FALSE(got) << c.what << ": handed over only through the event queue";
        waitForDecodes(rt());
        // A file that cannot be decoded still calls back, with a picture that is not valid, so a
        // caller is not left waiting.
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
    // The two widths differ so that a result remembered by file name would show: the second decode
    // would still report 200.
    for (const int width : {200, 100}) {
        ASSERT_TRUE(savePicture(file, width, 100, Qt::blue));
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
    // Filling cuts the picture to the box: 600 by 300 reduced to a height of 72 is 144 wide, of
    // which 72 remain. Unlike a picture that only covers its box, its size then reads as the
    // box's, 72 by 72, and not the file's.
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
    // A threshold instead of exact red, since saving as JPEG may shift the colour slightly.
    EXPECT_GT(qRed(img.pixel(side / 2, side / 2)), 200);
    EXPECT_EQ(qAlpha(img.pixel(1, 1)), 0) << "outside the disc nothing shows";
}

TEST_F(EngineTest, ADecodedPictureIsDrawnFromItsOwnPixelsAndHeldOnlyWhileShown) {
    QTemporaryDir dir;
    const std::string file = dir.filePath("A7.jpg").toStdString();
    ASSERT_TRUE(savePicture(file, 600, 300, Qt::red));
    const std::string mask = dir.filePath("disc.png").toStdString();
    ASSERT_TRUE(captureDiscMask(mask));
    ASSERT_TRUE(waitForCaptures());
    // The checks below compare against this count, so pictures already held from elsewhere do not
    // disturb them.
    const int before = decodedPictures();

    std::optional<DecodedImage> got;
    decodeImage(file, {.coverWidth = 72, .coverHeight = 72, .fill = true, .mask = mask},
                [&](const DecodedImage& p) { got = p; });
    waitForDecodes(rt());
    ASSERT_TRUE(got && got->valid());
    // Made before the image, so it lies beneath it and its green shows wherever the mask leaves
    // the picture transparent.
    auto under = Rect::make(nullptr, {.x = 100, .y = 100, .width = 100, .height = 100, .fill = Color::rgb(0, 255, 0)});
    auto image = Image::make(nullptr, *got, {.file = file, .x = 100, .y = 100, .width = 72, .height = 72});
    // Drops the test's own hold on the pixels, so the count that follows shows what the image
    // alone keeps.
    got.reset();
    EXPECT_EQ(decodedPictures(), before + 1) << "the image holds its decoded pixels";

    // The file is never read again: neither the unmasked picture nor a new
    // one under the same name shows.
    ASSERT_TRUE(savePicture(file, 600, 300, Qt::blue));
    const std::string shot = dir.filePath("shot.png").toStdString();
    ASSERT_TRUE(engine::screenshot(shot));
    const QImage img(QString::fromStdString(shot));
    auto colourAt = [&](double x, double y) { return img.pixelColor(int(x * 2), int(y * 2)); };
    EXPECT_GT(colourAt(100, 100).red(), 200) << "the middle shows the decoded picture";
    EXPECT_LT(colourAt(100, 100).blue(), 60);
    // The image's box runs from 64 to 136 both ways, so (68, 68) is just inside its corner and
    // well outside the disc.
    EXPECT_GT(colourAt(68, 68).green(), 200) << "the box's corner is masked away: what lies under shows";
    EXPECT_LT(colourAt(68, 68).red(), 60);
    EXPECT_TRUE(image->loaded());

    image->removeSelf();
    // Leaving the stage is not enough while this pointer keeps the object; the pixels are counted
    // as given back once both are gone.
    image.reset();
    EXPECT_EQ(decodedPictures(), before) << "an image taken off gives its pixels back";
}
