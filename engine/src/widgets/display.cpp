// What the display draws: shapes, images and image sheets, texts and their
// measurement, and captures of objects into files.
#include "core/object_impl.h"
#include "widgets/decoded_image.h"
#include "core/internal.h"

#include <engine/clock.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGraphicsEffect>
#include <QGraphicsScene>
#include <QImage>
#include <QPainterPath>
#include <QTextLayout>
#include <QThreadPool>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace engine {

using namespace detail;

// ---- Shapes ----

namespace {

// The one colour of an image whose pixels are all alike; none otherwise.
std::optional<QColor> uniformColor(const QImage& img) {
    if (img.isNull()) return std::nullopt;
    const QRgb first = img.pixel(0, 0);
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (line[x] != first) return std::nullopt;
    }
    return QColor::fromRgba(first);
}

struct ShapeImpl : ObjectImpl {
    Color fill{};
    Stroke stroke{};
    double radius = 0;  // rounded rect corners
    enum { RectK, CircleK, PolygonK, LineK } shape = RectK;
    QPolygonF poly{};      // polygon vertices shifted into the box, or line points
    QPointF vertexCentre{};
    // The outline's brush, made once per stroke: tinting the brush image on
    // every paint would cost a decode and two passes per frame.
    mutable std::optional<QBrush> brushCache;
    QBrush strokeBrush() const {
        if (!brushCache) brushCache = makeStrokeBrush();
        return *brushCache;
    }
    QBrush makeStrokeBrush() const {
        if (!stroke.image.empty()) {
            QPixmap pm = loadPixmap(stroke.image);
            if (!pm.isNull()) {
                // A brush image paints the outline in its own colours tinted
                // by the stroke colour; a plain white brush gives the colour.
                QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
                QPainter p(&img);
                p.setCompositionMode(QPainter::CompositionMode_Multiply);
                p.fillRect(img.rect(), toQColor(stroke.color));
                p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                p.drawPixmap(0, 0, pm);
                p.end();
                // A brush image of one colour paints as that colour: a solid
                // pen draws the same outline without a texture fetch per pixel.
                if (const auto solid = uniformColor(img)) return QBrush(*solid);
                return QBrush(img);
            }
        }
        return QBrush(toQColor(stroke.color));
    }
    void install() {
        item->painter = [this](QPainter* p) {
            p->setRenderHint(QPainter::Antialiasing);
            QPen pen = stroke.width > 0 ? QPen(strokeBrush(), stroke.width) : QPen(Qt::NoPen);
            if (shape == LineK) {
                QPen lp(toQColor(stroke.color), stroke.width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
                p->setPen(lp);
                p->drawPolyline(poly);
                return;
            }
            p->setPen(pen);
            p->setBrush(fill.a > 0 ? QBrush(toQColor(fill)) : QBrush(Qt::NoBrush));
            QRectF box(0, 0, w, h);
            switch (shape) {
            case RectK:
                if (radius > 0) p->drawRoundedRect(box, radius, radius);
                else p->drawRect(box);
                break;
            case CircleK: p->drawEllipse(box); break;
            case PolygonK: p->drawPolygon(poly); break;
            default: break;
            }
        };
    }
    void setStroke(const Stroke& s) {
        stroke = s;
        brushCache.reset();
        setPaintMargin();
        item->update();
    }
    void setPaintMargin() {
        double m = stroke.width + 2;
        item->geometryChanging();
        item->paintBox = QRectF(-m, -m, w + 2 * m, h + 2 * m);
    }
};

ShapeImpl& shapeOf(const DisplayObject& o) { return static_cast<ShapeImpl&>(o.impl()); }

}  // namespace

std::shared_ptr<Rect> Rect::make(Group* parent, const RectOptions& o) {
    auto impl = std::make_unique<ShapeImpl>();
    impl->fill = o.fill;
    impl->stroke = o.stroke;
    impl->radius = o.cornerRadius;
    impl->install();
    auto* raw = impl.get();
    auto obj = detail::makeObject<Rect>(parent, std::move(impl));
    raw->x = o.x;
    raw->y = o.y;
    raw->setBox(o.width, o.height);
    raw->setPaintMargin();
    return obj;
}
void Rect::setFill(const Color& c) { shapeOf(*this).fill = c; impl_->item->update(); }
void Rect::setStroke(const Stroke& s) { shapeOf(*this).setStroke(s); }
void Rect::setSize(double w, double h) { impl_->setBox(w, h); shapeOf(*this).setPaintMargin(); }

