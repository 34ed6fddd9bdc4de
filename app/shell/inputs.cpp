/*
 * Turns field descriptors into native text fields and reacts to their events. These arrive at
 * onFieldEvent, which drives two mechanisms: moveGroupForKeyboard shifts the stage and manages the
 * cover, and setAutocomplete builds, fills or closes the suggestion panel. Text typed into a
 * suggesting field goes through askSuggestions to the API and comes back through fillPanel, and a
 * pressed row ends in suggestionPicked. Putting the stage back is delayed, so hideKeyboardEnable
 * and keyboardEnable tell a timer that fires whether it still has work. Callbacks that may come
 * late check alive_ first, and suggestion answers check suggestionSeq_ too.
 */
#include "shell/inputs.h"
#include "shell/answer.h"

#include <engine/clock.h>
#include <engine/platform.h>

#include <algorithm>

#include "shell/apiClient.h"
#include "shell/environment.h"
#include "shell/service.h"
#include "shell/style.h"

namespace shell {

namespace {

constexpr double kLiftTime = 300;
constexpr double kRestoreWait = 200;
constexpr double kRestoreTime = 200;
// Counts from the start of the return, not from the hide request. With a wait of 200 and a return
// of 200, the cover goes 700 after the request, 300 after the stage is back at rest.
constexpr double kCoverLinger = 500;
constexpr double kPanelGap = 5;

// Moves the whole drawing (the stage) to vertical offset `y`.
engine::TweenHandle moveStage(double y, double time) {
    engine::TweenOptions o;
    o.y = y;
    o.time = time;
    return engine::tween(engine::stage().shared_from_this(), std::move(o));
}

}  // namespace

// The pointer form of any_cast gives null on a type mismatch instead of throwing, so the accepted
// types can be tried in turn. A null InputPtr or null shared list becomes an empty list, but null
// entries inside a list pass through, and the loops over lists have to skip them.
InputList inputListOf(const std::any& inputInfo) {
    if (const auto* list = std::any_cast<InputList>(&inputInfo)) return *list;
    if (const auto* one = std::any_cast<InputPtr>(&inputInfo)) return *one ? InputList{*one} : InputList{};
    if (const auto* shared = std::any_cast<std::shared_ptr<InputList>>(&inputInfo)) {
        return *shared ? **shared : InputList{};
    }
    return {};
}

// The margin counts only once the field reaches below the keyboard's top. With a content height of
// 480, a keyboard of 216 and a margin of 54, the top is at 264: a bottom of 264 gives 0, while a
// bottom of 300 gives 300 - (264 - 54) = 90.
double keyboardLift(double fieldBottom, double contentHeight, double keyboardHeight, double margin) {
    const double keyboardTop = contentHeight - keyboardHeight;
    if (fieldBottom <= keyboardTop) return 0;
    return fieldBottom - (keyboardTop - margin);
}

// The floor of 1 keeps the wrap width positive for very narrow fields: a width of 100 wraps at 90,
// a width of 8 at 1 instead of -2.
double suggestionRowHeight(double fieldWidth) {
    return engine::measureText("律师事务所", engine::Font::regular(style::kCaptionText), std::max(1.0, fieldWidth - 10)).height + 10;
}

Inputs::Inputs(const Environment& env, ApiClient& api) : env_(env), api_(api) {}

void Inputs::restoreKeyboard() { moveGroupForKeyboard(nullptr, true, fieldMargin); }

Inputs::~Inputs() {
    // Stopped first, so that the tween cannot move the stage again after it is set to 0 below.
    // Live fields are not taken down here, as their descriptors hold them.
    lift_.cancel();
    if (keyboardTouch) keyboardTouch->removeSelf();
    if (autocompletePanel) autocompletePanel->removeSelf();
    // The next app starts with the drawing in place. (An app that never
    // lifted it may live without an engine: the stage is left alone.)
    if (liftTarget_ != 0 || lift_.active()) engine::stage().setY(0);
}

// ---- fields ----------------------------------------------------------------

void Inputs::createInput(const InputPtr& info) {
    if (!info) return;
    engine::setKeyboardHeight(env_.keyboardHeight);
    engine::FieldOptions o;
    o.x = info->x;
    o.y = info->y;
    o.width = info->width;
    o.height = info->height;
    o.multiline = info->format == "box";
    // A text box takes no hint, keyboard kind or secure flag from its descriptor, and a one-line
    // field ignores `disable`.
    if (o.multiline) {
        o.editable = !info->disable;
    } else {
        o.placeholder = info->hint;
        if (!info->type.empty()) o.inputType = info->type;
        if (!info->inputType.empty()) o.inputType = info->inputType;
        o.secure = info->secure;
    }
    if (info->size) o.fontSize = *info->size;
    if (!info->returnKey.empty()) o.returnKey = info->returnKey;
    o.text = info->text;

    auto field = engine::TextField::make(info->group ? info->group.get() : nullptr, o);
    if (info->size && info->resizeHeight) field->fitHeightToFont();
    if (!info->label.empty()) field->setLabel(info->label);
    // The descriptor owns the field and the field keeps this listener, so a strong pointer here
    // would form a cycle that frees neither.
    std::weak_ptr<InputInfo> weakInfo = info;
    // alive_ dies with this object. Its weak copy lets a callback find out that `this` is gone
    // before using it, a pattern repeated in the timers, touches and answers below.
    std::weak_ptr<char> alive = alive_;
    field->setListener([this, alive, weakInfo](const engine::FieldEvent& e) {
        if (!alive.expired()) onFieldEvent(weakInfo, e);
    });
    info->input = field;
}

void Inputs::onFieldEvent(const std::weak_ptr<InputInfo>& weakInfo, const engine::FieldEvent& e) {
    auto info = weakInfo.lock();
    if (!info || !info->input) return;
    auto field = info->input;
    const bool suggests = !info->autocomplete.empty();
    switch (e.phase) {
        case engine::FieldEvent::Phase::Began:
            // Without a keyword the panel is built but stays invisible and sends no request; the
            // first edit does that. It is built before the cover is raised, so the cover ends up
            // in front and has to let touches through.
            if (suggests) setAutocomplete(true, info->autocomplete, std::nullopt, field, info->group,
                                          info->autocompleteCallback);
            moveGroupForKeyboard(field, false, fieldMargin);
            break;
        case engine::FieldEvent::Phase::Ended:
            // The panel stays up here, because a touch on the cover ends editing before the
            // suggestion row beneath receives its press.
            moveGroupForKeyboard(nullptr, true, fieldMargin);
            if (info->exit) info->exit(field->text());
            break;
        case engine::FieldEvent::Phase::Submitted:
            if (suggests) setAutocomplete(false);
            moveGroupForKeyboard(nullptr, true, fieldMargin);
            engine::dismissKeyboard();
            if (info->submit) info->submit(field->text());
            break;
        case engine::FieldEvent::Phase::Editing: {
            if (suppressEditing_ > 0) break;
            const std::string& text = e.text;
            if (!text.empty() && text.back() == '&') {
                // "&" at the end is taken out at once (it would cut a query
                // string short); the corrected text is then handled as usual.
                putText(*field, text.substr(0, text.size() - 1));
            }
            // Reads the field again rather than `text`, which still has the "&" after a
            // correction: for "ab&" the request asks about "ab".
            if (suggests) setAutocomplete(true, info->autocomplete, field->text(), field, nullptr,
                                          info->autocompleteCallback);
            break;
        }
    }
}

void Inputs::putText(engine::TextField& field, const std::string& text) {
    // Editing events delivered during setText find the counter above zero and are ignored. As a
    // counter it also survives nested calls, which a plain flag would not.
    ++suppressEditing_;
    field.setText(text);
    --suppressEditing_;
}

void Inputs::removeInput(const InputList& list) {
    for (const auto& info : list) {
        if (!info || !info->input) continue;
        auto field = std::move(info->input);
        info->input.reset();
        // Must be read while the field is still at hand; createInput puts this text into the next
        // field made from the descriptor.
        info->text = field->text();
        // A field taken down while edited ends its editing first, so the
        // drawing goes back and the keyboard leaves with it.
        if (field->focused()) engine::dismissKeyboard();
        field->setListener({});
        field->removeSelf();
    }
}

void Inputs::reCreateInput(const InputList& list) {
    for (const auto& info : list) {
        // Skips descriptors that still have a live field, so calling this twice does not make a
        // second one.
        if (info && !info->input) createInput(info);
    }
}

// ---- keyboard --------------------------------------------------------------

void Inputs::moveGroupForKeyboard(const std::shared_ptr<engine::TextField>& input, bool isHide, double padding) {
    std::weak_ptr<char> alive = alive_;
    auto& stage = engine::stage();
    if (isHide) {
        // A hide only announces the return. When editing moves straight to another field, that
        // field's Began clears the flag before the wait is over and the timer does nothing, which
        // keeps the stage from dropping and rising again.
        hideKeyboardEnable = true;
        engine::timer(kRestoreWait, [this, alive] {
            if (alive.expired() || !hideKeyboardEnable) return;
            keyboardEnable = false;
            // A lift still running has to stop before the stage position is read, or it would
            // compete with the return.
            lift_.cancel();
            if (engine::stage().y() != 0) {
                lift_ = moveStage(0, kRestoreTime);
                // Set as the return starts, not when it finishes: an active tween with target 0 is
                // how a later call recognises a drawing on its way back.
                liftTarget_ = 0;
            }
            if (!keyboardTouch) return;
            std::weak_ptr<engine::Rect> cover = keyboardTouch;
            engine::timer(kCoverLinger, [this, alive, cover] {
                // Editing may have begun again during the linger, in which case the cover is still
                // needed.
                if (alive.expired() || keyboardEnable) return;
                auto c = cover.lock();
                // Compares with the current cover, so a late timer cannot remove one raised after
                // it was set.
                if (c && c == keyboardTouch) {
                    keyboardTouch->removeSelf();
                    keyboardTouch.reset();
                }
            });
        });
        return;
    }

    keyboardEnable = true;
    const auto& d = engine::device();
    if (input) {
        // A drawing on its way back counts as at rest: the field is measured
        // where it will be, and the lift replaces the return.
        const bool returning = lift_.active() && liftTarget_ == 0;
        // A stage already lifted for an earlier field stays where it is, and no second lift is
        // measured on top of the first.
        if (stage.y() == 0 || returning) {
            // Takes the present offset out of the measured edge. With the stage at -40 on its way
            // back, a bottom seen at 260 will rest at 300, and that is what the lift must be
            // computed from.
            const double bottom = input->contentBounds().yMax - stage.y();
            const double lift = keyboardLift(bottom, d.contentHeight, env_.keyboardHeight, padding);
            if (lift > 0) {
                lift_.cancel();
                liftTarget_ = -lift;
                lift_ = moveStage(-lift, kLiftTime);
            }
        }
    }
    raiseKeyboardCover(padding);
    // Revokes a return that is still waiting on its timer.
    hideKeyboardEnable = false;
}

// The cover over the whole screen whose touch ends editing.
void Inputs::raiseKeyboardCover(double padding) {
    if (!keyboardTouch) {
        const auto& d = engine::device();
        std::weak_ptr<char> alive = alive_;
        // Rectangles are placed by their centre, so the extra height is shared between both ends:
        // with a content height of 480 and a padding of 54 the cover is 588 high and runs from -54
        // to 534.
        keyboardTouch = engine::Rect::make(nullptr, {.x = d.contentWidth / 2, .y = d.contentHeight / 2,
                                                     .width = d.contentWidth,
                                                     .height = d.contentHeight + 2 * padding,
                                                     .fill = style::kWhite});
        keyboardTouch->setAlpha(0.1);
        keyboardTouch->setName("keyboardTouch");
        keyboardTouch->onTouch([this, alive](const engine::TouchEvent& e) {
            if (alive.expired()) return false;
            if (e.phase == engine::TouchEvent::Phase::Began) endEditingFromCover();
            // With suggestions up the touch goes on, so a row under the cover
            // can still be pressed.
            return !autocompletePanel;
        });
        keyboardTouch->onTapThrough([this, alive] { return alive.expired() ? false : !autocompletePanel; });
        keyboardTouch->setAccessibleRole(engine::AccessibleRole::Hidden);
    }
    // Repeated for an existing cover too, since other objects may have been brought to the front
    // since it was made.
    keyboardTouch->toFront();
}

void Inputs::endEditingFromCover() {
    engine::dismissKeyboard();
    moveGroupForKeyboard(nullptr, true, fieldMargin);
}

// ---- suggestions -----------------------------------------------------------

void Inputs::setAutocomplete(bool isShow, const std::string& key, const std::optional<std::string>& keyword,
                             const std::shared_ptr<engine::TextField>& target, engine::GroupPtr group,
                             std::function<void()> autocompleteCallback) {
    if (!isShow) {
        closePanel();
        return;
    }
    if (!target) return;
    if (!autocompletePanel) buildPanel(target, group);
    panelTarget_ = target;
    panelCallback_ = std::move(autocompleteCallback);

    // Old rows go and the panel turns invisible on each call, until fillPanel has an answer to
    // show.
    suggestions_.restart(*autocompleteTable);
    autocompleteTable->scrollToY(0);
    autocompletePanel->setAlpha(0);
    // Raised even when no request follows, so an answer to an earlier keyword cannot fill the
    // panel after the keyword is gone.
    const long seq = ++suggestionSeq_;
    if (key.empty() || !keyword) return;
    askSuggestions(key, *keyword, target, seq);
}

void Inputs::closePanel() {
    if (autocompletePanel) autocompletePanel->removeSelf();
    autocompletePanel.reset();
    autocompleteTable.reset();
    suggestions_.clear();
    panelTarget_.reset();
    panelCallback_ = nullptr;
    ++suggestionSeq_;  // answers still on their way find no panel
}

// The panel under `target`: a white page that takes every touch, and the
// table of suggestion rows on it.
void Inputs::buildPanel(const std::shared_ptr<engine::TextField>& target, const engine::GroupPtr& group) {
    autocompletePanel = engine::Group::make(group ? group.get() : nullptr);
    autocompletePanel->setName("autocompletePanel");
    engine::Group* parent = autocompletePanel->parent();
    const engine::Bounds b = target->contentBounds();
    // Positions are converted to the parent's coordinates, so they still hold when the stage
    // moves. The width comes from two converted corners and thus follows the parent's scale.
    const engine::Point topLeft = parent->contentToLocal(b.xMin, b.yMax + kPanelGap);
    const engine::Point bottomRight = parent->contentToLocal(b.xMax, b.yMax);
    const double width = bottomRight.x - topLeft.x;
    const double height = engine::device().contentHeight;
    // The rectangle wants its centre while the table below wants its top left corner: a left edge
    // of 20 with a width of 200 gives x = 120.
    auto bg = engine::Rect::make(autocompletePanel, {.x = topLeft.x + width / 2, .y = topLeft.y + height / 2,
                                                     .width = width, .height = height, .fill = style::kWhite});
    bg->onTouch([](const engine::TouchEvent&) { return true; });
    bg->onTap([] {});
    bg->setAccessibleRole(engine::AccessibleRole::Hidden);  // it only keeps taps from the screen beneath
    std::weak_ptr<char> alive = alive_;
    std::weak_ptr<engine::TextField> weakTarget = target;
    engine::TableViewOptions t;
    t.left = topLeft.x;
    t.top = topLeft.y;
    t.width = width;
    t.height = height;
    t.noLines = true;
    suggestions_ = RowList([weakTarget](const engine::RowRenderEvent& ev) {
        const auto* row = std::any_cast<nlohmann::json>(ev.params);
        if (!row) return;
        // The rows hold the field weakly and fall back to the caption size once it is gone or
        // reports no font size.
        auto field = weakTarget.lock();
        const double size = field && field->fontSize() > 0 ? field->fontSize() : style::kCaptionText;
        auto label = engine::Text::make(ev.row, {.text = textOf(shell::field(*row, "label")).value_or(""),
                                                 .font = engine::Font::regular(size)});
        label->setAnchor(0, 0.5);
        label->setPosition(5, ev.height / 2);
        if (const nlohmann::json& d = shell::field(*row, "desc"); d.is_string()) {
            auto desc = engine::Text::make(ev.row, {.text = d.get<std::string>(), .font = engine::Font::regular(size)});
            desc->setAnchor(0, 0.5);
            desc->setPosition(label->x() + label->width() + 5, ev.height / 2);
        }
    }, {.lineVisible = false});
    // Taken after the assignment above, so the table reads from the new list and not the one it
    // replaced.
    t.source = suggestions_.source();
    t.onRowTouch = [this, alive](const engine::RowTouchEvent& ev) {
        if (alive.expired() || ev.phase != engine::RowTouchEvent::Phase::Press || !ev.params) return;
        if (const auto* row = std::any_cast<nlohmann::json>(ev.params)) suggestionPicked(*row);
    };
    autocompleteTable = engine::TableView::make(autocompletePanel, std::move(t));
    autocompletePanel->toFront();
}

void Inputs::suggestionPicked(const nlohmann::json& row) {
    auto field = panelTarget_.lock();
    if (!field) return;
    // Copied now because closing the panel clears panelCallback_. The label is likewise read
    // before the close, which also drops the rows. The callback runs last, with the text in place
    // and the panel gone.
    auto callback = panelCallback_;
    putText(*field, textOf(shell::field(row, "label")).value_or(""));
    setAutocomplete(false);
    engine::dismissKeyboard();
    moveGroupForKeyboard(nullptr, true, fieldMargin);
    if (callback) callback();
}

void Inputs::askSuggestions(const std::string& key, const std::string& term,
                            const std::shared_ptr<engine::TextField>& target, long seq) {
    std::weak_ptr<char> alive = alive_;
    std::weak_ptr<engine::TextField> weakTarget = target;
    // Computed here, while the target is certain to exist, and carried along to the answer.
    const double rowHeight = suggestionRowHeight(target->width());
    api_.callApi(
        service::data::autocomplete(key), "GET", nlohmann::json{{"term", term}},
        [this, alive, seq, term, weakTarget, rowHeight](const nlohmann::json& result) {
            if (alive.expired()) return;
            auto field = weakTarget.lock();
            // Answers overtake each other: only the latest request's, for the
            // text still in the field, fills the panel.
            if (seq != suggestionSeq_ || !field || field->text() != term) return;
            fillPanel(result, rowHeight);
        },
        {}, {.hideActivityIndicator = true});
}

void Inputs::fillPanel(const nlohmann::json& result, double rowHeight) {
    // Each early return up to the setAlpha call leaves the panel as setAutocomplete left it, at
    // alpha 0.
    if (!isSuccess(result)) return;
    const nlohmann::json& suggestions = listOf(shell::field(result, "response"));
    if (suggestions.empty()) return;
    if (!autocompletePanel || !autocompleteTable) return;
    autocompletePanel->setAlpha(1);
    if (autocompleteTable->removed()) return;
    // Counts accepted rows only, so an entry without a label does not use up one of the
    // kSuggestionRows places.
    std::size_t kept = 0;
    for (const auto& suggestion : suggestions) {
        if (kept == kSuggestionRows) break;
        // A suggestion is its label: without a readable one there is nothing to offer.
        if (!textOf(shell::field(suggestion, "label"))) continue;
        ++kept;
        suggestions_.add(suggestion, rowHeight);
    }
    // The table is told once, after the whole batch is in the list.
    if (kept > 0) autocompleteTable->rowsAppended();
}

}  // namespace shell
