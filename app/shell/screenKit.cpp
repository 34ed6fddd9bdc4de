#include "shell/screenKit.h"

#include <engine/clock.h>
#include <engine/platform.h>
#include <engine/scenes.h>

#include <algorithm>
#include <cmath>

#include "shell/helpers.h"
#include "shell/navigator.h"
#include "shell/style.h"

namespace shell {

std::shared_ptr<engine::Image> setSceneBg(engine::Group& sceneGroup) {
    const auto& d = engine::device();
    auto bg = engine::Image::make(&sceneGroup, {.file = "assets/bg.png", .width = style::kArtWidth,
                                                .height = style::kArtHeight});
    // The larger ratio is taken, so the art reaches both measures and may run over one of them.
    const double s = std::max(d.contentWidth / style::kArtWidth, d.pixelHeight / style::kArtHeight);
    bg->setScale(s, s);
    bg->setPosition(d.contentWidth / 2, style::kArtHeight / 2);
    return bg;
}

std::shared_ptr<engine::Image> addBackButton(engine::Group& sceneGroup, double left, double top, Navigator& navigator) {
    auto back = engine::Image::make(&sceneGroup, {.file = "assets/icon_back.png", .width = style::kIconButton,
                                                  .height = style::kIconButton});
    back->setAnchor(0, 0);
    back->setPosition(left, top);
    back->setLabel("返回");
    // The handler keeps a reference, so the navigator must outlive the button.
    back->onTap([&navigator] { navigator.backTo(); });
    return back;
}

// Both fits measure the text object itself, so a wrapping text re-flows at
// each size exactly as it will be drawn.
static void fitText(engine::Text& target, double limit, double step, bool byWidth) {
    const double original = target.font().size;
    const double size = fitFontSize(original, limit, step, [&](double s) {
        target.setFontSize(s);
        return byWidth ? target.width() : target.height();
    });
    // Measuring changes the text itself and may leave it at another size than the chosen one, so
    // the result is set once more.
    target.setFontSize(size);
}

void resizeTextFitWidth(double maxWidth, engine::Text& target, double desize) {
    fitText(target, maxWidth, desize, true);
}

void resizeTextFitHeight(double maxHeight, engine::Text& target) { fitText(target, maxHeight, 2, false); }

void indicateWebLoading(engine::WebView& web, bool isAndroid) {
    if (isAndroid) engine::setActivityIndicator(true);
    auto off = [] { engine::timer(2000, [] { engine::setActivityIndicator(false); }); };
    web.onLoaded([off](const std::string&) { off(); });
    web.onError([off](const std::string&, const std::string&) { off(); });
    // A view removed before its page came in (its screen left, even in the
    // middle of its slide) reports neither: the indicator it showed ends
    // with it.
    if (isAndroid) web.onGone([] { engine::setActivityIndicator(false); });
}

void setSceneStamp() {
    engine::scenes().setVariable(engine::scenes().currentName() + "_timestamp",
                                 static_cast<long long>(std::floor(engine::wallClock())));
}

std::optional<long long> getSceneStamp() {
    const std::any* v = engine::scenes().variable(engine::scenes().currentName() + "_timestamp");
    if (!v) return std::nullopt;
    // The cast matches the exact type only, so setSceneStamp has to store a long long; any other
    // type reads as no stamp.
    if (const auto* n = std::any_cast<long long>(v)) return *n;
    return std::nullopt;
}

}  // namespace shell
