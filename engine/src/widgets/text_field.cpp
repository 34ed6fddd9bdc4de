// Native text fields: real Qt editors floating above the drawing, placed over
// their group after every frame; one edits at a time.
#include "widgets/field_impl.h"

#include "core/internal.h"
#include "core/runtime_impl.h"
#include "widgets/system_layer.h"

#include <engine/native.h>
#include <engine/platform.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>

namespace engine {
namespace detail {

static std::weak_ptr<TextField> g_focused;

// Routes focus and key events of the Qt editors to the field's listener.
class FieldFilter : public QObject {
public:
    FieldImpl* impl{};
    explicit FieldFilter(FieldImpl* i, QObject* parent) : QObject(parent), impl(i) {}
    // Began fires once per focus: focusOn sets isFocused before it moves Qt's focus, so the
    // FocusIn that follows finds the flag set and is skipped. Focus gained by a click or the Tab
    // key arrives with the flag clear and is announced here.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn && !impl->isFocused) {
            impl->isFocused = true;
            if (impl->owner) g_focused = std::static_pointer_cast<TextField>(impl->owner->shared_from_this());
            updateKeyboard();
            impl->fire(FieldEvent::Phase::Began);
        } else if (e->type() == QEvent::FocusOut && impl->isFocused) {
            // The flag changes before the listener runs, so a listener that asks focused() during
            // Ended already gets false.
            impl->isFocused = false;
            updateKeyboard();
            impl->fire(FieldEvent::Phase::Ended);
        }
        // False lets the editor handle the event as well; true would swallow it, and the caret and
        // typing would stop working.
        return false;
    }
};

// What readers get of a secure field's editor: a password text with no text
// interface. Qt's own line edit interface says "password" too, but it reports
// every character typed, as typed, in its text events; without a text
// interface the desktop's bridge sends no text events at all.
class SecretEditorAccessible final : public QAccessibleWidget {
public:
    // The role is named because QAccessibleWidget would otherwise report a generic client area,
    // not an editable text.
    explicit SecretEditorAccessible(QLineEdit* editor) : QAccessibleWidget(editor, QAccessible::EditableText) {}
    QString text(QAccessible::Text t) const override {
        auto* editor = static_cast<QLineEdit*>(widget());
        // One bullet for each UTF-16 unit, so "abc" reads as three bullets: the length is given,
        // the characters are not.
        if (t == QAccessible::Value) return QString(editor->text().size(), QChar(0x2022));
        if (t != QAccessible::Name || !runtimeExists()) return {};
        // The editor holds no link to its field, so the field is found by comparing editors across
        // the runtime's list. The label wins over the placeholder; an editor whose field is not
        // listed yet gets an empty name.
        for (auto& w : rt().fields)
            if (auto f = w.lock(); f && static_cast<FieldImpl&>(f->impl()).editor == editor)
                return QString::fromStdString(f->label().empty() ? f->placeholder() : f->label());
        return {};
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        s.passwordEdit = true;
        return s;
    }
};

// Secure editors are known by their echo mode, which is set before anything
// else is done to them.
QAccessibleInterface* secretEditorFactory(const QString&, QObject* object) {
    auto* editor = qobject_cast<QLineEdit*>(object);
    // The factory is installed for the whole process, so it is asked about other objects too. Null
    // leaves those to Qt's remaining factories and its own interfaces.
    if (editor && editor->echoMode() != QLineEdit::Normal) return new SecretEditorAccessible(editor);
    return nullptr;
}

// Gives a field the focus from code. The order matters to listeners: the field that was being
// edited gets Ended before this one gets Began. Without an editor nothing happens, and a field
// already focused gets no second Began but has Qt's focus set again.
static void focusOn(FieldImpl& f) {
    if (!f.editor) return;
    // Only one field edits at a time: end the others first.
    for (auto& w : rt().fields)
        if (auto other = w.lock()) {
            auto& oi = static_cast<FieldImpl&>(other->impl());
            if (&oi != &f && oi.isFocused) {
                // Cleared before clearFocus, so the FocusOut it causes is ignored by the event
                // filter and Ended is fired once, from here.
                oi.isFocused = false;
                if (oi.editor) oi.editor->clearFocus();
                oi.fire(FieldEvent::Phase::Ended);
            }
        }
    if (!f.isFocused) {
        f.isFocused = true;
        if (f.owner) g_focused = std::static_pointer_cast<TextField>(f.owner->shared_from_this());
        updateKeyboard();
        f.fire(FieldEvent::Phase::Began);
    }
    // The editor lives inside a graphics scene, which sends key events to its focus item. The
    // proxy must therefore hold the scene's focus for the editor to receive typing.
    if (f.proxy && f.proxy->scene()) f.proxy->scene()->setFocusItem(f.proxy);
    f.editor->setFocus();
}


