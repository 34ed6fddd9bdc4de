// The onboarding pages guide1 to guide4: a picture, the page dots and swipes.
#pragma once
#include <engine/scenes.h>

#include "shell/services.h"

class GuideScene : public engine::Scene {
public:
    GuideScene(const shell::Services& services, int page);
    void onCreate(const engine::Params& params) override;
    void beforeShow(const engine::Params& params) override;

    // What a horizontal drag of `d` = start x - current x does on a page of
    // `pages`: +1 next page, -1 previous page, 0 nothing.
    static int swipeDirection(double d, int page);

private:
    void swipe(int direction);
    void finish();

    shell::Services svc_;
    int page_;
    bool changing_ = false;  // a drag changes the page once
};
