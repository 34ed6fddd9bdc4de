// The member form, written once for the six member screens: the background,
// a title bar (with a back arrow on the screens reached by a link), a
// translucent panel of rows with a white label at the left and a field or
// value in the value column at the right, plain buttons, and the native
// fields made at show and taken down at hide. The answer handlers the
// screens share (the member record, a failed call) live here too.
#pragma once
#include <engine/display.h>
#include <engine/scenes.h>
#include <engine/widgets.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "shell/apiClient.h"
#include "shell/inputs.h"
#include "shell/memberAnswer.h"
#include "shell/services.h"

namespace member {

// The text of a call's plain answer (a token, a member id): a text as it
// came; anything else as its JSON form.
std::string bodyText(const nlohmann::json& result);
// Whether a failed call carried something to show.
bool carriesResult(const nlohmann::json& result);

class MemberFormScene : public engine::Scene {
public:
    MemberFormScene(const shell::Services& services, std::string title, bool backArrow);

    void onCreate(const engine::Params& params) final;
    void beforeShow(const engine::Params& params) override;
    void afterShow(const engine::Params& params) override;
    void beforeHide() override;

    // The form's field descriptors, in order (the live field is `input`).
    const shell::InputList& fields() const { return fields_; }
    // What field `i` holds: the live field's text, else the kept text.
    std::string fieldText(std::size_t i) const;
    // Puts a text into field `i` (live or kept) as the app does.
    void setFieldText(std::size_t i, const std::string& text);

    static constexpr int kAccountTab = 4;  // the tab bar's fourth tab, "我"

    // Row geometry (content units).
    static constexpr double kRowHeight = 30;
    static constexpr double kRowGap = 15;
    static constexpr double kButtonHeight = 35;
    static constexpr double kPanelInset = 15;   // the panel is 15 narrower on each side
    static constexpr double kLabelText = 18;
    static constexpr double kFieldText = 16;

protected:
    // Builds the screen's own content after the frame (title, panel start).
    virtual void build() = 0;
    // The fields made empty at every show (all of them unless overridden).
    virtual shell::InputList fieldsShownAtStart() const { return fields_; }

    // Row labels top down; the value column starts 5 right of the widest of
    // the first `columnFrom` labels (all when 0).
    void addRows(const std::vector<std::string>& labels, std::size_t columnFrom = 0);
    double rowTop(std::size_t row) const { return firstRowTop_ + static_cast<double>(row) * (kRowHeight + kRowGap); }
    double rowCentre(std::size_t row) const { return rowTop(row) + kRowHeight / 2; }
    double rowBottom(std::size_t row) const { return rowTop(row) + kRowHeight; }
    double labelLeft() const { return panelLeft() + kPanelInset; }
    double panelLeft() const { return kPanelInset; }
    double panelRight() const { return width_ - kPanelInset; }
    double valueLeft() const { return valueLeft_; }
    double valueRight() const { return panelRight() - kPanelInset; }
    double valueWidth() const { return valueRight() - valueLeft(); }
    double screenWidth() const { return width_; }

    struct FieldSpec {
        std::size_t row = 0;      // on this row (its label is the field's accessible name)
        std::string hint{};       // placeholder
        std::string type{};       // keyboard kind
        bool secure = false;
        std::string returnKey{};
        double left = 0, width = 0, centreY = 0;  // 0 width: the value column on the row
        std::string name{};       // accessible name when the field has no row label
    };
    // The captcha's place: 66 % of the value column is its field, the
    // picture stands centred in the rest of the column.
    static constexpr double kCaptchaFieldShare = 0.66;
    double captchaFieldWidth() const { return valueWidth() * kCaptchaFieldShare; }
    double captchaX() const { return (valueLeft() + captchaFieldWidth() + valueRight()) / 2; }
    engine::Size captchaBox() const { return {valueRight() - valueLeft() - captchaFieldWidth() - 4, kRowHeight}; }

    // A descriptor of the form (16-unit font, height fitted, in the view).
    shell::InputPtr addField(const FieldSpec& spec);
    // A plain button, `left`/`top` its top-left corner.
    std::shared_ptr<engine::Button> addButton(const std::string& label, double left, double top, double width,
                                              std::function<void()> onRelease, bool framed = false);
    // The form's main action button: a third of (screen width - 30), at the labels.
    std::shared_ptr<engine::Button> addMainButton(const std::string& label, double top, std::function<void()> onRelease);
    // A white text, its top-left corner at (left, top); wraps in `wrap` when set.
    std::shared_ptr<engine::Text> addText(const std::string& text, double left, double top, double size,
                                          double wrap = 0, bool bold = false);
    // A white 18-unit value in the value column of `row`, level with its
    // label, wrapping within the column.
    std::shared_ptr<engine::Text> addValueText(std::size_t row);
    // The panel reaches from the first row to `bottom` (+ its inset).
    void closePanel(double bottom);

    // Asks "/me" with the held token. The record opens `account` (history
    // afresh); a refused token is dropped and, with `loginOnRefusal`, leads
    // to `login`; any other failure that carries a result shows it.
    void openAccountWithToken(bool loginOnRefusal);
    // The fields that exist now: what a popup takes down and puts back.
    shell::InputList liveFields() const;
    // One validation rule on a value of the form; a failure shows its message
    // with the form's fields handed along (the popup of older iOS takes them
    // down while it covers them).
    bool check(const std::string& rule, const std::string& name, const nlohmann::json& value,
               const std::string& name2 = {}, const nlohmann::json& value2 = nullptr);
    // A failed call: the server's message or "发生错误", titled "错误".
    void showFailure(const nlohmann::json& result);

    using Answer = std::function<void(const nlohmann::json& answer)>;
    using Failure = std::function<void(const nlohmann::json& result, std::optional<int> status)>;
    // Calls the member service at `path`. An answer that is what the call
    // returns (`expected`) goes to `onAnswer`; a failure, and a status-200
    // body that cannot be the call's payload, to `onFailure` (by default
    // shown as showFailure shows it; such a body with the service's message
    // if it carries one, else the default). Neither runs once the screen is gone.
    void callMember(const std::string& path, const std::string& method, const nlohmann::json& params,
                    shell::MemberBody expected, Answer onAnswer, Failure onFailure = {},
                    const shell::CallOptions& options = {});
    // The held token as a call's "token" value: null when none is held.
    nlohmann::json heldToken() const;
    // Fade of 300 ms to a screen.
    void fadeTo(const std::string& scene, engine::Params params = nullptr);

    shell::Services svc_;
    shell::InputList fields_;
    // Expires with the screen: what a timer or an answer checks before it
    // touches the screen.
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);

private:
    std::string title_;
    bool backArrow_;
    double width_ = 320;
    double firstRowTop_ = 0;
    double valueLeft_ = 0;
    std::vector<std::string> rowLabels_;
    std::shared_ptr<engine::Rect> panel_;
};

}  // namespace member
