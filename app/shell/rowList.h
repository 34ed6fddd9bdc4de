// The rows of a list screen as the screen's own records: each row's record
// and height, how a row is drawn and its colours. The screen's table view
// draws from source(): only the rows in view are drawn, from these records.
//
//   rows_ = shell::RowList(draw, style);
//   table = TableView::make(parent, {..., .source = rows_.source()});
//   rows_.add(record, height); ... table->rowsAppended(); // rows at the end
//   rows_.restart(*table);                                // a new list, at the top
#pragma once
#include <engine/widgets.h>

#include <any>
#include <functional>
#include <memory>
#include <vector>

namespace shell {

class RowList {
public:
    using Draw = std::function<void(const engine::RowRenderEvent&)>;

    explicit RowList(Draw draw = {}, engine::TableRowStyle style = {});

    // The table's data source over these rows; it shares the records, so it
    // stays valid whatever is destroyed first.
    engine::TableDataSource source() const;

    // A row at the end: its record (handed to the draw and to the table's
    // touches as the row's params) and its height.
    void add(std::any record, double height);
    void clear();
    // No rows any more, and `table` (drawing from source()) shows none: its
    // scroll stopped and back at the top, a pressed row forgotten.
    void restart(engine::TableView& table);
    int size() const;
    bool empty() const { return size() == 0; }
    const std::any& record(int index) const;

private:
    struct Row {
        std::any record;
        double height = 0;
    };
    struct State {
        std::vector<Row> rows;
        Draw draw;
        engine::TableRowStyle style;
    };
    std::shared_ptr<State> state_;
};

}  // namespace shell
