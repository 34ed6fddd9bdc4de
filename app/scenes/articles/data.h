// The reports tab: the service's reports page in a web view.
#pragma once
#include <engine/native.h>
#include <engine/scenes.h>

#include "shell/services.h"

class DataScene : public engine::Scene {
public:
    explicit DataScene(const shell::Services& services);
    void beforeShow(const engine::Params& params) override;
    void afterShow(const engine::Params& params) override;
    void beforeHide() override;

    // Android hands PDF addresses to the system as well: ".pdf" at the very
    // end, in any case.
    static bool isPdfAddress(const std::string& url);

private:
    shell::Services svc_;
    std::shared_ptr<engine::WebView> web_;
};
