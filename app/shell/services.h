// The shell services a screen is handed: references to the ones App built.
// Screens keep a copy of this (it is only references) and use the few they
// need; no screen reaches another service's drawn objects.
#pragma once

namespace shell {

class Alerts;
class ApiClient;
class Captcha;
class Inputs;
class Navigator;
class PanelSlide;
class Session;
class TabBar;
struct Environment;

struct Services {
    const Environment& env;
    Navigator& navigator;
    ApiClient& api;
    Alerts& alerts;
    TabBar& tabBar;
    Inputs& inputs;
    PanelSlide& panelSlide;
    Session& session;
    Captcha& captcha;
};

// Adds the shell's own screens (the popup overlay) to the scene manager.
void registerShellScenes(const Services& services);

}  // namespace shell
