/*
 * Shows one entity's profile from two separate answers: one fills the header and the figures, the
 * other builds the chart sections beneath. afterShow loads at once when an id is given; otherwise
 * lookUp first turns a name into an id. reset raises generation_, and callbacks holding an older
 * value do nothing. The two answers may come in either order, so layoutHeader moves sections
 * already drawn, and tap actions read the entity's name only when used. sectionContent is kept
 * free of the scene and gets its actions passed in.
 */
#include "scenes/profiles/profile.h"

#include <engine/native.h>
#include <engine/platform.h>

#include <algorithm>

#include "shell/alerts.h"
#include "shell/apiClient.h"
#include "shell/environment.h"
#include "shell/navigator.h"
#include "shell/screenKit.h"
#include "shell/style.h"
#include "shell/tabBar.h"
#include "shell/service.h"

using nlohmann::json;

namespace profiles {

namespace {

constexpr double kIconSize = 62;
constexpr double kStripHeight = 90;
constexpr double kIndustryFont = 16;

using shell::field;

bool present(const json& v) { return !v.is_null(); }

// A chart count; anything that is not a believable count reads as nothing.
std::optional<double> count(const json& v) {
    const auto n = shell::countOf(v);
    return n ? std::optional<double>(static_cast<double>(*n)) : std::nullopt;
}

// The first `cap` elements of a list (a block of a hostile answer may hold
// any number of rows; the service sends a handful).
json capped(const json& list, std::size_t cap) {
    const json& l = shell::listOf(list);
    if (l.size() <= cap) return l;
    json out = json::array();
    for (std::size_t i = 0; i < cap; ++i) out.push_back(l[i]);
    return out;
}

// Ranked rows with a believable count; the rest are not shown.
json rankedRows(const json& list) {
    json out = json::array();
    for (const auto& row : shell::listOf(list)) {
        if (out.size() == shell::kRankedRows) break;
        // Rows without a count do not use up a rank: if the second is unusable, the third is shown
        // in its place.
        if (row.is_object() && shell::countOf(field(row, "count"))) out.push_back(row);
    }
    return out;
}

// How a block becomes a chart: its relation, its see-all list and its chart.
struct BlockRule {
    const char* block;
    const char* relType;  // null: none (the court and judge lists, the charts without a list)
    const char* seeAllType;
    enum class Chart { None, Client, Categories, Levels, Years } chart;
    bool ranked;  // has a ranked list with report parameters
};

// A block needs a row here as well as in the kinds' section lists; without one, sectionContent
// returns a bare title. A null relType leaves that parameter out of the see-all and report
// parameters, while seeAllType still names the list to fetch.
constexpr BlockRule kRules[] = {
    {"clientData", "client", "client", BlockRule::Chart::Client, true},
    {"causeData", "cause", "cause", BlockRule::Chart::Categories, true},
    {"levelData", nullptr, nullptr, BlockRule::Chart::Levels, false},
    {"yearlyData", nullptr, nullptr, BlockRule::Chart::Years, false},
    {"lawfirmData", "lawfirm", "lawfirm", BlockRule::Chart::None, true},
    {"lawyerData", "lawyer", "lawyer", BlockRule::Chart::None, true},
    {"courtData", nullptr, "court", BlockRule::Chart::Categories, true},
    {"judgeData", nullptr, "judge", BlockRule::Chart::None, true},
};

const BlockRule* ruleOf(const std::string& block) {
    for (const auto& r : kRules)
        if (block == r.block) return &r;
    return nullptr;
}

}  // namespace

bool sectionDrawn(const SectionLayout& section, const json& response) {
    const json& block = field(response, section.block.c_str());
    const json& list = field(block, "list");
    // A block without a list array is not drawn even when needsRows is false, and that includes
    // its pie. An empty array passes only when needsRows is false.
    if (!list.is_array()) return false;
    return !section.needsRows || !list.empty();
}

shell::ChartContent sectionContent(const SectionLayout& section, const json& block, const ProfileKind& kind,
                                   const json& entityId, const std::string& name,
                                   const std::function<std::string()>& currentName, const SectionActions& actions,
                                   std::function<void()>* moreFun) {
    shell::ChartContent c;
    c.title = section.title;
    const BlockRule* rule = ruleOf(section.block);
    if (!rule) return c;
    const json list = capped(field(block, "list"), shell::kChartItems);

    // See-all parameters; the entity name is read when the user taps.
    auto seeAll = [&, currentName, seeAllFn = actions.seeAll](json extra) {
        json base{{"id", entityId}, {"baseType", kind.baseType}, {"type", rule->seeAllType}};
        if (rule->relType) base["relType"] = rule->relType;
        // The extra values win over the base. A tap on the company slice of "客户" ends up with type
        // and relType "client", title "全部客户" and key "corporate".
        base.update(extra);
        return [base, currentName, seeAllFn] {
            json p = base;
            p["name"] = currentName();
            if (seeAllFn) seeAllFn(p);
        };
    };
    const std::string allTitle = "全部" + section.title;

    using Chart = BlockRule::Chart;
    switch (rule->chart) {
        case Chart::Client: {
            // A missing half counts as 0 and keeps its slice, so both are present. 12 companies
            // and 3 persons give a total of 15.
            const double corporate = count(field(block, "corporate")).value_or(0),
                         person = count(field(block, "person")).value_or(0);
            c.pie = shell::PieChartData{corporate + person, {}};
            c.pie->data.push_back({"公司、机构", corporate, seeAll({{"title", allTitle}, {"key", "corporate"}})});
            c.pie->data.push_back({"个人", person, seeAll({{"title", allTitle}, {"key", "person"}})});
            break;
        }
        case Chart::Categories: {
            c.pie = shell::PieChartData{};
            for (const auto& e : capped(field(block, "categ"), shell::kChartItems)) {
                const auto n = count(field(e, "count"));
                if (!n) continue;
                shell::ChartItem item{shell::valueText(field(e, "name")), *n, {}};
                // A category without a key is still drawn but cannot be opened.
                if (present(field(e, "key")))
                    item.tap = seeAll({{"title", "全部" + item.label}, {"key", field(e, "key")}});
                // The total adds up only the slices kept, so it agrees with what is drawn: counts
                // of 6, unreadable and 4 give two slices and a total of 10.
                c.pie->total += item.count;
                c.pie->data.push_back(std::move(item));
            }
            break;
        }
        case Chart::Levels: {
            c.pie = shell::PieChartData{};
            for (const auto& e : list) {
                const auto n = count(field(e, "count"));
                if (!n) continue;
                shell::ChartItem item{shell::valueText(field(e, "name")), *n, {}};
                if (present(field(e, "id"))) {
                    // A procedure slice skips the see-all list and opens the reports directly, so
                    // it carries what a tapped row would supply. The level's id goes out twice, as
                    // relId and as instance, both of which reportSearchParams passes on.
                    json base{{"id", entityId}, {"baseType", kind.baseType}, {"relType", "level"},
                              {"relId", field(e, "id")}, {"rel", field(e, "name")}, {"instance", field(e, "id")}};
                    item.tap = [base, currentName, report = actions.report] {
                        json p = base;
                        p["name"] = currentName();
                        if (report) report(p);
                    };
                }
                c.pie->total += item.count;
                c.pie->data.push_back(std::move(item));
            }
            break;
        }
        case Chart::Years: {
            c.bar = shell::BarChartData{};
            for (const auto& e : list) {
                const auto n = count(field(e, "count"));
                if (!n) continue;
                c.bar->data.push_back({shell::valueText(field(e, "year")), *n, {}});
                // Counts of 3, 7 and 5 give a highest bar of 7 and a total of 15.
                c.bar->max = std::max(c.bar->max, *n);
                c.bar->total += *n;
            }
            break;
        }
        case Chart::None: break;
    }
    if (rule->ranked) {
        // The rows are picked from the list already cut to the chart limit, so a usable row beyond
        // that limit is not reached.
        c.list = rankedRows(list);
        // Both the name as known now and a function for the current one are passed, because the
        // statistics may arrive before the name does.
        shell::ReportParams r{entityId, kind.baseType, std::nullopt, name, currentName};
        if (rule->relType) r.relType = rule->relType;
        c.reportParams = r;
        if (moreFun) {
            json extra{{"title", section.block == "causeData" ? std::string("全部案由")
                                 : section.block == "courtData" ? std::string("全部法院")
                                                              : allTitle}};
            // The ranked clients lead to the same list as the company slice of the pie.
            if (section.block == "clientData") extra["key"] = "corporate";
            *moreFun = seeAll(extra);
        }
    }
    return c;
}

// ---- the screen ----------------------------------------------------------------

ProfileScene::ProfileScene(const shell::Services& services, const ProfileKind& kind, bool twin) : svc_(services), kind_(kind), twin_(twin) {}

const std::vector<SectionLayout>& ProfileScene::sectionOrder() const {
    // An empty twin list means the kind has no order of its own for the twin.
    return twin_ && !kind_.twinSections.empty() ? kind_.twinSections : kind_.sections;
}

void ProfileScene::onCreate(const engine::Params&) {
    const auto& d = engine::device();
    const double top = svc_.env.statusBarHeight;
    shell::setSceneBg(view());
    shell::addBackButton(view(), 5, top, svc_.navigator);
    const double scrollTop = top + 30 + 5;
    scroll_ = engine::ScrollView::make(viewPtr(), {.left = 0, .top = scrollTop, .width = d.contentWidth,
                                                   .height = d.contentHeight - scrollTop, .hideBackground = true,
                                                   .listener = {}});
    buildHeader();
    buildStrip();
    // The parts were made without their final heights; this first layout sets stripBottom_, from
    // which the scroll height is taken.
    layoutHeader();
    viewTop_ = stripBottom_;
    scroll_->setScrollHeight(viewTop_);
}

void ProfileScene::buildHeader() {
    const double W = engine::device().contentWidth;
    auto& content = scroll_->content();
    band_ = engine::Rect::make(&content, {.width = W, .height = 1});
    band_->setAnchor(0, 0);
    icon_ = engine::Image::make(&content, {.file = kind_.icon, .width = kIconSize, .height = kIconSize});
    icon_->setAnchor(0.5, 0);
    icon_->setPosition(W / 2, 0);
    if (kind_.callLink && !twin_) {
        // A call needs an identifier of the calling app; the tap does nothing
        // until one is put in the shared variable store.
        icon_->setLabel("拨打电话");
        icon_->onTap([] {
            const std::any* id = engine::scenes().variable("txiaoyuId");
            // The pointer form of any_cast returns null when the variable holds another type, so
            // the tap then does nothing.
            const std::string* text = id ? std::any_cast<std::string>(id) : nullptr;
            if (text && !text->empty()) engine::openURL("nemo-office://makecall/" + *text);
        });
    }
    // A kind that wraps its name gets a fixed width and may take several lines; for the others the
    // width is left at 0.
    nameLine_ = engine::Text::make(&content, {.text = {}, .font = engine::Font::boldFont(style::kNameText),
                                              .width = kind_.wrapName ? W - 20 : 0, .align = engine::Align::Center});
    nameLine_->setAnchor(0.5, 0);
    nameLine_->setX(W / 2);
    for (const auto& line : kind_.subLines) {
        auto t = engine::Text::make(&content, {.text = {}, .font = engine::Font::regular(style::kCaptionText),
                                               .color = style::kHeaderGrey});
        t->setAnchor(0.5, 0);
        t->setX(W / 2);
        // The tap handler is stored in the text itself. A shared pointer in it would make the text
        // own itself and never be freed.
        std::weak_ptr<engine::Text> weak = t;
        if (line.link == HeaderLine::Link::Phone) {
            t->onTap([weak] {
                if (auto s = weak.lock(); s && !s->text().empty()) engine::openURL("tel:" + s->text());
            });
        } else if (line.link == HeaderLine::Link::Web) {
            t->onTap([weak] {
                if (auto s = weak.lock(); s && !s->text().empty()) engine::openURL(s->text());
            });
        }
        // Entries must match kind_.subLines one for one, since fillProfile pairs them by index.
        subLines_.push_back(t);
    }
}

void ProfileScene::buildStrip() {
    const double W = engine::device().contentWidth;
    auto& content = scroll_->content();
    strip_ = engine::Rect::make(&content, {.width = W, .height = kStripHeight, .fill = style::kStripGrey});
    strip_->setAnchor(0, 0);
    const double n = static_cast<double>(kind_.figures.size());
    for (std::size_t i = 0; i < kind_.figures.size(); ++i) {
        const StatusFigure& figure = kind_.figures[i];
        // Each figure is centred in an equal share of the width. With a width of 320 and five
        // figures the centres lie at 32, 96, 160, 224 and 288.
        const double cx = W / n * (i + 0.5);
        Figure f;
        f.label = engine::Text::make(&content, {.text = figure.label, .font = engine::Font::regular(style::kSmallText),
                                                .color = style::kFigureGrey});
        f.label->setX(cx);
        for (std::size_t k = 0; k < figure.icons.size(); ++k) {
            auto icon = engine::Image::make(&content, {.file = figure.icons[k], .width = 23, .height = 23});
            icon->setX(cx);
            // Of two icons the first shows until setFigure learns which applies.
            icon->setVisible(k == 0);
            f.icons.push_back(icon);
        }
        engine::TextOptions valueOptions{.text = figure.resetValue, .font = engine::Font::regular(style::kBodyText)};
        if (figure.fitsStrip) {
            valueOptions.width = 0.33 * (W - 10);
            valueOptions.align = engine::Align::Center;
        }
        f.value = engine::Text::make(&content, valueOptions);
        f.value->setAnchor(0.5, 0);
        f.value->setX(cx);
        if (!figure.unit.empty()) {
            f.unit = engine::Text::make(&content, {.text = figure.unit, .font = engine::Font::regular(style::kSmallText),
                                                   .color = style::kFigureGrey});
            f.unit->setAnchor(0, 1);
        }
        // figures_ runs parallel to kind_.figures; setFigure, reset and fillProfile rely on equal
        // indexes.
        figures_.push_back(std::move(f));
    }
}

// Stacks the header lines, the white band and the strip; the sections follow
// the strip when a wrapped name changes its height.
void ProfileScene::layoutHeader() {
    // The icon takes 62 and a gap 5, so the name starts at 67. A name 24 high and one line of 16
    // put that line at 96 and its end at 112, to which the kind's band padding is added.
    double y = kIconSize + 5;
    nameLine_->setY(y);
    y += nameLine_->height();
    for (auto& t : subLines_) {
        y += 5;
        t->setY(y);
        y += t->height();
    }
    const double bandBottom = y + kind_.bandPadding;
    band_->setSize(engine::device().contentWidth, bandBottom);
    band_->setPosition(0, 0);
    strip_->setPosition(0, bandBottom);
    // Everything in the strip is placed from its middle. For a label 14 high the icon's centre is
    // 23.5 above the middle and the value's top 12 below it.
    const double mid = bandBottom + kStripHeight / 2;
    for (auto& f : figures_) {
        f.label->setY(mid);
        const double labelTop = mid - f.label->height() / 2;
        for (auto& icon : f.icons) icon->setY(labelTop - 5 - 23.0 / 2);
        f.value->setY(labelTop + f.label->height() + 5);
        placeUnit(f);
    }
    const double before = stripBottom_;
    stripBottom_ = bandBottom + kStripHeight;
    if (sections_ && before != stripBottom_) {
        // The sections were drawn at positions counted from sectionsBase_, so the whole group is
        // shifted rather than redrawn. Built at 300 with the strip now ending at 320, the group
        // gets y 20 and the content grows by the same 20.
        sections_->setY(stripBottom_ - sectionsBase_);
        viewTop_ += stripBottom_ - before;
        scroll_->setScrollHeight(viewTop_);
    }
}

void ProfileScene::placeUnit(Figure& f) {
    if (!f.unit) return;
    // A unit under no figure ("件" alone) says nothing.
    f.unit->setVisible(!f.value->text().empty());
    // The unit follows the value's right edge and bottom, so this has to run again after each
    // change of the value's text or place.
    f.unit->setPosition(f.value->x() + f.value->width() / 2, f.value->y() + f.value->height());
}

void ProfileScene::setFigure(std::size_t i, const std::string& value) {
    Figure& f = figures_[i];
    const StatusFigure& figure = kind_.figures[i];
    f.value->setText(value);
    if (figure.fitsStrip) {
        // A label's y is its centre. The room below it is the same at any header height, so the
        // fitting is right even when layoutHeader has yet to run for new texts.
        const double labelBottom = f.label->y() + f.label->height() / 2;
        shell::resizeTextFitHeight(stripBottom_ - labelBottom, *f.value);
    }
    if (f.icons.size() == 2) {
        // Any other value leaves the icons as they were.
        if (value == "男" || value == "女") {
            f.icons[0]->setVisible(value == "男");
            f.icons[1]->setVisible(value == "女");
        }
    }
    placeUnit(f);
}

void ProfileScene::reset() {
    // Answers still on their way for the former entity carry the old number and are dropped when
    // they come.
    ++generation_;
    failureShown_ = false;
    // The group must be gone before layoutHeader below, which would otherwise move it and adjust
    // viewTop_ for sections that no longer exist.
    if (sections_) sections_->removeSelf();
    sections_.reset();
    entityId_.reset();
    entityName_.clear();
    nameLine_->setText("");
    for (auto& t : subLines_) t->setText("");
    for (std::size_t i = 0; i < figures_.size(); ++i) {
        // setFigure may have shrunk the font to fit a long text; a new entity starts from the full
        // size again.
        if (kind_.figures[i].fitsStrip) figures_[i].value->setFontSize(kIndustryFont);
        figures_[i].value->setText(kind_.figures[i].resetValue);
        placeUnit(figures_[i]);
    }
    layoutHeader();
    viewTop_ = stripBottom_;
    scroll_->setScrollHeight(viewTop_);
    scroll_->scrollTo(0, 0);
}

void ProfileScene::beforeShow(const engine::Params& params) {
    svc_.tabBar.setTabBar(false);
    if (shell::Navigator::isHeld(params)) return;
    reset();
    // A profile about to load slides in without figures: its reset values
    // ("0" cases) would read as this entity's until the answer comes.
    if (!params) return;
    const json* id = params->get("id");
    const json* name = params->get("name");
    if ((id && !id->is_null()) || (name && !name->is_null())) clearFigures();
}

void ProfileScene::afterShow(const engine::Params& params) {
    // Without parameters there is nothing to load, and on a return the hold is released and the
    // profile stays as it was.
    if (!params || shell::Navigator::releaseHold(params)) return;
    if (const json* id = params->get("id"); id && !id->is_null()) {
        load(*id);
        return;
    }
    lookUp(params);
}

void ProfileScene::lookUp(const engine::Params& params) {
    const json* name = params->get("name");
    if (!name || name->is_null()) return;
    json query{{"name", *name}};
    for (const auto& key : kind_.lookupKeys) {
        if (const json* v = params->get(key); v && !v->is_null()) query[key] = *v;
    }
    // A judge given by name alone is not asked for: the query lacks "court", so the page stays
    // empty and no call is made.
    if (kind_.requiredKey && !query.contains(*kind_.requiredKey)) return;
    const unsigned gen = generation_;
    std::weak_ptr<char> alive = alive_;
    svc_.api.callApi(
        service::data::id(kind_.baseType), "GET", query,
        [this, alive, gen](const json& result) {
            if (alive.expired() || !current(gen)) return;
            // A name the service does not resolve is passed over without a message, unlike a
            // failed call, which goes to the handler below.
            if (!shell::isSuccess(result)) return;
            const json& id = field(result, "response");
            if (shell::textOf(id)) load(id);
        },
        failureHandler(gen));
}

// Shared by the name lookup, the profile call and the statistics call. The generation is fixed
// when the handler is made, so a failure belonging to an earlier entity neither clears figures nor
// shows a message.
shell::ApiClient::ErrorHandler ProfileScene::failureHandler(unsigned gen) {
    std::weak_ptr<char> alive = alive_;
    return [this, alive, gen](const json& result, std::optional<int> status) {
        if (alive.expired() || !current(gen)) return;
        clearFigures();
        // The calls of one profile fail together when the service is down:
        // the user hears of it once.
        if (failureShown_) return;
        failureShown_ = true;
        svc_.api.showCallFailure(result, status);
    };
}

void ProfileScene::clearFigures() {
    // The strip's reset values ("0" cases, "0" years) would read as facts.
    for (std::size_t i = 0; i < figures_.size(); ++i) {
        // Only figures still at their reset value are emptied: "0" becomes blank and loses its
        // unit, while a figure filled with "35" stays.
        if (figures_[i].value->text() == kind_.figures[i].resetValue) setFigure(i, "");
    }
}

void ProfileScene::load(const json& id) {
    // The id is stored first because buildSections reads it when the statistics arrive. The two
    // calls do not wait for each other, so a failed profile leaves the sections intact and the
    // reverse.
    entityId_ = id;
    setProfile(id);
    setStatistic(id);
}

void ProfileScene::setProfile(const json& id) {
    const unsigned gen = generation_;
    std::weak_ptr<char> alive = alive_;
    svc_.api.callApi(service::data::info(kind_.baseType, shell::valueText(id)), "GET", nullptr,
                 [this, alive, gen](const json& result) {
                     if (alive.expired() || !current(gen)) return;
                     if (!shell::isSuccess(result)) {
                         clearFigures();
                         svc_.alerts.showMessage(field(result, "lastError"), "取得" + kind_.noun + "基本信息失败",
                                          kind_.noun + "基本信息");
                         return;
                     }
                     fillProfile(field(result, "response"));
                 },
                 failureHandler(gen));
}

void ProfileScene::fillProfile(const json& info) {
    const std::string name = shell::valueText(field(info, "name"));
    nameLine_->setText(name + kind_.nameSuffix);
    // Taken from the drawn line when the kind wants its suffix kept. Tap actions read this later,
    // so sections built before it was set still send the right name.
    entityName_ = kind_.entityNameHasSuffix ? nameLine_->text() : name;
    for (std::size_t i = 0; i < kind_.subLines.size(); ++i) {
        const HeaderLine& line = kind_.subLines[i];
        const json& v = field(info, line.field.c_str());
        // The line was emptied by reset, so skipping it leaves it blank rather than showing a
        // prefix with nothing behind it.
        if (line.prefixNeedsValue && !present(v)) continue;
        subLines_[i]->setText(line.prefix + shell::valueText(v));
    }
    for (std::size_t i = 0; i < kind_.figures.size(); ++i) {
        const StatusFigure& figure = kind_.figures[i];
        const json& v = field(info, figure.field);
        // A figure with a unit is a count (cases, years, lawyers).
        if (figure.unit.empty()) {
            setFigure(i, shell::valueText(v));
        } else {
            // An unreadable count gives an empty figure, and placeUnit then hides the unit as
            // well.
            const auto n = shell::countOf(v);
            setFigure(i, n ? std::to_string(*n) : std::string());
        }
    }
    // This comes last because the new texts may have changed the heights it stacks.
    layoutHeader();
}

void ProfileScene::setStatistic(const json& id) {
    const unsigned gen = generation_;
    std::weak_ptr<char> alive = alive_;
    svc_.api.callApi(service::data::rel(kind_.baseType, shell::valueText(id)), "GET", nullptr,
                 [this, alive, gen](const json& result) {
                     if (alive.expired() || !current(gen)) return;
                     if (!shell::isSuccess(result)) {
                         svc_.alerts.showMessage(field(result, "lastError"), "取得" + kind_.noun + "统计信息失败",
                                          "取得" + kind_.noun + "统计信息");
                         return;
                     }
                     const json& response = field(result, "response");
                     // An answer whose response is not an object draws nothing and leaves the
                     // header as it is.
                     if (response.is_object()) buildSections(response);
                 },
                 failureHandler(gen));
}

void ProfileScene::buildSections(const json& response) {
    if (sections_) sections_->removeSelf();
    sections_ = engine::Group::make(&scroll_->content());
    // This records where the strip ended at build time. layoutHeader needs it to work out the
    // shift if the name arrives afterwards and wraps.
    sectionsBase_ = stripBottom_;
    viewTop_ = stripBottom_;
    const SectionActions actions{[this](const json& p) { openSeeAll(p); },
                                 [this](const json& p) { openReport(p); }};
    shell::ChartEvents events = chartEvents();
    // The function reads the member on each call, so a tap gets the name known by then, not the
    // one from when the chart was drawn.
    auto currentName = [this] { return entityName_; };
    const json id = entityId_.value_or(json());
    const auto& order = sectionOrder();
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (!sectionDrawn(order[i], response)) continue;
        // Only the first section of the order goes without a line above it,
        // whether or not it was drawn.
        if (i > 0) shell::drawSeparator(*sections_, viewTop_);
        // Cleared for each section, since sectionContent sets it only for blocks with a ranked
        // list; otherwise a chart without one would inherit the action of the section before.
        events.more = {};
        const shell::ChartContent content = sectionContent(order[i], field(response, order[i].block.c_str()), kind_,
                                                           id, entityName_, currentName, actions, &events.more);
        // Each drawing step takes the current bottom and returns the new one, so the sections
        // stack in order and the last value becomes the scroll height.
        viewTop_ = shell::createChart(viewTop_, *sections_, content, events);
    }
    const json& time = field(response, "time");
    // A time that is not a number is passed on as absent.
    viewTop_ = shell::createChartTime(viewTop_, *sections_, time.is_number() ? shell::numberOf(time) : std::nullopt);
    scroll_->setScrollHeight(viewTop_);
}

