// Text inputs: native fields made from input descriptors, taken down and put
// back around covers and slides, the lift of the whole drawing above the
// on-screen keyboard with its tap-to-dismiss cover, and the suggestion panel
// under a field.
#pragma once
#include <engine/clock.h>
#include <engine/display.h>
#include <engine/native.h>
#include <engine/widgets.h>

#include <any>
#include <nlohmann/json.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/rowList.h"

namespace shell {

class ApiClient;
struct Environment;

// One native text field of a screen, described before it exists. The field
// itself (`input`) comes and goes; the descriptor keeps its text meanwhile.
struct InputInfo {
    std::string format;                 // "box": a multi-line text box; else a one-line field
    double x = 0, y = 0;                // centre
    double width = 100, height = 30;
    std::string hint;                   // placeholder (one-line fields)
    std::string label;                  // accessible name: the row label of a form's field
    std::string type;                   // keyboard kind ("number", ...)
    std::string inputType;              // the same; wins over `type`
    bool secure = false;
    std::optional<double> size;         // font size in content units
    bool resizeHeight = false;          // with `size`: fit the height to the font
    std::string returnKey;              // "search", "send", ...
    std::string text;                   // put in at creation; removeInput keeps the typed text here
    engine::GroupPtr group;             // the field lives (and moves) in this group
    bool disable = false;               // a text box that cannot be edited
    std::string autocomplete;           // entity kind whose suggestions the field offers
    std::function<void()> autocompleteCallback;         // after a suggestion was picked
    std::function<void(const std::string&)> exit;       // editing ended
    std::function<void(const std::string&)> submit;     // return key
    std::shared_ptr<engine::TextField> input;           // the live field, or null
};

using InputPtr = std::shared_ptr<InputInfo>;
// A screen's descriptors. Handed around (also inside std::any, as the
// popup's `inputInfo`) by value: the copies share the descriptors.
using InputList = std::vector<InputPtr>;

// The descriptors carried by an `inputInfo` value: an InputList, a single
// InputPtr, or a shared_ptr to an InputList. Anything else gives none.
InputList inputListOf(const std::any& inputInfo);

// The lift that keeps a field's bottom edge `margin` units above the
// keyboard's top, or 0 when the field already ends above it.
double keyboardLift(double fieldBottom, double contentHeight, double keyboardHeight, double margin);

// Suggestion rows: the height of "律师事务所" at 14 units wrapped in the
// field's width - 10, plus 10.
double suggestionRowHeight(double fieldWidth);

// The text-input service: native fields, the keyboard lift and the
// suggestion panel, with their state.
class Inputs {
public:
    Inputs(const Environment& env, ApiClient& api);
    ~Inputs();
    Inputs(const Inputs&) = delete;
    Inputs& operator=(const Inputs&) = delete;

    void createInput(const InputPtr& inputInfo);
    void removeInput(const InputList& inputInfo);
    void reCreateInput(const InputList& inputInfo);
    // Lifts the drawing for `input` (isHide false) or starts putting it back.
    void moveGroupForKeyboard(const std::shared_ptr<engine::TextField>& input, bool isHide, double padding = 0);
    // Starts putting the drawing back (a screen is being left).
    void restoreKeyboard();
    // Shows and fills (a keyword sends a suggestion request) or removes the
    // panel under `target`.
    void setAutocomplete(bool isShow, const std::string& key = {}, const std::optional<std::string>& keyword = {},
                         const std::shared_ptr<engine::TextField>& target = nullptr, engine::GroupPtr group = nullptr,
                         std::function<void()> autocompleteCallback = {});
    // Puts a text into a field as the app (not the user) does: no editing
    // reaction, no suggestion request.
    void putText(engine::TextField& field, const std::string& text);
    // Whether the suggestion panel is up inside `group`.
    bool panelShownIn(const engine::Group& group) const {
        return autocompletePanel && autocompletePanel->parent() == &group;
    }

    // ---- keyboard and panel state ----
    bool keyboardEnable = false;     // a field is being edited
    bool hideKeyboardEnable = true;  // a putting back is pending
    std::shared_ptr<engine::Rect> keyboardTouch;  // the cover whose tap ends editing
    engine::GroupPtr autocompletePanel;
    std::shared_ptr<engine::TableView> autocompleteTable;

    static constexpr double fieldMargin = 54;  // the keyboard margin of every field

private:
    void onFieldEvent(const std::weak_ptr<InputInfo>& info, const engine::FieldEvent& event);
    void endEditingFromCover();
    void raiseKeyboardCover(double padding);
    // The steps of setAutocomplete.
    void closePanel();
    void buildPanel(const std::shared_ptr<engine::TextField>& target, const engine::GroupPtr& group);
    void suggestionPicked(const nlohmann::json& row);
    void askSuggestions(const std::string& key, const std::string& term,
                        const std::shared_ptr<engine::TextField>& target, long seq);
    void fillPanel(const nlohmann::json& result, double rowHeight);

    const Environment& env_;
    ApiClient& api_;
    int suppressEditing_ = 0;
    // The request whose answer may fill the panel: only the latest one, and
    // only while the field still holds the text it asked about.
    long suggestionSeq_ = 0;
    RowList suggestions_;  // the panel's rows: the suggestions shown
    std::weak_ptr<engine::TextField> panelTarget_;
    std::function<void()> panelCallback_;
    engine::TweenHandle lift_;
    double liftTarget_ = 0;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace shell