void syncFields() {
    auto& s = rt();
    for (auto it = s.fields.begin(); it != s.fields.end();) {
        auto f = it->lock();
        // erase returns the entry after the removed one, so the loop continues without the
        // increment at its end; advancing again would skip a field.
        if (!f || f->removed()) { it = s.fields.erase(it); continue; }
        auto& fi = static_cast<FieldImpl&>(f->impl());
        if (fi.proxy) {
            const bool show = fi.effectivelyVisible();
            fi.proxy->setVisible(show);
            if (show) {
                QTransform t = fi.item->sceneTransform();
                // The editor takes the upright bounding rectangle of the field's box in the scene.
                // A 100 by 30 box scaled by 2 and moved to (10, 20) gives a 200 by 60 editor at
                // (10, 20). The editor is resized, not scaled, so its font size stays the same.
                QRectF r = t.mapRect(QRectF(0, 0, fi.w, fi.h));
                fi.proxy->setPos(r.topLeft());
                fi.proxy->resize(r.size());
                fi.proxy->setOpacity(1);
            }
        }
        ++it;
    }
}

// Forgets the fields without destroying them: the list holds weak references, and each editor goes
// when its own field is detached.
void resetFields() {
    rt().fields.clear();
    g_focused.reset();
}

}  // namespace detail

using namespace detail;

// Ends editing by the same order as focusOn: flag first, then Qt's focus, then the listener. Focus
// finally goes to the view, if there is one, so that later keys reach it and not an editor.
void dismissKeyboard() {
    for (auto& w : rt().fields)
        if (auto f = w.lock()) {
            auto& fi = static_cast<FieldImpl&>(f->impl());
            if (fi.isFocused) {
                fi.isFocused = false;
                if (fi.editor) fi.editor->clearFocus();
                updateKeyboard();
                fi.fire(FieldEvent::Phase::Ended);
            }
        }
    if (auto* v = view()) v->setFocus();
}

std::shared_ptr<TextField> TextField::make(Group* parent, const FieldOptions& o) {
    auto impl = std::make_unique<FieldImpl>();
    FieldImpl* fi = impl.get();
    fi->multiline = o.multiline;
    // Masking comes from the line edit's echo mode, which the multi-line editor lacks, so a
    // multi-line field is never marked secure.
    fi->secure = o.secure && !o.multiline;
    fi->placeholder = o.placeholder;
    fi->inputType = o.inputType;
    fi->returnKey = o.returnKey;
    fi->fontSize = o.fontSize;
    QWidget* editor = nullptr;
    if (o.multiline) {
        auto* te = new QPlainTextEdit();
        te->setPlainText(QString::fromStdString(o.text));
        te->setReadOnly(!o.editable);
        te->setFrameShape(QFrame::NoFrame);
        // Connected after the initial text is set, so creating the field reports no edit. With the
        // editor as context, the connection ends when the editor is destroyed.
        QObject::connect(te, &QPlainTextEdit::textChanged, te, [fi] { fi->fire(FieldEvent::Phase::Editing); });
        editor = te;
    } else {
        // Runs once per process, and before the line edit below exists, so the first secure editor
        // is already covered.
        static const bool factoryInstalled = [] {
            QAccessible::installFactory(secretEditorFactory);
            return true;
        }();
        (void)factoryInstalled;
        auto* le = new QLineEdit();
        le->setEchoMode(o.secure ? QLineEdit::Password : QLineEdit::Normal);
        if (o.secure && QAccessible::isActive()) {
            // Should a reader have asked for the editor before its echo mode
            // was set, Qt's interface is dropped and ours made in its place.
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(le);
            if (iface && !dynamic_cast<SecretEditorAccessible*>(iface))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
        }
        le->setPlaceholderText(QString::fromStdString(o.placeholder));
        le->setText(QString::fromStdString(o.text));
        le->setReadOnly(!o.editable);
        le->setFrame(false);
        le->setTextMargins(4, 0, 4, 0);
        // Hints steer an input method towards a layout; they do not check the text, so a listener
        // must still validate it.
        if (o.inputType == "number" || o.inputType == "phone") le->setInputMethodHints(Qt::ImhDigitsOnly);
        else if (o.inputType == "email") le->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        QObject::connect(le, &QLineEdit::textChanged, le, [fi] { fi->fire(FieldEvent::Phase::Editing); });
        QObject::connect(le, &QLineEdit::returnPressed, le, [fi] { fi->fire(FieldEvent::Phase::Submitted); });
        editor = le;
    }
    editor->setAttribute(Qt::WA_TranslucentBackground, false);
    editor->setStyleSheet("background: white; color: black; border: 1px solid #c8ccd4; border-radius: 3px;");
    // The filter is a child of the editor and is deleted with it.
    editor->installEventFilter(new FieldFilter(fi, editor));
    fi->editor = editor;
    // applyFont works through fi->editor and does nothing while that is null, so the editor is
    // stored first.
    fi->applyFont();
    fi->proxy = new QGraphicsProxyWidget(rt().nativeLayer);
    // The proxy takes ownership of the editor, which must have no parent at this point. This is
    // why detached() takes the widget out again before deleting the proxy.
    fi->proxy->setWidget(editor);
    // The implementation is moved into the new object here; fi stays valid because that object now
    // owns it.
    auto obj = detail::makeObject<TextField>(parent, std::move(impl));
    fi->x = o.x;
    fi->y = o.y;
    fi->setBox(o.width, o.height);
    rt().fields.push_back(obj);
    syncNative();
    return obj;
}

