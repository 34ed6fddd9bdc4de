#include "shell/captcha.h"

#include <engine/clock.h>
#include <engine/platform.h>

#include <algorithm>
#include <ctime>

#include "shell/apiClient.h"
#include "shell/environment.h"
#include "shell/service.h"

namespace shell {

void Captcha::createCaptcha(engine::GroupPtr sceneGroup, double x, double y, engine::Size box) {
    std::weak_ptr<char> alive = alive_;
    auto next = [this, alive, sceneGroup, x, y, box] {
        if (!alive.expired()) createCaptcha2(sceneGroup, x, y, box);
    };
    api_.callApi(env_.memberApiUrl + service::member::captchaVerify, "GET", nullptr,
                 [next](const nlohmann::json&) { next(); },
                 [next](const nlohmann::json&, std::optional<int>) { next(); });
}

void Captcha::createCaptcha2(engine::GroupPtr sceneGroup, double x, double y, engine::Size box) {
    const std::time_t t = static_cast<std::time_t>(engine::wallClock());
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);

    engine::HttpRequest request;
    request.method = "GET";
    request.url = env_.memberApiUrl + service::member::captchaImage;
    request.headers = api_.getHeaders(request.url);
    request.followRedirects = true;
    request.responseFile = engine::files::tempPath(std::string("C") + stamp + ".jpg");
    std::weak_ptr<char> alive = alive_;
    engine::http().send(request, [this, alive, sceneGroup, x, y, box, path = request.responseFile](
                                     const engine::HttpResponse& r) {
        if (alive.expired()) return;
        // An error page saved as the image would show as a broken captcha:
        // only a 200 answer replaces the image.
        if (r.isError || r.status != 200) return;
        const std::string file = r.responseFile.empty() ? path : r.responseFile;
        if (captcha_) captcha_->removeSelf();
        double width = 0, height = 0;  // natural size
        const auto natural = engine::imageSize(file);
        if (box.width > 0 && box.height > 0 && natural && natural->width > 0 && natural->height > 0) {
            const double scale = std::min({1.0, box.width / natural->width, box.height / natural->height});
            width = natural->width * scale;
            height = natural->height * scale;
        }
        captcha_ = engine::Image::make(sceneGroup ? sceneGroup.get() : nullptr,
                                       {.file = file, .x = x, .y = y, .width = width, .height = height});
        if (!sceneGroup) captcha_->removeSelf();
    });
}

}  // namespace shell
