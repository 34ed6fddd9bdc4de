// Looking at the screen from outside: screenshots and the display-tree dump
// used by flows and screen tests.
#include "core/object_impl.h"
#include "core/runtime_impl.h"

#include <engine/automation/inspect.h>
#include <engine/native.h>
#include <engine/platform.h>

#include <QGraphicsProxyWidget>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace engine {

using namespace detail;

bool screenshot(const std::string& file) {
    auto& s = rt();
    syncNative();
    // Web pages paint in their own process: give a shown one a moment of
    // real time to put its latest frame on screen.
    bool webShown = false;
    for (auto& w : s.webViews)
        if (auto v = w.lock()) webShown = webShown || (!v->removed() && v->impl().effectivelyVisible());
    if (webShown) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 400) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    const auto& d = device();
    const double k = 2;  // screenshots at two pixels a unit
    QImage img(int(d.contentWidth * k), int(d.contentHeight * k), QImage::Format_ARGB32_Premultiplied);
    img.fill(s.scene->backgroundBrush().color());
    QPainter p(&img);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    // Exactly k pixels a unit, as the screen draws (the image's whole pixels
    // would scale a screen of a fractional height by a hair, and drawings kept
    // as pixels would be made anew for it).
    const QRectF shotArea(0, 0, d.contentWidth * k, d.contentHeight * k);
    // Web views are widgets beside the drawing; paint the stage, then the web
    // views, then what lies above them (fields, the system layer).
    auto* nativeLayer = s.nativeLayer;
    auto* sysItem = s.system->impl().item;
    // Hidden by opacity: hiding the fields' proxies would take the focus
    // away and end the editing the screenshot is meant to show.
    nativeLayer->setOpacity(0);
    sysItem->setVisible(false);
    s.scene->render(&p, shotArea, QRectF(0, 0, d.contentWidth, d.contentHeight));
    for (auto& w : s.webViews) {
        auto v = w.lock();
        if (!v || v->removed() || !v->impl().effectivelyVisible()) continue;
        Bounds b = v->contentBounds();
        // The web engine's views, found by their class's name: this file does
        // not link the web engine (it is loaded with the first view).
        for (auto* child : s.view->viewport()->findChildren<QWidget*>()) {
            if (!child->inherits("QWebEngineView")) continue;
            QRect g = child->geometry();
            QRectF sceneRect = s.view->mapToScene(g).boundingRect();
            if (std::abs(sceneRect.left() - b.xMin) > 1 || std::abs(sceneRect.top() - b.yMin) > 1) continue;
            QPixmap shot = child->grab();
            p.drawPixmap(QRectF(b.xMin * k, b.yMin * k, b.width() * k, b.height() * k), shot, QRectF(shot.rect()));
        }
    }
    s.stage->impl().item->setVisible(false);
    nativeLayer->setOpacity(1);
    sysItem->setVisible(true);
    s.scene->setBackgroundBrush(Qt::NoBrush);
    s.scene->render(&p, shotArea, QRectF(0, 0, d.contentWidth, d.contentHeight));
    s.scene->setBackgroundBrush(QColor::fromRgbF(s.options.background.r, s.options.background.g, s.options.background.b));
    s.stage->impl().item->setVisible(true);
    p.end();
    return img.save(QString::fromStdString(file));
}

static nlohmann::json dumpObject(const ObjectPtr& obj) {
    auto& o = obj->impl();
    nlohmann::json j;
    j["kind"] = obj->kind();
    if (!o.name.empty()) j["name"] = o.name;
    auto t = o.textContent();
    if (!t.empty()) j["text"] = t;
    if (!o.label.empty()) j["label"] = o.label;
    auto img = o.imageFile();
    if (!img.empty()) j["image"] = img;
    if (auto* f = dynamic_cast<TextField*>(obj.get())) {
        // As the screen shows it: a password as bullets.
        std::string text = f->text();
        if (f->secure()) {
            std::string bullets;
            for (char c : text)
                if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) bullets += "\u2022";
            text = bullets;
        }
        j["text"] = text;
        j["placeholder"] = f->placeholder();
    }
    Bounds b = obj->contentBounds();
    j["x"] = b.xMin;
    j["y"] = b.yMin;
    j["width"] = b.width();
    j["height"] = b.height();
    j["visible"] = o.effectivelyVisible();
    j["alpha"] = o.alpha;
    if (obj->tappable()) j["tappable"] = true;
    if (o.isGroup) {
        auto kids = nlohmann::json::array();
        for (auto& c : o.children) kids.push_back(dumpObject(c));
        j["children"] = kids;
    }
    return j;
}

nlohmann::json dumpTree() {
    auto& s = rt();
    nlohmann::json root = dumpObject(s.stage);
    root["kind"] = "stage";
    root["children"].push_back(dumpObject(s.system));
    root["decodedPictures"] = decodedPictures();
    return root;
}

}  // namespace engine
