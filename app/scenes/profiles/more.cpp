/*
 * Shows a complete list of related names with their counts on one page and leads from a row to the
 * judgments behind it. beforeShow builds the page at the first opening and empties it at later
 * ones; afterShow then has showList fetch the rows. showList also stores the opening's parameters,
 * because rowTouched needs them later to describe the chosen row to the listReport scene. A return
 * from that scene is marked by a navigator hold, and then the rows are left as they are.
 */
#include "scenes/profiles/more.h"

#include <engine/platform.h>

#include "shell/accessibleNames.h"
#include "shell/alerts.h"
#include "shell/apiClient.h"
#include "shell/environment.h"
#include "shell/navigator.h"
#include "shell/style.h"
#include "shell/tabBar.h"
#include "shell/charts.h"
#include "shell/service.h"

using nlohmann::json;

namespace profiles {

namespace {
constexpr double kMinNameFont = 12;

// Drops the last UTF-8 character.
void popCharacter(std::string& s) {
    while (!s.empty()) {
        const unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        // Continuation bytes have the form 10xxxxxx, so bytes are removed from the end until one
        // without it has gone. For 企, stored as E4 BC 81, that takes off 81 and BC and stops after
        // E4.
        if ((c & 0xC0) != 0x80) break;
    }
}
}  // namespace

// A null value is left out, so the next scene sees the parameter as missing. There reportHeading
// uses name and rel, while reportSearchParams sends the ids and lets the row's key replace
// relType.
json moreRowReportParams(const json& id, const json& baseType, const json& name, const json& relType,
                         const json& row) {
    json p = json::object();
    auto put = [&p](const char* key, const json& v) {
        if (!v.is_null()) p[key] = v;
    };
    put("id", id);
    put("baseType", baseType);
    put("name", name);
    put("relType", relType);
    if (row.is_object()) {
        put("rel", shell::field(row, "name"));
        put("relId", shell::field(row, "id"));
        put("key", shell::field(row, "key"));
    }
    return p;
}

// The font shrinks in steps of 1 down to kMinNameFont, and only then is the text cut. If
// characters were as wide as the font size, ten of them in 100 would still need 120 at size 12, so
// seven stay with the ellipsis, 96 wide. When not even one character fits, the ellipsis alone is
// returned.
FittedLine fitOneLine(const std::string& text, double fontSize, double maxWidth) {
    FittedLine out{text, fontSize};
    auto width = [](const std::string& t, double size) { return engine::measureText(t, engine::Font::regular(size)).width; };
    while (out.fontSize > kMinNameFont && width(out.text, out.fontSize) > maxWidth) out.fontSize -= 1;
    if (width(out.text, out.fontSize) <= maxWidth) return out;
    std::string cut = text;
    while (!cut.empty() && width(cut + "…", out.fontSize) > maxWidth) popCharacter(cut);
    out.text = cut + "…";
    return out;
}

MoreScene::MoreScene(const shell::Services& services) : svc_(services) {}

void MoreScene::buildPage() {
    const auto& d = engine::device();
    const double W = d.contentWidth, H = d.contentHeight, top = svc_.env.statusBarHeight;
    auto page = engine::Rect::make(viewPtr(), {.width = W, .height = H});
    page->setAnchor(0, 0);
    heading_ = engine::Text::make(viewPtr(), {.text = "查看全部", .font = engine::Font::regular(style::kBodyText), .width = W - 50});
    heading_->setAnchor(0, 0);
    heading_->setPosition(10, top + 5);
    auto close = engine::Image::make(viewPtr(), {.file = "assets/icon_close.png", .width = 30, .height = 30});
    close->setAnchor(1, 0.5);
    close->setPosition(W - 5, heading_->y() + heading_->height() / 2);
    close->setLabel("关闭");
    close->onTap([this] { svc_.navigator.backTo("slideDown"); });

    const engine::Font countFont = engine::Font::boldFont(style::kBodyText);
    // Five digits set the column's width for the whole list, so the names have the same room
    // whatever their count.
    countColumn_ = engine::measureText("88888", countFont).width;
    // Names are kept to one line, so a single height serves the whole list: 10 above and 10 below
    // the text.
    rowHeight_ = 20 + engine::measureText("8", engine::Font::regular(style::kBodyText)).height;
    const double listTop = heading_->y() + heading_->height() + 5;
    // This assignment has to come before the table is made, which takes its source from rows_.
    rows_ = shell::RowList([this](const engine::RowRenderEvent& e) { renderRow(e); }, {.lineVisible = false});
    list_ = engine::TableView::make(viewPtr(), {
        .left = 0, .top = listTop, .width = W, .height = H - 5 - listTop,
        .onRowTouch = [this](const engine::RowTouchEvent& e) { rowTouched(e); },
        .listener = {},
        .source = rows_.source(),
    });
}

void MoreScene::renderRow(const engine::RowRenderEvent& e) {
    const json* row = e.params ? std::any_cast<json>(e.params) : nullptr;
    if (!row || !row->is_object()) return;
    auto count = engine::Text::make(e.row, {.text = shell::valueText(shell::field(*row, "count")),
                                            .font = engine::Font::boldFont(style::kBodyText), .color = style::kCountBlue});
    count->setAnchor(1, 0.5);
    count->setPosition(e.width - 10, e.height / 2);
    // The 20 is the margin of 10 on both sides and the 5 the gap before the count. A row 320 wide
    // with a count column of 50 leaves 245.
    const double room = e.width - 20 - countColumn_ - 5;
    const FittedLine line = fitOneLine(shell::valueText(shell::field(*row, "name")), 16, room);
    // A tap opens the judgments counted: the row says so to a reader.
    e.row->setLabel(shell::countLinkName(count->text(), shell::valueText(shell::field(*row, "name"))));
    auto name = engine::Text::make(e.row, {.text = line.text, .font = engine::Font::regular(line.fontSize)});
    name->setAnchor(0, 0.5);
    name->setPosition(10, e.height / 2);
}

void MoreScene::rowTouched(const engine::RowTouchEvent& e) {
    if (e.phase != engine::RowTouchEvent::Phase::Release) return;
    const json* row = e.params ? std::any_cast<json>(e.params) : nullptr;
    if (!row) return;
    svc_.navigator.hold(name());
    svc_.navigator.forwardTo("listReport", engine::Table::make(moreRowReportParams(id_, baseType_, name_, relType_, *row)));
}

void MoreScene::beforeShow(const engine::Params& params) {
    // This comes before the hold test because the listReport scene turns the tab bar on, so it
    // must be hidden again on the way back too.
    svc_.tabBar.setTabBar(false);
    if (shell::Navigator::isHeld(params)) return;
    if (!list_) {
        buildPage();
    } else {
        rows_.restart(*list_);
        list_->scrollToY(0);
    }
    if (params && params->has("title")) heading_->setText(params->text("title"));
}

void MoreScene::afterShow(const engine::Params& params) {
    if (!shell::Navigator::releaseHold(params)) showList(params);
}

void MoreScene::showList(const engine::Params& params) {
    // A list still on its way for an earlier opening is dropped. The whole
    // list is one page.
    pager_.restart();
    const auto ticket = pager_.request();
    if (!ticket) return;
    auto get = [&params](const char* key) {
        const json* v = params ? params->get(key) : nullptr;
        return v ? *v : json();
    };
    // A parameter that was not passed becomes null here, which clears the value of an earlier
    // opening and is later skipped by moreRowReportParams.
    relType_ = get("relType");
    id_ = get("id");
    name_ = get("name");
    baseType_ = get("baseType");
    json query = json::object();
    if (const json key = get("key"); !key.is_null()) query["key"] = key;
    const std::string path = service::data::fullList(shell::valueText(baseType_), shell::valueText(id_),
                                                     shell::valueText(get("type")));
    std::weak_ptr<char> alive = alive_;
    // Without a key the call gets no query at all, not an empty object.
    svc_.api.callApi(
        path, "GET", query.empty() ? nullptr : &query,
        [this, alive, t = *ticket](const json& result) {
            // The expiry test has to come first, since pager_ belongs to the scene.
            if (alive.expired() || !pager_.accept(t)) return;
            pager_.end();
            const json* page = shell::successPage(result);
            if (!page) {
                svc_.alerts.showMessage(shell::field(result, "lastError"), "取得查看全部列表失败",
                                 std::string("查看全部列表"));
                return;
            }
            const json& list = shell::field(*page, "list");
            std::size_t kept = 0;
            for (const auto& record : list) {
                // The limit counts rows kept, so records skipped below do not use it up.
                if (kept == shell::kSeeAllRows) break;
                // A row without a believable count is not a row of this list.
                if (!record.is_object() || !shell::countOf(shell::field(record, "count"))) continue;
                rows_.add(record, rowHeight_);
                ++kept;
            }
            if (kept > 0) list_->rowsAppended();
        },
        [this, alive, t = *ticket](const json& result, std::optional<int> status) {
            if (alive.expired() || !pager_.accept(t)) return;
            svc_.api.showCallFailure(result, status);
        });
}

}  // namespace profiles
