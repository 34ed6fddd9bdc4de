// The scene manager: named screens, each built once and kept for the run, the
// six lifecycle words, transition effects, modal overlays and a shared
// variable store.
#pragma once
#include <engine/display.h>
#include <engine/table.h>

#include <any>
#include <functional>
#include <memory>
#include <string>

namespace engine {

namespace detail {
// The screen or overlay on its way out while a change runs (screen readers
// no longer see it); null otherwise.
const DisplayObject* leavingView();
}  // namespace detail

class Scene {
public:
    virtual ~Scene() = default;
    // The scene's view group, created before onCreate.
    Group& view() const { return *view_; }
    GroupPtr viewPtr() const { return view_; }
    const std::string& name() const { return name_; }

    virtual void onCreate(const Params& /*params*/) {}
    virtual void beforeShow(const Params& /*params*/) {}
    virtual void afterShow(const Params& /*params*/) {}
    virtual void beforeHide() {}
    virtual void afterHide() {}
    virtual void onDestroy() {}

private:
    friend class SceneManager;
    GroupPtr view_{};
    std::string name_{};
};

// Effects: "fade", "crossFade", "slideLeft", "slideRight", "slideUp",
// "slideDown", "fromRight", "fromLeft", "fromTop", "fromBottom"; anything else
// (or time 0) switches at once.
struct SceneOptions {
    std::string effect{};
    double time = 500;
    Params params{};
    bool isModal = false;  // overlays: the screen beneath takes no touches
};

class SceneManager {
public:
    using Factory = std::function<std::unique_ptr<Scene>()>;
    void add(const std::string& name, Factory factory);
    bool known(const std::string& name) const;

    void gotoScene(const std::string& name, SceneOptions options = {});
    void showOverlay(const std::string& name, SceneOptions options = {});
    void hideOverlay(const std::string& effect = {}, double time = 400);

    std::string currentName() const;   // the screen on display; overlays not counted
    std::string overlayName() const;   // empty when no overlay
    Scene* scene(const std::string& name) const;  // nullptr until created
    bool transitioning() const;

    // Destroys every built screen (onDestroy) and forgets the registrations.
    void reset();

    void setVariable(const std::string& key, std::any value);
    const std::any* variable(const std::string& key) const;

    struct Impl;
    explicit SceneManager(Impl* impl) : impl_(impl) {}
private:
    friend const DisplayObject* detail::leavingView();
    Impl* impl_{};
};

SceneManager& scenes();

}  // namespace engine
