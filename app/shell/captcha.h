// The captcha image of the member forms: the service is told to start a new
// challenge, then its picture is downloaded and shown at (x, y).
#pragma once
#include <engine/display.h>

#include <memory>

namespace shell {

class ApiClient;
struct Environment;

class Captcha {
public:
    Captcha(const Environment& env, ApiClient& api) : env_(env), api_(api) {}
    // `box`: when given, the picture is scaled down to fit it, keeping its
    // proportions (a form's row leaves it less room than its natural size).
    void createCaptcha(engine::GroupPtr sceneGroup, double x, double y, engine::Size box = {});
    // The download and display step alone.
    void createCaptcha2(engine::GroupPtr sceneGroup, double x, double y, engine::Size box = {});
    // The picture on display, or null.
    const std::shared_ptr<engine::Image>& image() const { return captcha_; }

private:
    const Environment& env_;
    ApiClient& api_;
    std::shared_ptr<engine::Image> captcha_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace shell