std::shared_ptr<Circle> Circle::make(Group* parent, const CircleOptions& o) {
    auto impl = std::make_unique<ShapeImpl>();
    impl->fill = o.fill;
    impl->stroke = o.stroke;
    impl->shape = ShapeImpl::CircleK;
    impl->install();
    auto* raw = impl.get();
    auto obj = detail::makeObject<Circle>(parent, std::move(impl));
    raw->x = o.x;
    raw->y = o.y;
    raw->setBox(2 * o.radius, 2 * o.radius);
    raw->setPaintMargin();
    return obj;
}
void Circle::setFill(const Color& c) { shapeOf(*this).fill = c; impl_->item->update(); }
void Circle::setStroke(const Stroke& s) { shapeOf(*this).setStroke(s); }

std::shared_ptr<Line> Line::make(Group* parent, const LineOptions& o) {
    auto impl = std::make_unique<ShapeImpl>();
    impl->shape = ShapeImpl::LineK;
    impl->stroke = Stroke{o.width, o.color, {}};
    impl->ax = impl->ay = 0;
    QPolygonF pts;
    for (auto& p : o.points) pts << QPointF(p.x, p.y);
    // A line's box starts at its first point, so its position is that point.
    QPointF first = pts.isEmpty() ? QPointF() : pts.first();
    QRectF br = pts.boundingRect();
    impl->poly = pts.translated(-br.topLeft());
    impl->install();
    auto* raw = impl.get();
    auto obj = detail::makeObject<Line>(parent, std::move(impl));
    raw->x = br.left();
    raw->y = br.top();
    (void)first;
    raw->setBox(br.width(), br.height());
    raw->setPaintMargin();
    return obj;
}
void Line::setColor(const Color& c) { shapeOf(*this).stroke.color = c; impl_->item->update(); }

std::shared_ptr<Polygon> Polygon::make(Group* parent, const PolygonOptions& o) {
    auto impl = std::make_unique<ShapeImpl>();
    impl->shape = ShapeImpl::PolygonK;
    impl->fill = o.fill;
    impl->stroke = o.stroke;
    QPolygonF pts;
    for (auto& p : o.vertices) pts << QPointF(p.x, p.y);
    QRectF br = pts.boundingRect();
    impl->vertexCentre = br.center();
    impl->poly = pts.translated(-br.topLeft());
    impl->install();
    auto* raw = impl.get();
    auto obj = detail::makeObject<Polygon>(parent, std::move(impl));
    raw->x = o.x;
    raw->y = o.y;
    raw->setBox(br.width(), br.height());
    raw->setPaintMargin();
    return obj;
}
void Polygon::setFill(const Color& c) { shapeOf(*this).fill = c; impl_->item->update(); }
void Polygon::setStroke(const Stroke& s) { shapeOf(*this).setStroke(s); }
Point Polygon::vertexCentre() const { auto c = shapeOf(*this).vertexCentre; return {c.x(), c.y()}; }

// ---- Images ----

