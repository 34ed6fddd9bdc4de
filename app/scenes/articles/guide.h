// The onboarding pages guide1 to guide4: a picture, the page dots and swipes.
#pragma once
#include <engine/scenes.h>
#include <engine/types.h>

#include <vector>

#include "shell/services.h"

// A band of the screen outside the 320 x 480 picture, in the colour of the
// picture's edge beside it, so that the page reads as one surface.
struct GuideBand {
    engine::Bounds box;
    engine::Color color;
};
// The picture's paper at height `y` of the picture (0 top, 480 bottom): a
// white to blue-grey gradient, a shade darker from `waveTop` down, under the
// wave at its foot.
engine::Color guidePaper(double y, double waveTop);
// The bands of a W x H screen with the picture centred on it: above, below,
// and (on a wide screen) horizontal stripes beside it following the paper.
std::vector<GuideBand> guideBands(double W, double H);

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
