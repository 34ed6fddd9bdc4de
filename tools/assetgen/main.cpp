// assetgen: renders the app's SVG artwork to the PNG and JPEG files the
// screens load, at 1x and at the "@2x" / "@3x" resolutions.
//
//   assetgen MANIFEST SRC_DIR OUT_DIR            render what is out of date
//   assetgen --force MANIFEST SRC_DIR OUT_DIR    render everything
//   assetgen --verify MANIFEST OUT_DIR           check every output exists,
//                                                has its pixel size and is
//                                                not blank; exit 1 otherwise
//
// The manifest format is described at the top of assets/manifest.txt.

#include "manifest.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void report(const std::string& text) { std::fprintf(stderr, "assetgen: %s\n", text.c_str()); }

QString qs(const std::string& s) { return QString::fromStdString(s); }

// True when the file at `out` exists, is not older than any of `inputs`
// and already has the expected pixel size.
bool upToDate(const QString& out, const std::vector<QString>& inputs, int w, int h) {
    const QFileInfo o(out);
    if (!o.exists()) return false;
    for (const auto& in : inputs)
        if (QFileInfo(in).lastModified() > o.lastModified()) return false;
    QImageReader reader(out);
    return reader.size() == QSize(w, h);
}

// True when no pixel of the image lets anything through.
bool opaque(const QImage& argb) {
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) != 255) return false;
    }
    return true;
}

// Writes an opaque image as an RGB PNG whose rows carry no filter. Qt's
// writer picks a filter for every row, and undoing those filters is most of
// the time a reader spends on a large picture; this artwork (gradients and
// flat colours) compresses as well without them. A full-screen cover so
// written decodes in about half the time, in a smaller file.
bool writeUnfilteredPng(const QImage& rgb888, const QString& out) {
    std::FILE* file = std::fopen(QFile::encodeName(out).constData(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(rgb888.width()), static_cast<png_uint_32>(rgb888.height()),
                     8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(png, 9);
        png_write_info(png, info);
        for (int y = 0; y < rgb888.height(); ++y) png_write_row(png, rgb888.constScanLine(y));
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && written;
}

bool render(QSvgRenderer& svg, const QString& out, int w, int h, bool jpeg) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(jpeg ? Qt::black : Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                               QPainter::TextAntialiasing);
        svg.render(&painter, QRectF(0, 0, w, h));
    }
    QDir().mkpath(QFileInfo(out).absolutePath());
    if (jpeg) return image.convertToFormat(QImage::Format_RGB32).save(out, "JPEG", 95);
    // An image with no transparent pixel is written without an alpha channel:
    // the same pixels, a smaller file, and the app decodes and draws it
    // without a pass over its alpha (a full-screen cover is read at start).
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    if (opaque(argb)) return writeUnfilteredPng(argb.convertToFormat(QImage::Format_RGB888), out);
    return argb.save(out, "PNG");
}

int renderAll(const assetgen::Manifest& manifest, const QString& manifestPath,
              const QString& srcDir, const QString& outDir, bool force) {
    int failures = 0, rendered = 0;
    for (const auto& entry : manifest.entries) {
        const QString src = QDir(srcDir).filePath(qs(entry.source));
        if (!QFileInfo::exists(src)) {
            report(entry.name + ": source " + entry.source + " not found");
            ++failures;
            continue;
        }
        QSvgRenderer svg;
        bool loaded = false;
        for (const auto& out : assetgen::outputsOf(entry)) {
            const QString path = QDir(outDir).filePath(qs(out.path));
            if (!force && upToDate(path, {src, manifestPath}, out.width, out.height)) continue;
            if (!loaded) {
                if (!svg.load(src) || !svg.isValid()) {
                    report(entry.name + ": cannot parse " + entry.source);
                    ++failures;
                    break;
                }
                const QRectF box = svg.viewBoxF();
                const double want = double(entry.width) / entry.height;
                if (box.height() > 0 && std::abs(box.width() / box.height() - want) > 0.01)
                    report(entry.name + ": warning: view box aspect differs from " +
                           std::to_string(entry.width) + "x" + std::to_string(entry.height));
                loaded = true;
            }
            if (!render(svg, path, out.width, out.height, entry.jpeg())) {
                report(out.path + ": cannot write " + path.toStdString());
                ++failures;
            } else {
                ++rendered;
            }
        }
    }
    std::fprintf(stdout, "assetgen: %d file(s) rendered, %d failure(s)\n", rendered, failures);
    return failures == 0 ? 0 : 1;
}

// An output that is fully transparent (or, for JPEG, one flat colour) means
// the source drew nothing the renderer understood.
bool blank(const QImage& image) {
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = img.pixel(0, 0);
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (img.hasAlphaChannel() ? qAlpha(row[x]) != 0 : row[x] != first) return false;
        }
    }
    return true;
}

int verifyAll(const assetgen::Manifest& manifest, const QString& outDir) {
    int failures = 0, checked = 0;
    for (const auto& entry : manifest.entries) {
        for (const auto& out : assetgen::outputsOf(entry)) {
            ++checked;
            const QString path = QDir(outDir).filePath(qs(out.path));
            QImage image;
            if (!image.load(path)) {
                report(out.path + ": missing or unreadable");
                ++failures;
                continue;
            }
            if (image.size() != QSize(out.width, out.height)) {
                report(out.path + ": is " + std::to_string(image.width()) + "x" +
                       std::to_string(image.height()) + ", expected " +
                       std::to_string(out.width) + "x" + std::to_string(out.height));
                ++failures;
            } else if (blank(image)) {
                report(out.path + ": image is blank");
                ++failures;
            }
        }
    }
    std::fprintf(stdout, "assetgen: %d file(s) checked, %d failure(s)\n", checked, failures);
    return failures == 0 ? 0 : 1;
}

int usage() {
    std::fprintf(stderr,
                 "usage: assetgen [--force] MANIFEST SRC_DIR OUT_DIR\n"
                 "       assetgen --verify MANIFEST OUT_DIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QStringList args = app.arguments().mid(1);
    const bool verify = args.removeAll("--verify") > 0;
    const bool force = args.removeAll("--force") > 0;
    if (args.size() != (verify ? 2 : 3)) return usage();

    const QString manifestPath = args[0];
    std::string error;
    const auto manifest = assetgen::readManifest(manifestPath.toStdString(), error);
    if (!manifest) {
        report(error);
        return 1;
    }
    if (verify) return verifyAll(*manifest, args[1]);
    return renderAll(*manifest, manifestPath, args[1], args[2], force);
}