namespace {
struct ImageImpl : ObjectImpl {
    std::string file{};
    QPixmap pixmap{};
    bool fetched = false;  // pixmap taken from the image cache (a large one may still decode when made)
    QRectF source{};  // frame of a sheet, in pixmap pixels; null: whole pixmap
    // A decoded picture's own pixels (decodeImage), held while the image
    // lives. Its file is never read: the image cache keeps files named in the
    // app's drawings for the run, and a downloaded picture has no place there.
    std::shared_ptr<const detail::DecodedPixels> decoded{};
    std::string imageFile() const override { return file; }
    const QPixmap& pixels() {
        if (!fetched) {
            pixmap = detail::loadPixmap(file);
            fetched = true;
        }
        return pixmap;
    }
    bool hasPixels() { return decoded ? !decoded->image.isNull() : !pixels().isNull(); }
    void install() {
        item->painter = [this](QPainter* p) {
            p->setRenderHint(QPainter::SmoothPixmapTransform);
            if (decoded) {
                p->drawImage(QRectF(0, 0, w, h), decoded->image);
                return;
            }
            const QPixmap& pm = pixels();
            if (pm.isNull()) return;
            p->drawPixmap(QRectF(0, 0, w, h), pm, source.isNull() ? QRectF(pm.rect()) : source);
        };
    }
};
ImageImpl& imageOf(const DisplayObject& o) { return static_cast<ImageImpl&>(o.impl()); }
// The image object of `impl` in `parent`, at (x, y), w x h units.
std::shared_ptr<Image> placedImage(Group* parent, std::unique_ptr<ImageImpl> impl, double x, double y, double w,
                                   double h) {
    auto* raw = impl.get();
    auto obj = detail::makeObject<Image>(parent, std::move(impl));
    raw->x = x;
    raw->y = y;
    raw->setBox(w, h);
    return obj;
}
}  // namespace

std::shared_ptr<Image> Image::make(Group* parent, const ImageOptions& o) {
    auto impl = std::make_unique<ImageImpl>();
    impl->file = o.file;
    double factor = 1;
    // Only the size is needed now: the pixels of a large image come in while
    // the rest of the screen is built, and are waited for when first drawn.
    const auto pixels = detail::imagePixelSize(o.file, &factor);
    impl->install();
    double w = o.width, h = o.height;
    if (w <= 0 || h <= 0) {
        w = pixels ? pixels->width() / factor : 0;
        h = pixels ? pixels->height() / factor : 0;
    }
    return placedImage(parent, std::move(impl), o.x, o.y, w, h);
}

std::shared_ptr<Image> Image::make(Group* parent, const DecodedImage& picture, const ImageOptions& o) {
    auto impl = std::make_unique<ImageImpl>();
    impl->file = o.file;
    impl->decoded = picture.pixels();
    impl->fetched = true;  // no picture (the file was none) shows nothing
    impl->install();
    const bool sized = o.width > 0 && o.height > 0;
    return placedImage(parent, std::move(impl), o.x, o.y, sized ? o.width : picture.width(),
                       sized ? o.height : picture.height());
}

std::shared_ptr<Image> Image::fromSheet(Group* parent, const ImageSheet& sheet, int frame, double width, double height) {
    auto impl = std::make_unique<ImageImpl>();
    impl->file = sheet.file;
    double factor = 1;
    impl->pixmap = detail::loadPixmap(sheet.file, &factor);
    impl->fetched = true;
    impl->install();
    if (!impl->pixmap.isNull() && sheet.frameWidth > 0 && sheet.frameHeight > 0) {
        const int perRow = std::max(1, int(impl->pixmap.width() / factor / sheet.frameWidth));
        const int i = std::max(0, frame - 1);
        impl->source = QRectF((i % perRow) * sheet.frameWidth * factor, (i / perRow) * sheet.frameHeight * factor,
                              sheet.frameWidth * factor, sheet.frameHeight * factor);
    }
    auto* raw = impl.get();
    auto obj = detail::makeObject<Image>(parent, std::move(impl));
    raw->setBox(width > 0 ? width : sheet.frameWidth, height > 0 ? height : sheet.frameHeight);
    return obj;
}

bool Image::loaded() const { return imageOf(*this).hasPixels(); }
std::string Image::file() const { return imageOf(*this).file; }
void Image::setSize(double w, double h) { impl_->setBox(w, h); }

std::optional<Size> imageSize(const std::string& file) {
    double factor = 1;
    const auto pixels = detail::imagePixelSize(file, &factor);
    if (!pixels) return std::nullopt;
    return Size{pixels->width() / factor, pixels->height() / factor};
}

void releaseImage(const std::string& file) { detail::forgetImage(file); }

// ---- Texts ----

