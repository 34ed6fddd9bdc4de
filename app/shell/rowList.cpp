/*
 * Keeps the rows in a state shared with the data sources handed out, so a source made earlier sees
 * rows that are added or cleared later.
 */
#include "shell/rowList.h"

#include <utility>

namespace shell {

RowList::RowList(Draw draw, engine::TableRowStyle style) : state_(std::make_shared<State>()) {
    state_->draw = std::move(draw);
    state_->style = style;
}

// The pointer given by rowParams goes straight into the vector: adding or clearing rows can make
// it invalid, so it must not be kept.
engine::TableDataSource RowList::source() const {
    std::shared_ptr<const State> s = state_;
    return {
        .rowCount = [s] { return static_cast<int>(s->rows.size()); },
        .rowHeight = [s](int i) { return s->rows[static_cast<std::size_t>(i)].height; },
        .renderRow = [s](const engine::RowRenderEvent& e) { if (s->draw) s->draw(e); },
        .rowStyle = [s](int) { return s->style; },
        .rowParams = [s](int i) -> const std::any* { return &s->rows[static_cast<std::size_t>(i)].record; },
    };
}

void RowList::add(std::any record, double height) { state_->rows.push_back({std::move(record), height}); }

void RowList::clear() { state_->rows.clear(); }

void RowList::restart(engine::TableView& table) {
    clear();
    table.setDataSource(source());
}

int RowList::size() const { return static_cast<int>(state_->rows.size()); }

// at() throws for an index out of range, a negative one included.
const std::any& RowList::record(int index) const { return state_->rows.at(static_cast<std::size_t>(index)).record; }

}  // namespace shell
