/*
 * Runs the search overlay: it takes a category from the home scene, shows that category's past
 * keywords and passes the chosen or typed keyword to the category's submit callback. The return
 * key, the search button, a picked suggestion and a history row all end in search(), which reads
 * the text from the field itself. onCreate builds the fixed parts once, beforeShow fills in the
 * category and the history, and afterShow creates the real input field from the description in
 * input_. Hiding undoes this in beforeHide and afterHide, so the next category starts fresh.
 */
#include "scenes/search/search.h"

#include <engine/native.h>
#include <engine/platform.h>

#include "shell/environment.h"
#include "shell/style.h"
#include "shell/tabBar.h"
#include "scenes/search/home.h"
#include "scenes/search/keywordHistory.h"

namespace {


// One line of 16-unit text + 10.
double historyRowHeight() { return engine::measureText("律师", engine::Font::regular(style::kBodyText)).height + 10; }

}  // namespace

SearchScene::SearchScene(const shell::Services& services) : svc_(services) {}

void SearchScene::onCreate(const engine::Params&) {
    const auto& d = engine::device();
    const double W = d.contentWidth, H = d.contentHeight;
    bandHeight_ = svc_.env.statusBarHeight + 40;
    // Gives keywordHistory::read a well-formed history to fall back on when the file cannot be
    // read.
    history_ = keywordHistory::empty();

    engine::Rect::make(viewPtr(), {.x = W / 2, .y = H / 2, .width = W, .height = H, .fill = style::kWhite});
    band_ = engine::Rect::make(viewPtr(), {.x = W / 2, .y = bandHeight_ / 2, .width = W, .height = bandHeight_});
    title_ = engine::Text::make(viewPtr(), {.text = "", .font = engine::Font::boldFont(style::kTitleText), .color = style::kWhite});
    title_->setAnchor(0, 0.5);
    title_->setPosition(45, svc_.env.statusBarHeight + 20);
    auto closeButton = engine::Image::make(viewPtr(), {.file = "assets/icon_close_w.png", .x = W - 25,
                                                       .y = svc_.env.statusBarHeight + 20, .width = 30, .height = 30});
    closeButton->setLabel("关闭");
    closeButton->onTap([this] { close(); });

    // The field: 10 from the left, leaving room for the 40-unit search
    // button and 5-unit gaps on the right.
    input_->x = 10 + (W - 60) / 2;
    // With W = 320 the field is 260 wide and runs from 10 to 270, and the button centred at 295
    // covers 275 to 315, which leaves 5 units on both sides of it.
    input_->width = W - 60;
    input_->height = 40;
    input_->y = bandHeight_ + 5 + input_->height / 2;
    input_->size = 16;
    input_->returnKey = "search";
    input_->resizeHeight = true;
    input_->group = viewPtr();

    searchButton_ = engine::Image::make(viewPtr(), {.file = "assets/icon_search.png", .x = W - 25, .y = input_->y,
                                                    .width = 40, .height = 40});
    searchButton_->setLabel("搜索");
    searchButton_->onTap([this] { search(); });
    // Stays hidden until afterShow has created the field and lined the button up with it.
    searchButton_->setVisible(false);

    const double listTop = bandHeight_ + 5 + input_->height + 5;
    rows_ = shell::RowList(
        [](const engine::RowRenderEvent& e) {
            // The cast matches only an exact std::string, which is what fillHistory stores; a row
            // holding anything else stays blank.
            const auto* keyword = std::any_cast<std::string>(e.params);
            if (!keyword) return;
            auto t = engine::Text::make(e.row, {.text = *keyword, .font = engine::Font::regular(style::kBodyText),
                                                .color = style::kKeywordBlue});
            t->setAnchor(0, 0.5);
            t->setPosition(10, e.height / 2);
        },
        {.lineVisible = false});
    list_ = engine::TableView::make(viewPtr(), {
        .left = 0, .top = listTop, .width = W, .height = H - listTop, .noLines = true,
        .onRowTouch = [this](const engine::RowTouchEvent& e) {
            // Acts on the press alone, so one touch runs one search. The field may not exist yet,
            // because afterShow creates it.
            if (e.phase != engine::RowTouchEvent::Phase::Press || !input_->input) return;
            const auto* keyword = std::any_cast<std::string>(e.params);
            if (!keyword) return;
            // The keyword must be in the field before search() runs, since search() takes its text
            // from there.
            svc_.inputs.putText(*input_->input, *keyword);
            search();
        },
        .listener = {},
        .source = rows_.source()});
    list_->setName("keywordHistory");
}

