// What screen readers see and do: roles and names of the controls, table
// rows as pressable objects that come and go with the rows drawn, what is
// left out (off screen, clipped, covered, hidden), reading order, the
// focus an overlay takes and gives back, and the actions.
#include "engine_fixture.h"

#include <engine/accessibility.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QLineEdit>
#include <QWidget>

using namespace engine;

namespace {

std::vector<AccessibleNode> nodes() { return accessibleNodes(); }

// The view that shows the stage. It is not always the first top-level
// widget: a field's native editor made by an earlier test may come first.
QWidget* stageView() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QGraphicsView")) return w;
    return nullptr;
}

// Answers the first node of that name, or null. The pointer leads into `list`, so the list must
// outlive it.
const AccessibleNode* named(const std::vector<AccessibleNode>& list, const std::string& name) {
    for (const auto& n : list)
        if (n.name == name) return &n;
    return nullptr;
}

// Keeps the order of the list, so comparing the result checks the reading order as well as what is
// present.
std::vector<std::string> names(const std::vector<AccessibleNode>& list) {
    std::vector<std::string> out;
    for (const auto& n : list) out.push_back(n.name);
    return out;
}

// Takes a fresh list on each call, so a control that is covered or gone by now is not found and
// the answer is false.
bool press(const std::string& name) {
    const auto list = nodes();
    const AccessibleNode* n = named(list, name);
    return n && pressAccessible(*n);
}

// The default handler does nothing, but having one is what makes the text a control and not plain
// text.
std::shared_ptr<Text> tappableText(const std::string& text, double x, double y, std::function<void()> fn = [] {}) {
    auto t = Text::make(nullptr, {.text = text, .x = x, .y = y});
    t->onTap(std::move(fn));
    return t;
}

}  // namespace

TEST_F(EngineTest, ControlsHaveTheRoleAndNameOfWhatATapDoes) {
    ButtonOptions b{.x = 40, .y = 30, .width = 60, .height = 30, .label = "确定"};
    Button::make(nullptr, b);
    // The label takes the place of the shown text as the name; the table below looks for "查看全部案由".
    tappableText("查看全部", 160, 30)->setLabel("查看全部案由");
    auto sw = Switch::make(nullptr, {.x = 260, .y = 30, .on = true, .accessibleLabel = "记住我"});
    auto row = Group::make(nullptr);  // a tappable group: named by its texts in reading order
    Rect::make(row, {.x = 160, .y = 110, .width = 300, .height = 60, .fill = Color::gray(0.9f)});
    Text::make(row, {.text = "北京市", .x = 200, .y = 95});
    // Made after "北京市" but further left on the same line, so it comes first in the name:
    // "张三，北京市，执业十年".
    Text::make(row, {.text = "张三", .x = 60, .y = 95});
    Text::make(row, {.text = "执业十年", .x = 60, .y = 125});
    row->onTap([] {});
    Text::make(nullptr, {.text = "共找到12位律师", .x = 160, .y = 170});
    auto blocker = Rect::make(nullptr, {.x = 160, .y = 300, .width = 20, .height = 20});
    blocker->onTap([] {});
    // The tap handler alone would make this a control, so the Hidden role has to keep it out.
    blocker->setAccessibleRole(AccessibleRole::Hidden);
    auto swipe = Rect::make(nullptr, {.x = 160, .y = 340, .width = 20, .height = 20});
    swipe->onTouch([](const TouchEvent&) { return true; });  // a surface for swipes, no control
    TabBarOptions tabs;
    tabs.top = 400;
    tabs.height = 40;
    TabButton search, me;
    search.label = "搜索";
    me.label = "我";
    me.selected = true;
    tabs.buttons = {search, me};
    TabBar::make(nullptr, tabs);

    const auto list = nodes();
    struct Case {
        std::string name;
        AccessibleRole role;
        bool checked;
    };
    // The same kind of handler gives different roles: a tappable text is a link, a tappable group
    // a button. The selected tab reports itself as checked, as a switch that is on does.
    for (const Case& c : std::vector<Case>{{"确定", AccessibleRole::Button, false},
                                           {"查看全部案由", AccessibleRole::Link, false},
                                           {"记住我", AccessibleRole::CheckBox, true},
                                           {"张三，北京市，执业十年", AccessibleRole::Button, false},
                                           {"共找到12位律师", AccessibleRole::StaticText, false},
                                           {"搜索", AccessibleRole::Tab, false},
                                           {"我", AccessibleRole::Tab, true}}) {
        const AccessibleNode* n = named(list, c.name);
        ASSERT_NE(n, nullptr) << c.name << " among " << testing::PrintToString(names(list));
        EXPECT_EQ(roleWord(n->role), roleWord(c.role)) << c.name;
        EXPECT_EQ(n->checked, c.checked) << c.name;
        // Of the roles in this table, plain text is the one that offers no press.
        EXPECT_EQ(n->pressable, c.role != AccessibleRole::StaticText) << c.name;
    }
    // A control's caption and the texts inside a control are the control's.
    for (const std::string gone : {"张三", "北京市", "执业十年"})
        EXPECT_EQ(named(list, gone), nullptr) << gone;
    // Neither surface was given a name, so one that slipped in would show up as a pressable node
    // without a name.
    for (const auto& n : list) EXPECT_FALSE(n.name.empty() && n.pressable) << "the blocker and the swipe surface stay out";
    sw->setState(false);
    // `list` still holds the state from before the change, so the nodes are asked for again. The
    // temporary list lives until the end of this statement, long enough for the pointer into it.
    EXPECT_FALSE(named(nodes(), "记住我")->checked);
}

