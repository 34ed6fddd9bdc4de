// What many screens draw or do the same way: the background picture, the
// back button, text fitted to a box, and the time stamp of a screen.
#pragma once
#include <engine/display.h>
#include <engine/native.h>

#include <memory>
#include <optional>

namespace shell {

class Navigator;

// The background picture, scaled to cover the screen.
std::shared_ptr<engine::Image> setSceneBg(engine::Group& sceneGroup);
// The 30-by-30 back button of a pushed screen, its top-left corner at
// (`left`, `top`); a tap goes back.
std::shared_ptr<engine::Image> addBackButton(engine::Group& sceneGroup, double left, double top, Navigator& navigator);
// Lowers the font size of `target` by `desize` until it fits.
void resizeTextFitWidth(double maxWidth, engine::Text& target, double desize = 2);
void resizeTextFitHeight(double maxHeight, engine::Text& target);
// A web view's page loading: on Android the activity indicator shows while
// it loads; on every platform it goes off 2000 ms after the page reports
// "loaded" or an error, and at once when the view goes, however it goes.
void indicateWebLoading(engine::WebView& web, bool isAndroid);
// The wall-clock second the screen on display was stamped at.
void setSceneStamp();
std::optional<long long> getSceneStamp();

}  // namespace shell
