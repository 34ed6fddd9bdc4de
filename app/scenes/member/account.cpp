#include "scenes/member/account.h"

#include <engine/native.h>

#include "shell/service.h"
#include "shell/session.h"

namespace member {

namespace {
constexpr double kIcon = 13;

// A record's text field as shown: a text, or a number's JSON form.
std::optional<std::string> shownText(const nlohmann::json& record, const char* key) {
    // Null, objects and arrays count as absent, and the caller then leaves its text alone. The
    // number 1001 becomes "1001".
    auto it = record.find(key);
    if (it == record.end() || it->is_null() || it->is_structured()) return std::nullopt;
    return bodyText(*it);
}
}  // namespace

// The 2 passed to addRows lets only the first two labels set the value column; the long permission
// labels would push it to the right.
void AccountScene::build() {
    // The value column follows the two labels of the value rows.
    addRows({"用户名", "帐号", "可浏览付费报告", "可浏览详细数据内容"}, 2);
    name_ = addValueText(0);
    account_ = addValueText(1);
    // The check and the cross share one spot, and only their visibility changes. x is a centre:
    // with valueRight() at 300 it is 293.5, so the icon ends at 300.
    for (int p = 0; p < 2; ++p) {
        const double x = valueRight() - kIcon / 2, y = rowCentre(2 + static_cast<std::size_t>(p));
        checks_[p] = engine::Image::make(viewPtr(), {.file = "assets/icon_check.png", .x = x, .y = y, .width = kIcon,
                                                     .height = kIcon});
        crosses_[p] = engine::Image::make(viewPtr(), {.file = "assets/icon_filter_delete.png", .x = x, .y = y,
                                                      .width = kIcon, .height = kIcon});
        // Read after the row's label: whether the member has it.
        checks_[p]->setLabel("是");
        crosses_[p]->setLabel("否");
        showPermission(p, false);
    }
    const double buttonTop = rowBottom(3) + 20, width = (screenWidth() - 30) / 3;
    addButton("退出", (screenWidth() - width) / 2, buttonTop, width, [this] { logout(); })->setLabel("退出登录");
    closePanel(buttonTop + kButtonHeight);
}

void AccountScene::showPermission(int permission, bool granted) {
    checks_[permission]->setVisible(granted);
    crosses_[permission]->setVisible(!granted);
}

void AccountScene::beforeShow(const engine::Params& params) {
    MemberFormScene::beforeShow(params);
    if (!params) return;
    const nlohmann::json& record = params->values;
    if (auto name = shownText(record, "name")) name_->setText(*name);
    if (auto account = shownText(record, "account")) account_->setText(*account);
    auto authority = record.find("authority");
    if (authority == record.end() || !authority->is_object()) return;
    // Only a JSON `true` grants; 1 or "true" does not.
    const auto isTrue = [&](const char* key) {
        auto it = authority->find(key);
        return it != authority->end() && it->is_boolean() && it->get<bool>();
    };
    if (isTrue("report")) showPermission(0, true);
    if (isTrue("data")) showPermission(1, true);
}

// Needed because beforeShow never clears a text or takes a permission back.
void AccountScene::afterHide() {
    name_->setText("");
    account_->setText("");
    showPermission(0, false);
    showPermission(1, false);
}

void AccountScene::logout() {
    callMember(service::member::token, "DELETE", {{"token", heldToken()}}, shell::MemberBody::Ack, [this](const nlohmann::json&) {
        svc_.session.dropToken();
        engine::dismissKeyboard();
        fadeTo("login");
    });
}

}  // namespace member