// A secure field is a password field to readers, whatever role it was given:
// on the desktop's bus an editable text with the password state ("password
// text"), whose value reads as bullets and whose name never holds the text.
TEST_F(EngineTest, APasswordFieldNeverReadsOutItsText) {
    auto plain = TextField::make(nullptr, {.x = 160, .y = 40, .width = 200, .height = 30, .placeholder = "帐号"});
    auto secret = TextField::make(nullptr, {.x = 160, .y = 100, .width = 200, .height = 30, .secure = true});
    secret->setLabel("密码");
    auto given = TextField::make(nullptr, {.x = 160, .y = 160, .width = 200, .height = 30, .placeholder = "确认密码",
                                           .secure = true});
    given->setAccessibleRole(AccessibleRole::TextField);
    rt().typeInto(*plain, "abc");
    rt().typeInto(*secret, "xyz");
    rt().typeInto(*given, "xyz");
    rt().processEvents();

    const auto list = nodes();
    for (const auto& [name, role] : std::vector<std::pair<std::string, AccessibleRole>>{
             {"帐号", AccessibleRole::TextField}, {"密码", AccessibleRole::PasswordField}, {"确认密码", AccessibleRole::PasswordField}}) {
        const AccessibleNode* n = named(list, name);
        ASSERT_NE(n, nullptr) << name << " among " << testing::PrintToString(names(list));
        EXPECT_EQ(roleWord(n->role), roleWord(role)) << name;
        EXPECT_TRUE(n->pressable) << name;
    }
    for (const auto& n : list) EXPECT_EQ(n.name.find("xyz"), std::string::npos) << n.name;

    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(stageView());
    ASSERT_NE(root, nullptr);
    int seen = 0;
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* c = root->child(i);
        const QString name = c->text(QAccessible::Name);
        if (name != QString::fromUtf8("帐号") && name != QString::fromUtf8("密码") && name != QString::fromUtf8("确认密码"))
            continue;
        ++seen;
        const bool password = name != QString::fromUtf8("帐号");
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(c->role(), QAccessible::EditableText);
        EXPECT_TRUE(c->state().editable);
        EXPECT_EQ(bool(c->state().passwordEdit), password);
        EXPECT_EQ(c->text(QAccessible::Value), password ? QString(3, QChar(0x2022)) : QString("abc"));
        for (auto t : {QAccessible::Name, QAccessible::Description, QAccessible::Help})
            EXPECT_FALSE(c->text(t).contains("xyz"));
        ASSERT_NE(c->actionInterface(), nullptr);
        EXPECT_EQ(c->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::setFocusAction()});
    }
    EXPECT_EQ(seen, 3);

    // The native editor of a secure field: a password text without a text
    // interface, so no text event of it (each character typed) reaches a reader.
    for (const auto& [field, password] : {std::pair{plain, false}, std::pair{secret, true}}) {
        QAccessibleInterface* editor = nullptr;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* le = qobject_cast<QLineEdit*>(w);
                le && le->text() == QString(password ? "xyz" : "abc") && le->placeholderText() != QString::fromUtf8("确认密码"))
                editor = QAccessible::queryAccessibleInterface(le);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(bool(editor->state().passwordEdit), password);
        EXPECT_EQ(editor->textInterface() == nullptr, password);
        if (password) {
            EXPECT_EQ(editor->role(), QAccessible::EditableText);
            EXPECT_EQ(editor->text(QAccessible::Value), QString(3, QChar(0x2022)));
            EXPECT_EQ(editor->text(QAccessible::Name), QString::fromUtf8("密码"));
        }
    }
}

