// PNG files read with libpng itself: the same pixels as Qt's reader gives,
// in the formats drawn fastest, and nothing but a clean failure for a file
// that is not a whole PNG.
#include "engine_fixture.h"

#include "core/object_impl.h"
#include "core/png_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Gives all 35 pixels different colours, so a swapped channel, row or column shows in a
// comparison. The factors keep the channels within 0 to 255: red ends at 6 * 36 = 216, green at 4
// * 60 = 240. Alpha runs from 40 to 220, never opaque, except for Format_RGB32, which gets 255.
QImage withColours(QImage::Format format) {
    QImage image(7, 5, format);
    image.fill(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(x * 36, y * 60, 200, format == QImage::Format_RGB32 ? 255 : 40 + x * 30));
    return image;
}

}  // namespace

TEST(PngFile, ReadsTheSamePixelsAsQtInTheFormatsDrawnFastest) {
    QTemporaryDir dir;
    QImage indexed(4, 3, QImage::Format_Indexed8);
    indexed.setColorTable({qRgba(0, 0, 0, 0), qRgb(255, 0, 0), qRgb(0, 0, 255)});
    // Uses all three palette entries, the transparent one included: x = 2, y = 1 gives 3 % 3 = 0.
    // Reading must therefore produce an image with alpha, not a plain RGB one.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) indexed.setPixel(x, y, uint((x + y) % 3));
    QImage grey(6, 2, QImage::Format_Grayscale8);
    grey.fill(128);
    // `written` is saved through Qt, and `read` is the format readPng has to return. The 16 bit
    // case leaves the loop before that comparison.
    struct Case {
        const char* name;
        QImage written;
        QImage::Format read;
    };
    const std::vector<Case> cases = {
        {"opaque colour", withColours(QImage::Format_RGB32), QImage::Format_RGB32},
        {"colour with alpha", withColours(QImage::Format_ARGB32), QImage::Format_ARGB32},
        {"16 bits with alpha", withColours(QImage::Format_ARGB32).convertToFormat(QImage::Format_RGBA64),
         QImage::Format_RGBA64},
        {"palette with a transparent entry", indexed, QImage::Format_ARGB32},
        {"grey", grey, QImage::Format_RGB32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.filePath(QString(c.name) + ".png").toStdString();
        ASSERT_TRUE(c.written.save(QString::fromStdString(path), "PNG"));
        const auto header = detail::readPngHeader(path);
        ASSERT_TRUE(header.has_value());
        EXPECT_EQ(header->size, c.written.size());
        // Qt's own reading of the same file is the reference, so the test compares two decoders
        // and not the decoder with the image before saving.
        const QImage byQt(QString::fromStdString(path), "PNG");
        // A depth of 64 means four channels of 16 bits. The header must still read, since it
        // carries the flag by which such a file is recognised.
        if (c.written.depth() == 64) {
            // Sixteen bits a channel: left to Qt's reader, which keeps them.
            EXPECT_TRUE(header->sixteenBits);
            EXPECT_FALSE(detail::readPng(path).has_value()) << "Qt's turn";
            continue;
        }
        EXPECT_FALSE(header->sixteenBits);
        const auto png = detail::readPng(path);
        ASSERT_TRUE(png.has_value());
        const QImage read = *png;
        ASSERT_FALSE(read.isNull());
        EXPECT_EQ(read.format(), c.read);
        // Both sides are brought to one format first, so that only pixel values can differ; the
        // format itself was checked just above.
        EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32), byQt.convertToFormat(QImage::Format_ARGB32));
    }
}

TEST(PngFile, AFileThatIsNotAWholePngFailsCleanly) {
    QTemporaryDir dir;
    const std::string whole = dir.filePath("whole.png").toStdString();
    // Scaled up so that the pixel data far outweighs the header; half of the file then still holds
    // the complete header.
    ASSERT_TRUE(withColours(QImage::Format_RGB32).scaled(300, 300).save(QString::fromStdString(whole), "PNG"));
    QFile in(QString::fromStdString(whole));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    // Returns the path of a new file with the given content. The QFile is closed when the lambda
    // returns, so the bytes are on file before a reader opens it.
    auto write = [&](const char* name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        QFile out(path);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a lambda
        // returning a string can't do.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return path.toStdString();
    };
    // Cut in its pixels: the header reads, the pixels do not.
    const std::string cut = write("cut.png", bytes.left(bytes.size() / 2));
    EXPECT_TRUE(detail::readPngHeader(cut).has_value());
    // Two kinds of failure are kept apart. No value means the file isn't one for readPng and
    // another reader may try; a value holding a null image means it was taken as a PNG but its
    // pixels could not be decoded.
    ASSERT_TRUE(detail::readPng(cut).has_value()) << "a PNG, libpng's";
    EXPECT_TRUE(detail::readPng(cut)->isNull());
    // None of these gets as far as a header: no bytes at all, the 8 signature bytes with nothing
    // after them, and text without a signature.
    for (const auto& [name, content] : std::vector<std::pair<const char*, QByteArray>>{
             {"empty.png", QByteArray()},
             {"signature.png", bytes.left(8)},
             {"text.png", QByteArray("not a picture")},
         }) {
        SCOPED_TRACE(name);
        const std::string path = write(name, content);
        EXPECT_FALSE(detail::readPngHeader(path).has_value());
        EXPECT_FALSE(detail::readPng(path).has_value());
    }
    // A path with no file behind it gives the same empty result as a file of the wrong kind.
    EXPECT_FALSE(detail::readPngHeader(dir.filePath("missing.png").toStdString()).has_value());
}

TEST_F(EngineTest, PicturesLibpngLeavesToQtStillShow) {
    QTemporaryDir dir;
    const QString photo = dir.filePath("photo.png");  // named PNG, written as JPEG
    ASSERT_TRUE(withColours(QImage::Format_RGB32).scaled(40, 40).save(photo, "JPEG"));
    // The content decides, not the extension: a JPEG named .png has no PNG header to read.
    EXPECT_FALSE(detail::readPngHeader(photo.toStdString()).has_value());
    const QString deep = dir.filePath("deep.png");  // 16 bits a channel
    ASSERT_TRUE(withColours(QImage::Format_ARGB32).convertToFormat(QImage::Format_RGBA64).save(deep, "PNG"));
    for (const QString& path : {photo, deep}) {
        SCOPED_TRACE(path.toStdString());
        // Image::make has to load both files although readPng yields no picture for them, so its
        // path must include the fallback to Qt.
        EXPECT_TRUE(Image::make(nullptr, {.file = path.toStdString(), .x = 100, .y = 100})->loaded());
    }
}
