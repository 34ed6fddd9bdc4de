#include "scenes/member/memberForm.h"

#include <engine/native.h>
#include <engine/platform.h>

#include <algorithm>

#include "shell/alerts.h"
#include "shell/environment.h"
#include "shell/navigator.h"
#include "shell/screenKit.h"
#include "shell/service.h"
#include "shell/session.h"
#include "shell/style.h"
#include "shell/tabBar.h"
#include "shell/validation.h"

namespace member {

// A string comes back without quotes, null as an empty text, anything else as compact JSON: 12
// gives "12". Invalid UTF-8 is replaced, where dump would by default throw.
std::string bodyText(const nlohmann::json& result) {
    if (result.is_string()) return result.get<std::string>();
    return result.is_null() ? std::string() : result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Only null and the empty string count as nothing; 0, `false` and an empty object are results.
bool carriesResult(const nlohmann::json& result) {
    return !result.is_null() && !(result.is_string() && result.get_ref<const std::string&>().empty());
}

MemberFormScene::MemberFormScene(const shell::Services& services, std::string title, bool backArrow)
    : svc_(services), title_(std::move(title)), backArrow_(backArrow) {}

void MemberFormScene::onCreate(const engine::Params&) {
    width_ = engine::device().contentWidth;
    const double top = svc_.env.statusBarHeight, barHeight = top + 40;
    shell::setSceneBg(view());
    // The white labels and texts of the form stand on a deep tint of it.
    const double H = engine::device().contentHeight;
    // The background and this tint must stay the first two children, because closePanel inserts
    // the panel at index 2.
    engine::Rect::make(viewPtr(), {.x = width_ / 2, .y = H / 2, .width = width_, .height = H, .fill = style::kMemberTint});
    engine::Rect::make(viewPtr(), {.x = width_ / 2, .y = barHeight / 2, .width = width_,
                                              .height = barHeight, .fill = engine::Color::gray(0, 0.25f)});
    engine::Text::make(viewPtr(), {.text = title_, .x = width_ / 2, .y = top + 20,
                                                .font = engine::Font::boldFont(style::kTitleText),
                                                .color = style::kWhite});
    if (backArrow_) shell::addBackButton(view(), 5, top + 5, svc_.navigator);
    firstRowTop_ = barHeight + 2 * kPanelInset;
    // A starting value for a form without rows; addRows moves it past the labels.
    valueLeft_ = labelLeft();
    // Comes last: the row, column and width helpers that build uses rest on the members set above.
    build();
}

void MemberFormScene::beforeShow(const engine::Params&) { svc_.tabBar.setTabBar(true, kAccountTab); }

void MemberFormScene::afterShow(const engine::Params&) {
    // Cleared before the inputs are made, so that none starts with an old text.
    for (const auto& f : fields_) f->text.clear();
    svc_.inputs.reCreateInput(fieldsShownAtStart());
}

void MemberFormScene::beforeHide() {
    svc_.inputs.removeInput(fields_);
    // Must follow the removal, which leaves the typed text in the descriptor; this way no password
    // stays there after the screen.
    for (const auto& f : fields_) f->text.clear();
}

std::string MemberFormScene::fieldText(std::size_t i) const {
    if (i >= fields_.size()) return {};
    const auto& f = fields_[i];
    // While an input exists it holds what was typed; the descriptor's copy serves when there is
    // none.
    return f->input ? f->input->text() : f->text;
}

void MemberFormScene::setFieldText(std::size_t i, const std::string& text) {
    if (i >= fields_.size()) return;
    const auto& f = fields_[i];
    if (f->input) svc_.inputs.putText(*f->input, text);
    // Written in both cases, so the text is there whether or not an input exists at the moment.
    f->text = text;
}

// `columnFrom` is the number of leading labels that set the value column, and 0 means all of them:
// 4 labels with 2 measure the first two. Row numbers go on from earlier calls, but the column is
// set anew from this call's labels. Fields and texts added before keep their old place, so call
// this first.
void MemberFormScene::addRows(const std::vector<std::string>& labels, std::size_t columnFrom) {
    const std::size_t first = rowLabels_.size();
    const std::size_t widthFrom = columnFrom == 0 ? labels.size() : std::min(columnFrom, labels.size());
    double widest = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        auto t = addText(labels[i], labelLeft(), 0, kLabelText);
        t->setAnchor(0, 0.5);
        t->setPosition(labelLeft(), rowCentre(first + i));
        if (i < widthFrom) widest = std::max(widest, t->width());
        rowLabels_.push_back(labels[i]);
    }
    valueLeft_ = labelLeft() + widest + 5;
}

// A positive `width` places the field by the spec's own `left`, otherwise it fills the value
// column; a positive `centreY` overrides the row. x is the centre, so left 100 and width 80 give
// 140. The position in `fields_` is the index that fieldText takes.
shell::InputPtr MemberFormScene::addField(const FieldSpec& spec) {
    auto info = std::make_shared<shell::InputInfo>();
    const double width = spec.width > 0 ? spec.width : valueWidth();
    const double left = spec.width > 0 ? spec.left : valueLeft();
    info->x = left + width / 2;
    info->y = spec.centreY > 0 ? spec.centreY : rowCentre(spec.row);
    info->width = width;
    info->height = kRowHeight;
    info->hint = spec.hint;
    info->type = spec.type;
    info->secure = spec.secure;
    info->returnKey = spec.returnKey;
    info->size = kFieldText;
    info->resizeHeight = true;
    info->group = viewPtr();
    // The spec's name wins, then the row's label. A row not yet added gives an empty label, one
    // more reason for addRows to come first.
    info->label = !spec.name.empty() ? spec.name : spec.row < rowLabels_.size() ? rowLabels_[spec.row] : std::string();
    fields_.push_back(info);
    return info;
}

std::shared_ptr<engine::Button> MemberFormScene::addButton(const std::string& label, double left, double top,
                                                           double width, std::function<void()> onRelease,
                                                           bool framed) {
    // Callers give the top left corner while the button is placed by its centre: left 10 and width
    // 100 give x 60.
    engine::ButtonOptions o;
    o.x = left + width / 2;
    o.y = top + kButtonHeight / 2;
    o.width = width;
    o.height = kButtonHeight;
    o.label = label;
    o.font = engine::Font::regular(kLabelText);
    o.labelColor = o.labelOverColor = style::kWhite;
    if (framed) {
        o.stroke = {.width = 1, .color = style::kWhite, .image = {}};
        o.overFill = style::kMemberPressed;
    } else {
        o.fill = style::kMemberButton;
        o.overFill = style::kMemberButtonOver;
    }
    o.onRelease = std::move(onRelease);
    return engine::Button::make(viewPtr(), std::move(o));
}

std::shared_ptr<engine::Button> MemberFormScene::addMainButton(const std::string& label, double top,
                                                               std::function<void()> onRelease) {
    // A third of the width less 30: on a 320 wide screen about 96.7.
    return addButton(label, labelLeft(), top, (width_ - 30) / 3, std::move(onRelease));
}

std::shared_ptr<engine::Text> MemberFormScene::addText(const std::string& text, double left, double top, double size,
                                                       double wrap, bool bold) {
    auto t = engine::Text::make(viewPtr(), {.text = text, .font = bold ? engine::Font::boldFont(size)
                                                                        : engine::Font::regular(size),
                                            .width = wrap, .color = style::kWhite});
    t->setAnchor(0, 0);
    t->setPosition(left, top);
    return t;
}

std::shared_ptr<engine::Text> MemberFormScene::addValueText(std::size_t row) {
    // The text is still empty, so a sample label gives the height of a line. The first line is
    // centred on the row, and a value that wraps grows downward from there.
    const double line = engine::measureText("帐号", engine::Font::regular(kLabelText)).height;
    return addText("", valueLeft(), rowCentre(row) - line / 2, kLabelText, valueWidth());
}

void MemberFormScene::closePanel(double bottom) {
    // The panel reaches one inset beyond the content at both ends. With the first row at 80, an
    // inset of 10 and `bottom` at 300, it starts at 70, is 240 high and ends at 310. It needs the
    // final bottom, so build calls this after the rest is placed.
    const double top = firstRowTop_ - kPanelInset, height = bottom + kPanelInset - top;
    panel_ = engine::Rect::make(viewPtr(), {.x = width_ / 2, .y = top + height / 2, .width = width_ - 2 * kPanelInset,
                                            .height = height, .fill = style::kMemberPanel, .cornerRadius = 4});
    // Right above the background and its tint, beneath everything else.
    view().insert(2, panel_);
}

void MemberFormScene::fadeTo(const std::string& scene, engine::Params params) {
    svc_.navigator.forwardTo(scene, std::move(params), {.effect = "fade", .time = 300});
}

// Descriptors without an input are left out, so the alerts get only the fields now on the screen.
shell::InputList MemberFormScene::liveFields() const {
    shell::InputList live;
    for (const auto& f : fields_)
        if (f->input) live.push_back(f);
    return live;
}

bool MemberFormScene::check(const std::string& rule, const std::string& name, const nlohmann::json& value,
                            const std::string& name2, const nlohmann::json& value2) {
    return shell::checkData(svc_.alerts, rule, name, value, name2, value2, nullptr, false, liveFields());
}

void MemberFormScene::showFailure(const nlohmann::json& result) {
    svc_.alerts.showMessage(result, "发生错误", std::string("错误"), {}, liveFields());
}

void MemberFormScene::callMember(const std::string& path, const std::string& method, const nlohmann::json& params,
                                 shell::MemberBody expected, Answer onAnswer, Failure onFailure,
                                 const shell::CallOptions& options) {
    std::weak_ptr<char> alive = alive_;
    auto failed = std::make_shared<Failure>(
        [this, onFailure = std::move(onFailure)](const nlohmann::json& result, std::optional<int> status) {
            if (onFailure)
                onFailure(result, status);
            else
                showFailure(result);
        });
    svc_.api.callApi(
        svc_.env.memberApiUrl + path, method, params,
        [alive, expected, failed, onAnswer = std::move(onAnswer)](const nlohmann::json& answer) {
            if (alive.expired()) return;
            if (shell::validMemberBody(expected, answer))
                onAnswer(answer);
            else
                (*failed)(shell::invalidBodyResult(answer), 200);
        },
        [alive, failed](const nlohmann::json& result, std::optional<int> status) {
            if (!alive.expired()) (*failed)(result, status);
        },
        options);
}

nlohmann::json MemberFormScene::heldToken() const {
    const auto& token = svc_.session.accessToken();
    // Without a token the request still carries the parameter, as null.
    return token ? nlohmann::json(*token) : nlohmann::json();
}

void MemberFormScene::openAccountWithToken(bool loginOnRefusal) {
    callMember(
        service::member::me, "GET", {{"token", heldToken()}}, shell::MemberBody::Record,
        [this](const nlohmann::json& record) {
            fadeTo("account", engine::Table::make(record));
            engine::dismissKeyboard();
        },
        [this, loginOnRefusal](const nlohmann::json& result, std::optional<int> status) {
            if (status == 403) {
                if (!loginOnRefusal && carriesResult(result)) showFailure(result);
                svc_.session.dropToken();
                if (loginOnRefusal) {
                    fadeTo("login");
                    engine::dismissKeyboard();
                }
                return;
            }
            if (carriesResult(result)) showFailure(result);
        });
}

}  // namespace member