shell::ChartEvents ProfileScene::chartEvents() {
    return {.more = {},
            .report = [this](const json& p) { openReport(p); },
            .profileLink = [this](const shell::ProfileLink& link) {
                svc_.navigator.openProfileLink(link.kind, engine::Table::make(link.params));
            }};
}

// On the return the hold makes beforeShow skip reset and afterShow skip loading, so the profile is
// there as the user left it. It must be set before moving forward.
void ProfileScene::holdOwnEntry() { svc_.navigator.hold(name()); }

void ProfileScene::openSeeAll(const json& params) {
    holdOwnEntry();
    svc_.navigator.forwardTo("more", engine::Table::make(params), {.effect = "slideUp"});
}

// Every way to the case report list from a profile (a count of a ranked
// row, a procedure slice) comes here.
void ProfileScene::openReport(const json& params) {
    holdOwnEntry();
    svc_.navigator.forwardTo("listReport", engine::Table::make(params));
}

void registerProfileScenes(const shell::Services& services) {
    auto& m = engine::scenes();
    for (const auto& kind : profileKinds()) {
        // The factories run later, whenever a scene is needed. They keep a pointer into the static
        // list of kinds, which outlives them, and their own copy of the services.
        const ProfileKind* k = &kind;
        m.add(kind.scene, [services, k] { return std::make_unique<ProfileScene>(services, *k, false); });
        // The five kinds give ten scenes. The "temp_" name differs only in the twin flag, which
        // selects the twin's section order and leaves out the call link; profileKindOf removes the
        // same prefix.
        m.add("temp_" + kind.scene, [services, k] { return std::make_unique<ProfileScene>(services, *k, true); });
    }
}

}  // namespace profiles