namespace {

struct TextLayoutResult {
    std::vector<std::pair<QPointF, QString>> lines{};  // baseline origin, line text (for tests)
    double width = 0, height = 0;
};

// Lays out a text exactly as it is drawn: one line, or wrapped within `wrap`.
struct Laid {
    std::unique_ptr<QTextLayout> layout{};
    double width = 0, height = 0;
};

Laid layText(const QString& text, const QFont& font, double wrap, Align align) {
    Laid out;
    QString t = text;
    t.replace('\n', QChar::LineSeparator);
    out.layout = std::make_unique<QTextLayout>(t, font);
    QTextOption opt;
    opt.setWrapMode(wrap > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    opt.setAlignment(align == Align::Center ? Qt::AlignHCenter : align == Align::Right ? Qt::AlignRight : Qt::AlignLeft);
    out.layout->setTextOption(opt);
    QFontMetricsF fm(font);
    double y = 0, maxW = 0;
    out.layout->beginLayout();
    for (;;) {
        QTextLine line = out.layout->createLine();
        if (!line.isValid()) break;
        if (wrap > 0) line.setLineWidth(wrap);
        else line.setNumColumns(t.size() + 1);
        line.setPosition(QPointF(0, y));
        y += fm.lineSpacing();
        maxW = std::max(maxW, line.naturalTextWidth());
    }
    out.layout->endLayout();
    if (t.isEmpty()) y = fm.lineSpacing();
    out.width = wrap > 0 ? wrap : std::ceil(maxW);
    out.height = y;
    return out;
}

struct TextImpl : ObjectImpl {
    std::string text{};
    Font font{};
    double wrap = 0;
    Align align = Align::Left;
    Color color{};
    Laid laid{};
    std::string textContent() const override { return text; }
    void refresh() override {
        laid = layText(QString::fromStdString(text), toQFont(font), wrap, align);
        setBox(laid.width, laid.height);
    }
    void install() {
        item->painter = [this](QPainter* p) {
            if (!laid.layout) return;
            p->setPen(toQColor(color));
            p->setRenderHint(QPainter::TextAntialiasing);
            if (wrap > 0) {
                laid.layout->draw(p, QPointF(0, 0));
            } else {
                double dx = 0;  // single lines align inside their own box
                laid.layout->draw(p, QPointF(dx, 0));
            }
        };
    }
};
TextImpl& textOf(const DisplayObject& o) { return static_cast<TextImpl&>(o.impl()); }

}  // namespace

std::shared_ptr<Text> Text::make(Group* parent, const TextOptions& o) {
    auto impl = std::make_unique<TextImpl>();
    impl->text = o.text;
    impl->font = o.font;
    impl->wrap = o.width;
    impl->align = o.align;
    impl->color = o.color;
    impl->install();
    auto* raw = impl.get();
    auto obj = detail::makeObject<Text>(parent, std::move(impl));
    raw->x = o.x;
    raw->y = o.y;
    raw->refresh();
    return obj;
}
std::string Text::text() const { return textOf(*this).text; }
void Text::setText(const std::string& t) { textOf(*this).text = t; impl_->refresh(); }
Font Text::font() const { return textOf(*this).font; }
void Text::setFont(const Font& f) { textOf(*this).font = f; impl_->refresh(); }
void Text::setFontSize(double s) { textOf(*this).font.size = s; impl_->refresh(); }
void Text::setColor(const Color& c) { textOf(*this).color = c; impl_->item->update(); }
void Text::setWrapWidth(double w) { textOf(*this).wrap = w; impl_->refresh(); }

Size measureText(const std::string& text, const Font& font, double wrapWidth) {
    Laid l = layText(QString::fromStdString(text), detail::toQFont(font), wrapWidth, Align::Left);
    return {l.width, l.height};
}

// ---- Capture ----

namespace detail {
namespace {
// The last image capture() made for each file, so that setting it as a mask
// right away needs neither the encoded file nor a decode. Kept while its
// write is queued and, once written, while the file is still that one (same
// size and time).
struct Captured {
    QImage image{};
    unsigned sequence = 0;
    bool written = false;
    qint64 size = -1;
    QDateTime modified{};
};
std::mutex capturedMutex;
std::unordered_map<std::string, Captured> capturedFiles;
unsigned captureSequence = 0;
std::atomic<bool> captureWriteFailed{false};

// Encoding an image file takes longer than drawing it; one writer thread
// does it in call order so that a later capture of a file lands last.
QThreadPool& captureWriter() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        // Writes still queued at exit finish before the application object
        // and this file's tables go.
        qAddPostRoutine([] { captureWriter().waitForDone(); });
        std::atexit([] { captureWriter().waitForDone(); });
        return p;
    }();
    return *pool;
}

bool superseded(const std::string& file, unsigned sequence) {
    std::lock_guard lock(capturedMutex);
    auto it = capturedFiles.find(file);
    return it != capturedFiles.end() && it->second.sequence != sequence;
}

void writeCapture(const std::string& file, const QImage& image, unsigned sequence) {
    // A later capture of the same file is queued behind this one and writes
    // it; encoding this image would be thrown away.
    if (superseded(file, sequence)) return;
    const bool ok = image.save(QString::fromStdString(file));
    const QFileInfo info(QString::fromStdString(file));
    std::lock_guard lock(capturedMutex);
    auto it = capturedFiles.find(file);
    const bool latest = it != capturedFiles.end() && it->second.sequence == sequence;
    if (!ok) {
        captureWriteFailed = true;
        qWarning("capture: cannot write %s", file.c_str());
        if (latest) capturedFiles.erase(it);
        return;
    }
    if (!latest) return;
    it->second.written = true;
    it->second.size = info.size();
    it->second.modified = info.lastModified();
}
}  // namespace