TEST_F(EngineTest, ReadersSeeOnlyWhatIsOnScreenAndNotCovered) {
    tappableText("在屏幕上", 160, 100);
    tappableText("屏幕外", 500, 100);
    tappableText("透明", 160, 140)->setAlpha(0);
    auto box = Group::make(nullptr);
    box->setPosition(160, 200);
    // The clip is 20 units high, so the text 40 units below the group's origin falls outside it
    // and the one at the origin stays.
    box->setClip(100, 20);
    auto clipped = tappableText("裁掉", 0, 40);
    box->insert(clipped);
    auto inside = tappableText("框内", 0, 0);
    box->insert(inside);
    auto v = names(nodes());
    EXPECT_EQ(v, (std::vector<std::string>{"在屏幕上", "框内"}));

    // An alert covers the screen: only its own texts and buttons are seen.
    int pressed = -1;
    // The handler gets the button's place in the list, counted from 0, so "确认" answers 1. Starting
    // from -1 tells "not called" from the first button.
    showAlert("注意", "是否确定要关闭？", {"取消", "确认"}, [&](int i) { pressed = i; });
    v = names(nodes());
    EXPECT_EQ(v, (std::vector<std::string>{"注意", "是否确定要关闭？", "取消", "确认"}));
    EXPECT_FALSE(press("在屏幕上")) << "a covered control cannot be pressed";
    EXPECT_TRUE(press("确认"));
    EXPECT_EQ(pressed, 1);
    // Pressing an alert button also closes the alert, so what lay under it can be seen again.
    EXPECT_NE(named(nodes(), "在屏幕上"), nullptr);

    // The blocking activity indicator covers everything; shown without
    // blocking, it covers nothing.
    setActivityIndicator(true);
    EXPECT_EQ(named(nodes(), "在屏幕上"), nullptr);
    setActivityIndicator(true, false);
    EXPECT_NE(named(nodes(), "在屏幕上"), nullptr);
    setActivityIndicator(false);
}

TEST_F(EngineTest, ReadingOrderGoesByLinesFromTheTopEachFromTheLeft) {
    // "一" and "二" differ by 2 units in height and still count as one line, so the left one is read
    // first. The texts are made in another order than they are read, so the order of making cannot
    // pass for the right answer.
    Text::make(nullptr, {.text = "二", .x = 200, .y = 52});
    Text::make(nullptr, {.text = "三", .x = 40, .y = 90});
    Text::make(nullptr, {.text = "一", .x = 40, .y = 50});
    Text::make(nullptr, {.text = "四", .x = 120, .y = 91});
    EXPECT_EQ(names(nodes()), (std::vector<std::string>{"一", "二", "三", "四"}));
}

