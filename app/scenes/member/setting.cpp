/*
 * Builds the password form that completes a registration and posts it. The tick box leads the
 * optional part: boxReleased shows the selector, selectorTapped opens the list, and pick writes
 * the chosen name into selectorText_. That text is the only record of the choice, so finish has
 * identityFor turn it back into a key. build creates selector and list hidden, and afterHide
 * returns to that state so a later registration starts with nothing chosen.
 */
#include "scenes/member/setting.h"

#include <cmath>

#include "shell/accessibleNames.h"
#include "shell/screenKit.h"
#include "shell/service.h"
#include "shell/style.h"

namespace member {

namespace {
constexpr double kMemberTimeout = 30;
}  // namespace

// The position here is the index that industryAt returns and pick takes, and it sets the order of
// the lines on screen. identityFor searches by name, so two entries must not share one.
const std::vector<Industry>& industries() {
    static const std::vector<Industry> list = {{"企业", "business"},     {"律所", "firm"},
                                               {"法院", "court"},        {"检察院", "procuratorate"},
                                               {"政府", "government"},   {"学校及研究机构", "school"}};
    return list;
}

std::optional<std::size_t> industryAt(double offset, double rowHeight) {
    // The negated comparison refuses a NaN row height along with zero and negative ones.
    if (!(rowHeight > 0) || !std::isfinite(offset)) return std::nullopt;
    const double n = std::ceil(offset / rowHeight);
    // The range is tested while n is still a double, before the cast. With rows 20 high an offset
    // of 45 gives 2.25, rounded up to 3, so index 2; an offset of 0 gives 0 and one of 121 gives
    // 7, and both pick nothing.
    if (n < 1 || n > static_cast<double>(industries().size())) return std::nullopt;
    return static_cast<std::size_t>(n) - 1;
}

std::optional<std::string> identityFor(bool ticked, const std::string& selectorText) {
    if (!ticked) return std::nullopt;
    for (const auto& i : industries())
        if (selectorText == i.name) return std::string(i.key);
    return std::nullopt;
}

void SettingScene::build() {
    const double W = screenWidth();
    addRows({"用户名", "密码", "确认密码"});
    account_ = addValueText(0);
    addField({.row = 1, .hint = "为您的帐户设置8位以上密码", .secure = true});
    addField({.row = 2, .hint = "第二次输入以确认密码", .secure = true});

    const double boxTop = rowBottom(2) + 10, box = 20;
    box_ = engine::Switch::make(viewPtr().get(), {.x = labelLeft() + box / 2, .y = boxTop + box / 2, .width = box,
                                                  .height = box, .accessibleLabel = "我是法律圈人士",
                                                  .onPress = [this](bool) { boxReleased(); }});
    auto boxText = addText("我是法律圈人士", labelLeft() + box + 6, boxTop + 1, style::kBodyText);
    boxText->onTap([this] {
        // The box is flipped first because boxReleased reads its state to decide what to show.
        box_->setState(!box_->isOn());
        boxReleased();
    });

    // The selector: one text line plus 10, from 5 right of the box's text to
    // 20 from the screen's right edge.
    lineHeight_ = engine::measureText(kNoIndustry, engine::Font::regular(style::kBodyText)).height;
    const double left = boxText->x() + boxText->width() + 5, right = W - 20, width = right - left;
    const double height = lineHeight_ + 10, centreY = boxTop + box / 2;
    selector_ = engine::Group::make(viewPtr());
    engine::Rect::make(selector_, {.x = left + width / 2, .y = centreY, .width = width, .height = height,
                                   .fill = style::kMemberPanel, .stroke = {.width = 1, .color = style::kWhite, .image = {}}});
    selectorText_ = engine::Text::make(selector_, {.text = kNoIndustry, .x = left + width / 2, .y = centreY,
                                                   .font = engine::Font::regular(style::kBodyText),
                                                   .color = style::kWhite});
    selector_->onTap([this] { selectorTapped(); });
    selector_->setVisible(false);

    const double buttonTop = boxTop + std::max(box, height) + 15;
    addMainButton("完成注册", buttonTop, [this] { finish(); });
    closePanel(buttonTop + kButtonHeight);

    // The list lies above everything else of the form.
    const double listTop = centreY + height / 2 + 2, listHeight = 6 * lineHeight_ + 10;
    list_ = engine::Group::make(viewPtr());
    // This has to stay the first child of list_, since listTapped measures from the top of child
    // 0.
    auto sheet = engine::Rect::make(list_, {.x = left + width / 2, .y = listTop + listHeight / 2, .width = width,
                                            .height = listHeight, .fill = style::kWhite, .cornerRadius = 2});
    // A tap the lines leave (the margins) is read off its height.
    sheet->onTapAt([this](double, double y) { listTapped(y); });
    sheet->setAccessibleRole(engine::AccessibleRole::Hidden);
    for (std::size_t i = 0; i < industries().size(); ++i) {
        const double lineY = listTop + 5 + lineHeight_ * (static_cast<double>(i) + 0.5);
        engine::Text::make(list_, {.text = industries()[i].name, .x = left + width / 2, .y = lineY,
                                   .font = engine::Font::regular(style::kSmallText), .color = style::kBlack});
        // Each line is its own control across the list's width, so a reader
        // can pick it by name.
        auto line = engine::Rect::make(list_, {.x = left + width / 2, .y = lineY, .width = width,
                                               .height = lineHeight_, .fill = engine::Color{1, 1, 1, 0}});
        line->setHitTestable(true);
        line->setLabel(industries()[i].name);
        line->onTap([this, i] { pick(i); });
    }
    list_->setVisible(false);
}

void SettingScene::beforeShow(const engine::Params& params) {
    MemberFormScene::beforeShow(params);
    if (params && params->get("account")) {
        // One line: a long account is set smaller rather than run into the
        // password row.
        account_->setFontSize(kLabelText);
        account_->setWrapWidth(0);
        account_->setText(bodyText(*params->get("account")));
        shell::resizeTextFitWidth(valueWidth(), *account_);
    }
}

void SettingScene::afterHide() {
    account_->setText("");
    box_->setState(false);
    selector_->setVisible(false);
    list_->setVisible(false);
    selectorText_->setText(kNoIndustry);
    selector_->setLabel({});
}

// The list closes either way. Unticking hides the selector but keeps its text, so ticking again
// brings the earlier choice back, while identityFor ignores it as long as the box is off.
void SettingScene::boxReleased() {
    list_->setVisible(false);
    selector_->setVisible(box_->isOn());
}

void SettingScene::selectorTapped() {
    list_->setVisible(!list_->visible());
    if (list_->visible()) list_->toFront();
}

void SettingScene::listTapped(double contentY) {
    const double top = list_->child(0)->contentBounds().yMin;
    if (auto at = industryAt(contentY - top, lineHeight_)) pick(*at);
    list_->setVisible(false);
}

void SettingScene::pick(std::size_t industry) {
    if (industry < industries().size()) {
        selectorText_->setText(industries()[industry].name);
        // A reader hears the choice and that a tap changes it.
        selector_->setLabel(shell::rowName({industries()[industry].name, kNoIndustry}));
    }
    list_->setVisible(false);
}

void SettingScene::finish() {
    // These indexes count the input fields in the order build added them, not the rows: field 0
    // sits on row 1.
    const std::string password = fieldText(0), confirmation = fieldText(1);
    // The first check that fails ends the call, so an empty password stops here and not at the
    // length check.
    if (!check("blank", "密码", password)) return;
    if (!check("cgreater", "密码", password, {}, 8)) return;
    if (!check("blank", "确认密码", confirmation)) return;
    if (!check("equal", "密码", password, "确认密码", confirmation)) return;
    nlohmann::json body{{"token", heldToken()}, {"password", password}, {"comfirm", confirmation}};
    // Without a ticked box and a chosen industry the key is left out of the body altogether.
    if (auto identity = identityFor(box_->isOn(), selectorText_->text())) body["identity"] = *identity;
    callMember(
        service::member::signupFinish, "POST", body, shell::MemberBody::Ack, [this](const nlohmann::json&) { openAccountWithToken(true); }, {},
        {.timeout = kMemberTimeout});
}

}  // namespace member