QImage capturedImage(const std::string& path) {
    std::lock_guard lock(capturedMutex);
    auto it = capturedFiles.find(path);
    if (it == capturedFiles.end()) return {};
    if (!it->second.written) return it->second.image;
    const QFileInfo info(QString::fromStdString(path));
    if (!info.exists() || info.size() != it->second.size || info.lastModified() != it->second.modified) {
        capturedFiles.erase(it);
        return {};
    }
    return it->second.image;
}
}  // namespace detail

bool waitForCaptures() {
    detail::captureWriter().waitForDone();
    return !detail::captureWriteFailed.exchange(false);
}

bool capture(const ObjectPtr& object, const std::string& file) {
    if (!object || object->removed()) return false;
    if (!QFileInfo(QString::fromStdString(file)).absoluteDir().exists()) return false;
    Bounds b = object->contentBounds();
    const double scale = device().contentScale;
    const int pw = std::max(1, int(std::lround(b.width() * scale)));
    const int ph = std::max(1, int(std::lround(b.height() * scale)));
    // Opaque from the start: drawn on black, the file holds no alpha anyway,
    // and no conversion pass is needed before saving.
    QImage img(pw, ph, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(scale, scale);
    p.translate(-b.xMin, -b.yMin);
    // Draw the object's item tree on its own.
    std::function<void(QGraphicsItem*, const QTransform&)> draw = [&](QGraphicsItem* it, const QTransform& parentT) {
        if (!it->isVisible()) return;
        QTransform t = it->transform() * parentT;
        p.save();
        p.setTransform(t, false);
        p.scale(1, 1);
        p.setOpacity(p.opacity() * it->opacity());
        it->paint(&p, nullptr, nullptr);
        p.restore();
        auto kids = it->childItems();
        std::sort(kids.begin(), kids.end(), [](auto* a, auto* b2) { return a->zValue() < b2->zValue(); });
        for (auto* k : kids) draw(k, t);
    };
    QTransform base = object->impl().item->parentItem() ? object->impl().item->parentItem()->sceneTransform() : QTransform();
    QTransform world;
    world.scale(scale, scale);
    world.translate(-b.xMin, -b.yMin);
    draw(object->impl().item, base * world);
    p.end();
    unsigned sequence;
    {
        std::lock_guard lock(detail::capturedMutex);
        sequence = ++detail::captureSequence;
        detail::capturedFiles[file] = {img, sequence};
    }
    detail::captureWriter().start([file, img = std::move(img), sequence] { detail::writeCapture(file, img, sequence); });
    return true;
}

}  // namespace engine
