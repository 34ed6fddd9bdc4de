// The native text field's state, shared by the field itself and the drawn
// keyboard that follows the edited field. Never included from outside engine/src.
#pragma once
#include "core/object_impl.h"
#include "core/runtime_impl.h"

#include <engine/native.h>

#include <QGraphicsProxyWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

namespace engine::detail {

struct FieldImpl : ObjectImpl {
    QPointer<QWidget> editor{};
    QGraphicsProxyWidget* proxy = nullptr;
    bool multiline = false;
    bool secure = false;  // a password: masked on screen and to screen readers
    std::string placeholder{}, inputType{}, returnKey{};
    double fontSize = 0;
    std::function<void(const FieldEvent&)> listener{};
    bool isFocused = false;
    void detached() override {
        if (isFocused) {
            isFocused = false;
            updateKeyboard();
        }
        if (proxy) {
            if (auto* sc = proxy->scene()) sc->removeItem(proxy);
            proxy->setWidget(nullptr);
            delete proxy;
            proxy = nullptr;
        }
        if (editor) editor->deleteLater();
    }
    ~FieldImpl() override { detached(); }
    void fire(FieldEvent::Phase ph) {
        if (!listener) return;
        FieldEvent ev{ph, text()};
        auto l = listener;
        l(ev);
    }
    std::string text() const {
        if (!editor) return {};
        if (auto* le = qobject_cast<QLineEdit*>(editor.data())) return le->text().toStdString();
        if (auto* te = qobject_cast<QPlainTextEdit*>(editor.data())) return te->toPlainText().toStdString();
        return {};
    }
    void applyFont() {
        if (!editor) return;
        QFont f = toQFont(Font::regular(fontSize > 0 ? fontSize : 14));
        editor->setFont(f);
    }
};

// Native fields alive now (the runtime's list, dead entries dropped).
void syncFields();
void resetFields();

}  // namespace engine::detail
