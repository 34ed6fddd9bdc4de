// Widgets drawn by the engine: button, tab bar from an image sheet, table view
// with lazily drawn rows, scroll view, check-box switch.
#pragma once
#include <engine/display.h>

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct ButtonOptions {
    double x = 0, y = 0, width = 0, height = 0;  // centre and size
    std::string label{};
    Font font = Font::regular(16);
    Color labelColor = Color::gray(0), labelOverColor = Color::gray(0);
    Color fill = Color{0, 0, 0, 0}, overFill = Color{0, 0, 0, 0};
    double cornerRadius = 0;
    Stroke stroke{};
    std::string defaultFile{}, overFile{};  // image button when set
    std::string accessibleLabel{};        // defaults to `label`
    std::function<void()> onPress{};
    std::function<void()> onRelease{};  // a release inside the button
};

class Button : public Group {
public:
    static std::shared_ptr<Button> make(Group* parent, ButtonOptions o);
    static std::shared_ptr<Button> make(const GroupPtr& p, ButtonOptions o) { return make(p.get(), std::move(o)); }
    void setText(const std::string& t);
    std::string text() const;
    void setEnabled(bool e);
    std::string kind() const override { return "button"; }
    struct State;
    using Group::Group;
    std::shared_ptr<State> state_{};
};

struct TabButton {
    std::string id{}, label{};
    std::string defaultFile{}, overFile{};
    double width = 18, height = 18;
    double size = 9;
    Color labelColor = Color::gray(0.5), labelOverColor = Color::rgb(20, 40, 80);
    bool selected = false;
    std::function<void()> onPress{};
};

struct TabBarOptions {
    double left = 0, top = 0, width = 320, height = 38.4;
    ImageSheet sheet{};       // background pieces come from its frames
    int backgroundFrame = 6, leftFrame = 6, middleFrame = 6, rightFrame = 6;
    double pieceWidth = 6;  // selected-tab background pieces
    std::vector<TabButton> buttons{};
};

class TabBar : public Group {
public:
    static std::shared_ptr<TabBar> make(Group* parent, TabBarOptions o);
    // Marks button `index` (0-based) selected; runs its onPress when asked.
    void setSelected(int index, bool invokePress = false);
    int selected() const;
    std::string kind() const override { return "tabbar"; }
    struct State;
    using Group::Group;
    std::shared_ptr<State> state_{};
};

struct TableRow {
    double height = 40;
    Color rowColor = Color::gray(1), rowOverColor = Color::gray(0.93);
    Color lineColor = Color::gray(0.88);
    bool lineVisible = true;
    std::any params{};
};

struct RowRenderEvent {
    int index = 0;  // 0-based
    Group* row = nullptr;
    double width = 0, height = 0;
    const std::any* params = nullptr;
};

struct RowTouchEvent {
    enum class Phase { Press, Release, Cancelled };
    Phase phase = Phase::Press;
    int index = 0;
    const std::any* params = nullptr;
};

struct ScrollEvent {
    enum class Phase { Began, Moved, Ended, LimitReached };
    Phase phase = Phase::Began;
    std::string direction{};  // with LimitReached: "up" (end of content) or "down" (its top)
};

// A row's colours and its bottom line.
struct TableRowStyle {
    Color rowColor = Color::gray(1), rowOverColor = Color::gray(0.93);
    Color lineColor = Color::gray(0.88);
    bool lineVisible = true;
};

// Where a table's rows come from: how many, how tall, how each is drawn.
// The table asks for a row's drawing when the row comes into view, into a row
// group taken from its pool (origin at the row's top-left; the group holds
// only the row's background then); a row leaving the view gives the group back.
struct TableDataSource {
    std::function<int()> rowCount{};
    std::function<double(int index)> rowHeight{};
    std::function<void(const RowRenderEvent&)> renderRow{};
    std::function<TableRowStyle(int index)> rowStyle{};          // empty: TableRowStyle{}
    std::function<const std::any*(int index)> rowParams{};       // handed to renders and touches
};

struct TableViewOptions {
    double left = 0, top = 0, width = 320, height = 480;
    Color background = Color::gray(1);
    bool hideBackground = false;
    bool noLines = false;
    bool isBounceEnabled = true;
    std::function<void(const RowRenderEvent&)> onRowRender{};  // rows added with insertRow
    std::function<void(const RowTouchEvent&)> onRowTouch{};
    std::function<void(const ScrollEvent&)> listener{};
    TableDataSource source{};  // when it has a rowCount, rows come from it (not insertRow)
};

// Rows are drawn only while in view (plus a small margin); a row leaving the
// view hands its group back to a pool that the next row coming into view
// takes from, so memory and work follow the view, not the list. Rows come
// from a data source, or from the table's own row list (insertRow).
class TableView : public Group {
public:
    static std::shared_ptr<TableView> make(Group* parent, TableViewOptions o);
    static std::shared_ptr<TableView> make(const GroupPtr& p, TableViewOptions o) { return make(p.get(), std::move(o)); }
    void insertRow(TableRow row);
    void deleteAllRows();
    int numRows() const;
    double rowHeight(int index) const;
    const std::any* rowParams(int index) const;
    void scrollToY(double y, double time = 0);
    double contentOffset() const;  // 0 at the top, negative when scrolled down
    double contentHeight() const;
    int drawnRows() const;
    int rowGroupsBuilt() const;  // row groups made so far: those in view and the pool's
    // Rows from `source` from now on (the row list is emptied); scrolled to the top.
    void setDataSource(TableDataSource source);
    // Reads the rows again (count and heights) and redraws those in view.
    void reloadData();
    // Reads the rows the source gained at its end: rows already drawn keep
    // their drawing (a pressed one its highlight), new ones in view are drawn.
    // A source that has fewer rows than before is read again (reloadData).
    void rowsAppended();
    std::string kind() const override { return "tableview"; }
    struct State;
    using Group::Group;
    std::shared_ptr<State> state_{};
};

struct ScrollViewOptions {
    double left = 0, top = 0, width = 320, height = 480;
    bool horizontalScrollDisabled = true, verticalScrollDisabled = false;
    bool isBounceEnabled = true;
    bool hideBackground = true;
    Color background = Color::gray(1);
    std::function<void(const ScrollEvent&)> listener{};
};

class ScrollView : public Group {
public:
    static std::shared_ptr<ScrollView> make(Group* parent, ScrollViewOptions o);
    static std::shared_ptr<ScrollView> make(const GroupPtr& p, ScrollViewOptions o) { return make(p.get(), std::move(o)); }
    // The scrolled content; insert children here (content coordinates start at 0,0).
    Group& content() const;
    void insertContent(const ObjectPtr& child);
    void scrollTo(double x, double y, double time = 0);  // offsets, <= 0
    Point contentOffset() const;
    void setScrollHeight(double h);  // 0: follow the content's bounds
    double viewHeight() const;
    std::string kind() const override { return "scrollview"; }
    struct State;
    using Group::Group;
    std::shared_ptr<State> state_{};
};

struct SwitchOptions {
    double x = 0, y = 0, width = 20, height = 20;
    bool on = false;
    std::string onFile{}, offFile{};  // checkbox images; drawn boxes when empty
    std::string accessibleLabel{};
    std::function<void(bool)> onPress{};
};

class Switch : public Group {
public:
    static std::shared_ptr<Switch> make(Group* parent, SwitchOptions o);
    bool isOn() const;
    void setState(bool on);
    std::string kind() const override { return "switch"; }
    struct State;
    using Group::Group;
    std::shared_ptr<State> state_{};
};

}  // namespace engine
