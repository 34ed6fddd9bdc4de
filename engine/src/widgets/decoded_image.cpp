// Pictures decoded off the UI thread: a worker reads the file, decoding it
// straight to the reduced size (JPEG decoders scale while they decode), and
// the result is handed to the UI thread through its event queue, so a frame
// never waits for a decode.
#include "widgets/decoded_image.h"

#include <engine/platform.h>

#include <QCoreApplication>
#include <QImageReader>
#include <QMetaObject>
#include <QThreadPool>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "core/internal.h"

namespace engine {

namespace {

std::atomic<int> decoding{0};

QThreadPool& decoders() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        // Decodes still running at exit end before the application object goes.
        qAddPostRoutine([] { decoders().waitForDone(); });
        std::atexit([] { decoders().waitForDone(); });
        return p;
    }();
    return *pool;
}

// Runs on a worker thread.
std::shared_ptr<const detail::DecodedPixels> decode(const std::string& file, double coverPixelsW, double coverPixelsH) {
    QImageReader reader(QString::fromStdString(file));
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    if (natural.isValid() && natural.width() > 0 && natural.height() > 0 && coverPixelsW > 0 && coverPixelsH > 0) {
        const double s = std::max(coverPixelsW / natural.width(), coverPixelsH / natural.height());
        if (s < 1)
            reader.setScaledSize(QSize(std::max(1, int(std::ceil(natural.width() * s))),
                                       std::max(1, int(std::ceil(natural.height() * s)))));
    }
    QImage image = reader.read();
    if (image.isNull()) return nullptr;
    // Converted here, so that making the pixmap on the UI thread is a copy.
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    auto out = std::make_shared<detail::DecodedPixels>();
    out->image = std::move(image);
    // A plain file has one pixel per unit; the natural size is the file's.
    out->width = natural.isValid() ? natural.width() : out->image.width();
    out->height = natural.isValid() ? natural.height() : out->image.height();
    return out;
}

}  // namespace

double DecodedImage::width() const { return pixels_ ? pixels_->width : 0; }
double DecodedImage::height() const { return pixels_ ? pixels_->height : 0; }

void decodeImage(const std::string& file, const DecodeOptions& options, std::function<void(const DecodedImage&)> done) {
    auto [path, factor] = detail::resolveImage(file, 1);
    (void)factor;
    const double scale = device().contentScale;
    const double w = options.coverWidth * scale, h = options.coverHeight * scale;
    ++decoding;
    QObject* receiver = QCoreApplication::instance();
    decoders().start([path = path, w, h, receiver, done = std::move(done)]() mutable {
        auto pixels = decode(path, w, h);
        QMetaObject::invokeMethod(
            receiver,
            [pixels = std::move(pixels), done = std::move(done)] {
                --decoding;
                if (done) done(DecodedImage(pixels));
            },
            Qt::QueuedConnection);
    });
}

int imagesDecoding() { return decoding.load(); }

}  // namespace engine
