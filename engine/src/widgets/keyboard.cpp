// The simulator's drawn keyboard: it follows the edited field, digits for
// number kinds, letters otherwise, and a return key named after the field's
// return kind.
#include "widgets/field_impl.h"

#include "core/internal.h"
#include "core/runtime_impl.h"
#include "widgets/system_layer.h"

#include <engine/native.h>
#include <engine/platform.h>

namespace engine {
namespace detail {

// Draws a fake on-screen keyboard for whichever native field is being edited and takes it away
// when editing ends. Callers change a field's isFocused flag first and then call updateKeyboard,
// which searches the runtime's field list, compares the result with the pointer kept here, and
// rebuilds the drawing only when the field differs. The pointer serves for that comparison alone
// and is not dereferenced.
static const FieldImpl* g_keyboardFor = nullptr;

// Matching is exact, so an empty or unknown kind falls through to the last label.
static std::string returnKeyLabel(const std::string& kind) {
    if (kind == "search") return "搜索";
    if (kind == "send") return "发送";
    if (kind == "go") return "前往";
    if (kind == "next") return "下一项";
    return "完成";
}

static void drawKeyboard(Group& kb, const FieldImpl& field, double kh) {
    const auto& d = device();
    const double W = d.contentWidth, H = d.contentHeight, gap = 5;
    auto bg = Rect::make(&kb, {.x = W / 2, .y = H - kh / 2, .width = W, .height = kh, .fill = Color::rgb(209, 213, 219)});
    bg->onTouch([](const TouchEvent&) { return true; });
    auto key = [&](double x, double y, double w, double h, const std::string& label, bool dark = false) {
        Rect::make(&kb, {.x = x, .y = y, .width = w, .height = h,
                         .fill = dark ? Color::rgb(172, 179, 190) : Color::gray(1), .cornerRadius = 4});
        // size() counts bytes, so single letters and digits get 14 while "123" and the multi-byte
        // labels get 12.
        Text::make(&kb, {.text = label, .x = x, .y = y, .font = Font::regular(label.size() > 1 ? 12 : 14)});
    };
    const bool digits = field.inputType == "number" || field.inputType == "phone" || field.inputType == "decimal";
    // The 50 is 10 above the first row, three gaps of 8 and 16 below the last. With kh = 250 each
    // key is 50 high and the row centres lie 215, 157, 99 and 41 above the bottom edge. kh must
    // exceed 50 for keys to have any height.
    const double keyH = (kh - 50) / 4;
    auto rowY = [&](int r) { return H - kh + 10 + r * (keyH + 8) + keyH / 2; };
    if (digits) {
        const char* pad[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9",
                             field.inputType == "decimal" ? "." : "", "0", "⌫"};
        const double kw = (W - gap * 4) / 3;
        for (int i = 0; i < 12; ++i)
            if (*pad[i]) key(gap + (i % 3) * (kw + gap) + kw / 2, rowY(i / 3), kw, keyH, pad[i], i == 11);
        return;
    }
    const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    // Ten keys and eleven gaps fill the width: W = 375 gives keys of 32. The nine-key row is then
    // 328 wide and starts at 23.5, which centres it.
    const double kw = (W - gap * 11) / 10;
    for (int r = 0; r < 3; ++r) {
        const std::string row = rows[r];
        const double rowW = row.size() * kw + (row.size() - 1) * gap;
        for (size_t i = 0; i < row.size(); ++i)
            key((W - rowW) / 2 + i * (kw + gap) + kw / 2, rowY(r), kw, keyH, std::string(1, row[i]));
    }
    const double modeW = W * 0.2, returnW = W * 0.22;
    // The space bar takes what the side keys leave. For W = 400 they are 80 and 88 wide, so it
    // runs from 90 to 302.
    const double spaceLeft = gap + modeW + gap, spaceRight = W - gap - returnW - gap;
    key(gap + modeW / 2, rowY(3), modeW, keyH, "123", true);
    key((spaceLeft + spaceRight) / 2, rowY(3), spaceRight - spaceLeft, keyH, "空格");
    key(W - gap - returnW / 2, rowY(3), returnW, keyH, returnKeyLabel(field.returnKey), true);
}

void updateKeyboard() {
    auto& s = rt();
    const FieldImpl* focused = nullptr;
    for (auto& w : s.fields)
        if (auto f = w.lock())
            if (static_cast<FieldImpl&>(f->impl()).isFocused && !f->removed()) focused = &static_cast<FieldImpl&>(f->impl());
    // Another field may need other keys or another return label, so the old drawing is dropped
    // rather than reused.
    if (s.keyboard && focused != g_keyboardFor) {
        s.keyboard->removeSelf();
        s.keyboard.reset();
    }
    g_keyboardFor = focused;
    if (focused && !s.keyboard) {
        s.keyboard = Group::make(&systemLayer());
        s.keyboard->setName("keyboard");
        // Drawn for the look of the simulator; readers edit the field itself.
        s.keyboard->setAccessibleRole(AccessibleRole::Hidden);
        s.keyboard->toBack();
        drawKeyboard(*s.keyboard, *focused, s.keyboardHeight);
    }
}

void resetKeyboard() {
    if (rt().keyboard) { rt().keyboard->removeSelf(); rt().keyboard.reset(); }
    g_keyboardFor = nullptr;
}

}  // namespace detail

// Only stores the value; a keyboard already showing keeps its height until it is next built.
void setKeyboardHeight(double h) { detail::rt().keyboardHeight = h; }

}  // namespace engine
