// Pictures decoded off the UI thread: a worker reads the file, decoding it
// straight to the reduced size (JPEG decoders scale while they decode), and
// the result is handed to the UI thread through its event queue, so a frame
// never waits for a decode.
#include "widgets/decoded_image.h"

#include <engine/platform.h>

#include <QCoreApplication>
#include <QImageReader>
#include <QMetaObject>
#include <QPainter>
#include <QThreadPool>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "core/internal.h"

namespace engine {

namespace {

std::atomic<int> decoding{0};
std::atomic<int> alive{0};  // DecodedPixels in existence, on any thread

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

struct Job {
    std::string path;
    double coverW = 0, coverH = 0;  // device pixels
    double pixelsPerUnit = 1;
    bool fill = false;
    std::string maskPath;
    double maskW = 0, maskH = 0;  // device pixels
};

// The picture scaled to cover the box, centred and cut to it, with the
// mask's coverage composed in.
QImage filled(const QImage& picture, const Job& job) {
    const int w = std::max(1, int(std::lround(job.coverW))), h = std::max(1, int(std::lround(job.coverH)));
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double s = std::max(job.coverW / picture.width(), job.coverH / picture.height());
    const QSizeF drawn(picture.width() * s, picture.height() * s);
    p.drawImage(QRectF(QPointF((w - drawn.width()) / 2, (h - drawn.height()) / 2), drawn), picture);
    if (!job.maskPath.empty()) {
        const QImage mask(QString::fromStdString(job.maskPath));
        if (!mask.isNull()) {
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.drawImage(QRectF((w - job.maskW) / 2, (h - job.maskH) / 2, job.maskW, job.maskH),
                        detail::maskCoverage(mask));
        }
    }
    return out;
}

// Runs on a worker thread.
std::shared_ptr<const detail::DecodedPixels> decode(const Job& job) {
    QImageReader reader(QString::fromStdString(job.path));
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    if (natural.isValid() && natural.width() > 0 && natural.height() > 0 && job.coverW > 0 && job.coverH > 0) {
        const double s = std::max(job.coverW / natural.width(), job.coverH / natural.height());
        if (s < 1)
            reader.setScaledSize(QSize(std::max(1, int(std::ceil(natural.width() * s))),
                                       std::max(1, int(std::ceil(natural.height() * s)))));
    }
    QImage image = reader.read();
    if (image.isNull()) return nullptr;
    auto out = std::make_shared<detail::DecodedPixels>();
    if (job.fill && job.coverW > 0 && job.coverH > 0) {
        out->image = filled(image, job);
        out->width = job.coverW / job.pixelsPerUnit;
        out->height = job.coverH / job.pixelsPerUnit;
        return out;
    }
    // Converted here, so that making the pixmap on the UI thread is a copy.
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    out->image = std::move(image);
    // A plain file has one pixel per unit; the natural size is the file's.
    out->width = natural.isValid() ? natural.width() : out->image.width();
    out->height = natural.isValid() ? natural.height() : out->image.height();
    return out;
}

}  // namespace

detail::DecodedPixels::DecodedPixels() { ++alive; }
detail::DecodedPixels::~DecodedPixels() { --alive; }

double DecodedImage::width() const { return pixels_ ? pixels_->width : 0; }
double DecodedImage::height() const { return pixels_ ? pixels_->height : 0; }

void decodeImage(const std::string& file, const DecodeOptions& options, std::function<void(const DecodedImage&)> done) {
    const double scale = device().contentScale;
    Job job;
    job.path = detail::resolveImage(file, 1).first;
    job.coverW = options.coverWidth * scale;
    job.coverH = options.coverHeight * scale;
    job.pixelsPerUnit = scale;
    job.fill = options.fill;
    if (!options.mask.empty()) {
        // The mask's variant for the device, resolved here (the resolver is
        // the UI thread's); its coverage is made on the worker.
        job.maskPath = detail::resolveImage(options.mask, scale).first;
        job.maskW = job.coverW * options.maskScaleX;
        job.maskH = job.coverH * options.maskScaleY;
    }
    ++decoding;
    QObject* receiver = QCoreApplication::instance();
    decoders().start([job = std::move(job), receiver, done = std::move(done)]() mutable {
        auto pixels = decode(job);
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

int decodedPictures() { return alive.load(); }

}  // namespace engine