TEST_F(EngineTest, PressActionsDoWhatATapDoes) {
    std::vector<std::string> log;
    ButtonOptions b{.x = 40, .y = 30, .width = 60, .height = 30, .label = "登录"};
    b.onPress = [&] { log.push_back("press"); };
    b.onRelease = [&] { log.push_back("release"); };
    Button::make(nullptr, b);
    auto zones = Rect::make(nullptr, {.x = 160, .y = 100, .width = 200, .height = 40});
    zones->setLabel("找律师");
    zones->onTapAt([&](double x, double y) {
        if (zones->contentBounds().contains(x, y)) log.push_back("tapAt inside");
    });
    auto through = Rect::make(nullptr, {.x = 160, .y = 200, .width = 100, .height = 40});
    through->setLabel("穿过");
    through->onTapThrough([&] { log.push_back("through"); return true; });
    for (const std::string name : {"登录", "找律师", "穿过"}) EXPECT_TRUE(press(name)) << name;
    EXPECT_EQ(log, (std::vector<std::string>{"press", "release", "tapAt inside", "through"}));

    // Through the view's own interface, as the desktop's bridge calls it.
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(stageView());
    ASSERT_NE(root, nullptr);
    log.clear();
    rt().processEvents();
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* c = root->child(i);
        if (c->text(QAccessible::Name) != QString::fromUtf8("登录")) continue;
        ASSERT_NE(c->actionInterface(), nullptr);
        EXPECT_EQ(c->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        c->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    EXPECT_EQ(log, (std::vector<std::string>{"press", "release"}));

    // A control that went cannot be pressed.
    const auto before = nodes();
    const AccessibleNode* gone = named(before, "穿过");
    ASSERT_NE(gone, nullptr);
    through->removeSelf();
    EXPECT_FALSE(pressAccessible(*gone));
}

TEST_F(EngineTest, TableRowsAreReaderObjectsWhileTheyAreDrawn) {
    std::vector<std::string> touches;
    // A const int with a constant value can be read inside the lambdas below without being
    // captured.
    const int count = 40;
    TableDataSource source{
        .rowCount = [] { return count; },
        .rowHeight = [](int) { return 40.0; },
        .renderRow =
            [](const RowRenderEvent& e) {
                Text::make(e.row, {.text = "律师" + std::to_string(e.index), .x = 60, .y = 20});
                Text::make(e.row, {.text = std::to_string(e.index * 3) + "件", .x = 250, .y = 20});
                if (e.index == 2) e.row->setLabel("第三行");  // a name the app sets
            },
        .rowStyle = {},
        .rowParams = {},
    };
    // A height of 200 with rows of 40 shows exactly five rows, which is why five names are
    // expected at each position.
    TableViewOptions o{.left = 0, .top = 0, .width = 320, .height = 200};
    o.source = source;
    o.onRowTouch = [&](const RowTouchEvent& e) {
        touches.push_back((e.phase == RowTouchEvent::Phase::Press ? "press " : "release ") + std::to_string(e.index));
    };
    auto table = TableView::make(nullptr, o);
    // Asks for the nodes on each call, so the answer follows the scrolling. Only pressable nodes
    // are kept, which here are the rows.
    auto rowsSeen = [] {
        std::vector<std::string> out;
        for (const auto& n : nodes())
            if (n.pressable) out.push_back(n.name);
        return out;
    };
    EXPECT_EQ(rowsSeen(), (std::vector<std::string>{"律师0，0件", "律师1，3件", "第三行", "律师3，9件", "律师4，12件"}));
    EXPECT_TRUE(press("律师1，3件"));
    // A reader's press gives the row both phases, in the order a touch would.
    EXPECT_EQ(touches, (std::vector<std::string>{"press 1", "release 1"}));

    // Scrolled on: the rows that left are gone, the new ones come, and a row
    // group drawn again for another row does not keep the name set before.
    table->scrollToY(-400);
    auto seen = rowsSeen();
    EXPECT_EQ(seen.front(), "律师10，30件");
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "第三行"), 0);
    table->scrollToY(0);
    // Row 2 is drawn again on the way back, and its label is set again with it.
    EXPECT_EQ(rowsSeen()[2], "第三行");

    // The list scrolls by its action; at the end it asks for more as a drag does.
    std::vector<std::string> limits;
    o.listener = [&](const ScrollEvent& e) {
        if (e.phase == ScrollEvent::Phase::LimitReached) limits.push_back(e.direction);
    };
    // The listener was added to the options after the first table was made, so a new table is
    // built with it. The old one goes first, which leaves one scrollable node to find.
    table->removeSelf();
    table = TableView::make(nullptr, o);
    // Answers a copy, so the node stays usable after the list it came from is gone. With nothing
    // scrollable it answers a default node, which the check below turns into a failure.
    auto list = [] {
        for (const auto& n : nodes())
            if (n.scrollable) return n;
        return AccessibleNode{};
    };
    ASSERT_TRUE(list().scrollable);
    EXPECT_EQ(roleWord(list().role), "list");
    // The end lies at 200 - 40 * 40 = -1400. With steps of 160, as the step back below shows, the
    // ninth reaches it, and the steps after that still answer true while the offset stays put.
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(scrollAccessible(list(), 1));
    EXPECT_DOUBLE_EQ(table->contentOffset(), 200 - 40.0 * count);
    EXPECT_FALSE(limits.empty());
    // The direction is that of the content: at the end of the list it was moving up.
    EXPECT_EQ(limits.front(), "up");
    EXPECT_TRUE(scrollAccessible(list(), -1));
    EXPECT_DOUBLE_EQ(table->contentOffset(), 200 - 40.0 * count + 160);
}