std::string TextField::text() const { return static_cast<FieldImpl&>(*impl_).text(); }
// A change made here also reaches the listener as Editing, since Qt's textChanged does not tell
// code from typing. A listener that calls setText must allow for being called again.
void TextField::setText(const std::string& t) {
    auto& fi = static_cast<FieldImpl&>(*impl_);
    if (!fi.editor) return;
    if (auto* le = qobject_cast<QLineEdit*>(fi.editor.data())) le->setText(QString::fromStdString(t));
    if (auto* te = qobject_cast<QPlainTextEdit*>(fi.editor.data())) te->setPlainText(QString::fromStdString(t));
}
std::string TextField::placeholder() const { return static_cast<FieldImpl&>(*impl_).placeholder; }
// Zero or less draws at 14, while fontSize() still returns the value given. The box keeps its
// height until fitHeightToFont is called.
void TextField::setFontSize(double size) {
    auto& fi = static_cast<FieldImpl&>(*impl_);
    fi.fontSize = size;
    fi.applyFont();
}
double TextField::fontSize() const { return static_cast<FieldImpl&>(*impl_).fontSize; }
void TextField::fitHeightToFont() {
    auto& fi = static_cast<FieldImpl&>(*impl_);
    // The height of one line of CJK text in the field's font.
    Size s = measureText("中文", Font::regular(fi.fontSize > 0 ? fi.fontSize : 14));
    // Adds 8 for the space around the line and rounds up: a measured height of 18.2 gives 27. The
    // width is kept.
    fi.setBox(fi.w, std::ceil(s.height + 8));
    syncNative();
}
void TextField::setListener(std::function<void(const FieldEvent&)> fn) { static_cast<FieldImpl&>(*impl_).listener = std::move(fn); }
void TextField::focus() { focusOn(static_cast<FieldImpl&>(*impl_)); }
bool TextField::focused() const { return static_cast<FieldImpl&>(*impl_).isFocused; }
bool TextField::multiline() const { return static_cast<FieldImpl&>(*impl_).multiline; }
bool TextField::secure() const { return static_cast<FieldImpl&>(*impl_).secure; }
void TextField::setSize(double w, double h) { impl_->setBox(w, h); syncNative(); }

// Text goes in at the cursor and replaces any selection. Typing "ab" after an existing "x" fires
// Editing twice, with "xa" and then "xab".
void Runtime::typeInto(TextField& field, const std::string& text) {
    FrameWork work(rt().frameMeter);
    auto& fi = static_cast<FieldImpl&>(field.impl());
    if (!fi.isFocused) focusOn(fi);
    // Typed character by character, as a keyboard would, so every change is an edit.
    QString q = QString::fromStdString(text);
    if (auto* le = qobject_cast<QLineEdit*>(fi.editor.data())) {
        for (QChar c : q) le->insert(QString(c));
    } else if (auto* te = qobject_cast<QPlainTextEdit*>(fi.editor.data())) {
        for (QChar c : q) te->insertPlainText(QString(c));
    }
}

void Runtime::submit(TextField& field) {
    FrameWork work(rt().frameMeter);
    auto& fi = static_cast<FieldImpl&>(field.impl());
    if (!fi.isFocused) focusOn(fi);
    // Emitting Qt's own signal takes the same path as the Return key, so the listener gets
    // Submitted. A multi-line field is focused but submits nothing.
    if (auto* le = qobject_cast<QLineEdit*>(fi.editor.data())) Q_EMIT le->returnPressed();
}

std::vector<std::shared_ptr<TextField>> Runtime::fields() const {
    std::vector<std::shared_ptr<TextField>> out;
    for (auto& w : rt().fields)
        if (auto f = w.lock())
            if (!f->removed()) out.push_back(f);
    return out;
}


}  // namespace engine
