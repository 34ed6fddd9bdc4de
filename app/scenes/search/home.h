// The home screen: the logo, the five search categories and the footer.
#pragma once
#include <engine/scenes.h>
#include <engine/widgets.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/services.h"

// One search category of the home screen; the search overlay reads it too.
struct SearchCategory {
    std::string icon, title, hint;
    engine::Color bg;
    double height = 58;
    std::string autocomplete;  // the entity kind: "lawyer", "lawfirm", ...
    std::string listScene;     // the list screen its keyword opens
    std::vector<std::string> listKeys;  // the list parameters besides `t`
    std::function<void()> tap;                        // opens the search overlay
    std::function<void(const std::string&)> submit;   // opens the list for a keyword
};

class HomeScene : public engine::Scene {
public:
    explicit HomeScene(const shell::Services& services);
    void onCreate(const engine::Params& params) override;
    void beforeShow(const engine::Params& params) override;
    void afterShow(const engine::Params& params) override;

    // The search overlay calls this after it has closed.
    void callBackBySearch();
    const std::vector<SearchCategory>& searchInfo() const { return searchInfo_; }

    static constexpr double blockHeight = 437;  // logo 132 + 15 + 5 bars of 58

private:
    void buildCategories();
    void drawBar(const SearchCategory& info, double top);
    void drawFooter(double top);
    void placeFooter();

    shell::Services svc_;
    std::vector<SearchCategory> searchInfo_;
    std::shared_ptr<engine::ScrollView> scroll_;
    engine::GroupPtr footer_;
};