TEST_F(EngineTest, AnOverlayTakesTheFocusAndGivesItBack) {
    tappableText("第一", 60, 40);
    tappableText("第二", 60, 80);
    // Answers an empty string when nothing has the focus.
    auto focused = [] {
        for (const auto& n : nodes())
            if (n.focused) return n.name;
        return std::string();
    };
    // Nothing has been pressed yet, so the focus is on the first control in reading order.
    EXPECT_EQ(focused(), "第一");
    EXPECT_TRUE(press("第二"));  // a press moves the focus to what was pressed
    EXPECT_EQ(focused(), "第二");
    showAlert("错误", "网络不可用", {"确定"}, [](int) {});
    EXPECT_EQ(focused(), "确定");
    EXPECT_TRUE(press("确定"));
    // The focus returns to the control that had it before the alert, not to the first one.
    EXPECT_EQ(focused(), "第二");

    // A panel sliding over part of the screen covers a control seen before:
    // it takes the focus though "第二" stays in sight, and gives it back.
    tappableText("第三", 250, 120);
    // A control that merely appears does not draw the focus to itself.
    EXPECT_EQ(focused(), "第二");
    auto panel = Group::make(nullptr);
    // Placed by its centre, it covers x from 180 to 320: "第三" at 250 lies under it and "第二" at 60
    // does not.
    auto bg = Rect::make(panel, {.x = 250, .y = 240, .width = 140, .height = 480});
    bg->onTouch([](const TouchEvent&) { return true; });
    bg->onTap([] {});
    // The surface takes touches and taps so they do not reach what is below, but a reader should
    // find only the button on it.
    bg->setAccessibleRole(AccessibleRole::Hidden);
    panel->insert(tappableText("关闭过滤", 250, 40));
    EXPECT_EQ(named(nodes(), "第三"), nullptr);
    EXPECT_EQ(focused(), "关闭过滤");
    // Hiding the panel is enough to give the focus back; it need not be removed.
    panel->setVisible(false);
    EXPECT_EQ(focused(), "第二");
}

namespace {
// A screen that shows one tappable text.
class TextScene : public Scene {
public:
    explicit TextScene(std::string text) : text_(std::move(text)) {}
    // The text goes into the scene's own view, so it moves with the screen during a transition.
    void onCreate(const Params&) override {
        auto t = Text::make(viewPtr(), {.text = text_, .x = 160, .y = 100});
        t->onTap([] {});
    }

private:
    std::string text_;
};
}  // namespace

TEST_F(EngineTest, AScreenOnItsWayOutIsNoLongerSeen) {
    scenes().add("first", [] { return std::make_unique<TextScene>("第一屏"); });
    scenes().add("second", [] { return std::make_unique<TextScene>("第二屏"); });
    scenes().gotoScene("first");
    rt().step(100);
    EXPECT_EQ(names(nodes()), std::vector<std::string>{"第一屏"});
    scenes().gotoScene("second", {.effect = "slideLeft", .time = 500});
    // 200 of the 500 ms have passed, so the change is still under way; the 500 ms stepped further
    // down take it past its end.
    rt().step(200);  // both screens are partly in sight
    ASSERT_TRUE(scenes().transitioning());
    EXPECT_EQ(names(nodes()), std::vector<std::string>{"第二屏"});
    // The new screen is already listed but refuses presses until it has arrived, so being seen and
    // being pressable are separate here.
    EXPECT_FALSE(press("第二屏")) << "screens take no presses while they move";
    rt().step(500);
    EXPECT_TRUE(press("第二屏"));
}