void SearchScene::beforeShow(const engine::Params& params) {
    svc_.tabBar.setTabBar(false);
    // Cleared first, so that a show without parameters does not go on working with the previous
    // category.
    info_ = nullptr;
    home_ = nullptr;
    if (params) {
        if (auto** info = params->ref<SearchCategory*>("info")) info_ = *info;
        if (auto** home = params->ref<HomeScene*>("home")) home_ = *home;
    }
    fillBand();
    fillHistory();
}

void SearchScene::fillBand() {
    if (!info_) return;
    band_->setFill(info_->bg);
    // The icon is made anew for each category, so one left from an earlier show has to go first.
    if (icon_) icon_->removeSelf();
    icon_ = engine::Image::make(viewPtr(), {.file = info_->icon, .x = 25, .y = svc_.env.statusBarHeight + 20,
                                            .width = 30, .height = 30});
    icon_->setLabel(info_->title + "列表");
    SearchCategory* info = info_;
    // The icon lists every entity of the category; the history stays as it is.
    icon_->onTap([info] { if (info->submit) info->submit(""); });
    title_->setText(info_->title);
    input_->hint = info_->hint;
    input_->autocomplete = info_->autocomplete;
    // The text handed in is ignored because search() reads the field. These entries are set before
    // afterShow passes input_ to reCreateInput.
    input_->submit = [this](const std::string&) { search(); };
    input_->autocompleteCallback = [this] { search(); };
}

void SearchScene::fillHistory() {
    // The file is read again on every show. When it gives no content the history in memory is
    // kept, so keywords survive within the session even if they could not be written.
    history_ = keywordHistory::read(engine::files::read(svc_.env.keywordPath), history_);
    rows_.clear();
    if (info_) {
        const double rowHeight = historyRowHeight();
        // get<std::string>() cannot fail here, because read keeps only strings from the file and
        // remember adds only strings.
        for (const auto& keyword : history_[info_->autocomplete]) rows_.add(keyword.get<std::string>(), rowHeight);
    }
    list_->setDataSource(rows_.source());
}

void SearchScene::afterShow(const engine::Params&) {
    svc_.inputs.reCreateInput({input_});
    if (auto& field = input_->input) {
        // The created field may differ in height from the 40 assumed in onCreate, so its centre is
        // computed again to keep the top edge 5 below the band: a band of 60 and a field of 30
        // give 65 + 15 = 80.
        field->setY(bandHeight_ + 5 + field->height() / 2);
        searchButton_->setY(field->y());
    }
    searchButton_->setVisible(true);
}

void SearchScene::search() {
    auto& inputs = svc_.inputs;
    // Without a field or a category nothing is searched or remembered, but the panel and the
    // keyboard are still put away below.
    if (input_->input && info_) {
        const std::string text = input_->input->text();
        // Remembered before the list opens. Searching "B" with the history ["A", "B"] leaves ["B",
        // "A"]; the rows on screen change only at the next beforeShow.
        keywordHistory::remember(history_, info_->autocomplete, text);
        // Written whole each time; a file that cannot be written is skipped.
        if (!svc_.env.keywordPath.empty()) engine::files::write(svc_.env.keywordPath, history_.dump());
        if (info_->submit) info_->submit(text);
    }
    inputs.setAutocomplete(false);
    engine::dismissKeyboard();
    inputs.moveGroupForKeyboard(nullptr, true, shell::Inputs::fieldMargin);
}

void SearchScene::close() {
    auto& inputs = svc_.inputs;
    inputs.setAutocomplete(false);
    engine::dismissKeyboard();
    inputs.moveGroupForKeyboard(nullptr, true, shell::Inputs::fieldMargin);
    engine::scenes().hideOverlay("slideDown", 400);
}

void SearchScene::beforeHide() {
    auto& inputs = svc_.inputs;
    // The panel lives in this overlay; whatever closes it takes the panel along.
    if (inputs.panelShownIn(view())) inputs.setAutocomplete(false);
    // Takes away the field that afterShow created; input_ itself stays and describes the next one.
    inputs.removeInput({input_});
    searchButton_->setVisible(false);
}

void SearchScene::afterHide() {
    if (icon_) icon_->removeSelf();
    icon_.reset();
    title_->setText("");
    // input_ outlives the overlay's closing, so text left here would carry over to the next
    // category.
    input_->text.clear();
    input_->hint.clear();
    input_->autocomplete.clear();
    // home_ is null when the overlay was shown without a home parameter.
    if (home_) home_->callBackBySearch();
    rows_.restart(*list_);
    // The newest keyword is in the first row, so the next show starts with it in view.
    list_->scrollToY(0);
}
