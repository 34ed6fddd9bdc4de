// Registration, second screen: the password and its confirmation, the
// "我是法律圈人士" box with the industry selector and list, and the finish
// that ends on the account screen.
#pragma once
#include <optional>

#include "scenes/member/memberForm.h"

namespace member {

// The industries offered, in order: the name shown and the key sent.
struct Industry {
    const char* name;
    const char* key;
};
const std::vector<Industry>& industries();
// The industry picked by a tap `offset` units below the list box's top, whose
// rows are `rowHeight` high: option ceil(offset / rowHeight), none outside 1..6.
std::optional<std::size_t> industryAt(double offset, double rowHeight);
// The `identity` sent: the key of the selector's text while the box is ticked.
std::optional<std::string> identityFor(bool ticked, const std::string& selectorText);

class SettingScene : public MemberFormScene {
public:
    explicit SettingScene(const shell::Services& services) : MemberFormScene(services, "设置密码", true) {}
    void beforeShow(const engine::Params& params) override;
    void afterHide() override;

    // The "完成注册" button.
    void finish();
    // Releasing the "我是法律圈人士" box, a tap on the selector, a tap on the list.
    void boxReleased();
    void selectorTapped();
    void listTapped(double contentY);
    // A line of the list: that industry, and the list closes.
    void pick(std::size_t industry);

    engine::Switch& legalBox() const { return *box_; }
    const engine::Group& selector() const { return *selector_; }
    const engine::Group& list() const { return *list_; }
    std::string selectorText() const { return selectorText_->text(); }

    static constexpr const char* kNoIndustry = "选择行业";

private:
    void build() override;

    std::shared_ptr<engine::Text> account_, selectorText_;
    std::shared_ptr<engine::Switch> box_;
    engine::GroupPtr selector_, list_;
    double lineHeight_ = 20;
};

}  // namespace member
