// The profile screen: one skeleton for the five entity kinds and their twin
// instances. A kind description (kinds.cpp) gives the header lines, the
// status figures, the section order and the texts; everything else is here.
#pragma once
#include <engine/scenes.h>
#include <engine/widgets.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "shell/charts.h"

#include "shell/services.h"

namespace profiles {

// A sub-line of the header block, filled from one information field.
struct HeaderLine {
    std::string field{};
    std::string prefix{};           // written before the value
    bool prefixNeedsValue = false;  // without the field the line stays empty
    enum class Link { None, Phone, Web } link = Link::None;
};

// One figure of the status strip.
struct StatusFigure {
    std::string label;
    std::vector<std::string> icons;  // two icons: the first for "男", the second for "女"
    std::string field;
    std::string unit;  // empty: no unit
    std::string resetValue;
    bool fitsStrip = false;  // wraps in its column and shrinks until it fits the strip
};

// A statistics section: the response block it is made from and its title.
struct SectionLayout {
    std::string block;
    std::string title;
    bool needsRows = false;  // drawn only when the block's list has rows
};

struct ProfileKind {
    std::string scene;     // main screen; the twin is "temp_" + scene
    std::string baseType;  // the kind's word in paths and parameters
    std::string icon;
    std::string noun;        // "律师": the texts of the failure messages
    std::string nameSuffix;  // after `name` on the name line
    bool entityNameHasSuffix = false;
    bool wrapName = false;    // the name wraps within the screen and is centred
    double bandPadding = 15;  // white band below the last header line
    std::vector<HeaderLine> subLines;
    std::vector<StatusFigure> figures;
    std::vector<SectionLayout> sections;
    std::vector<SectionLayout> twinSections;   // empty: as `sections`
    std::vector<std::string> lookupKeys;     // sent with `name` in the id lookup when given
    std::optional<std::string> requiredKey;  // the lookup needs it besides `name`
    bool callLink = false;                   // the header icon places a call (main screen only)
};

const std::vector<ProfileKind>& profileKinds();
// The kind of a profile screen ("lawyer" or "temp_lawyer"); null for others.
const ProfileKind* profileKindOf(const std::string& screen);

// See-all and report actions of a section as the screen builds them.
struct SectionActions {
    std::function<void(const nlohmann::json& params)> seeAll;  // more, with the see-all parameters
    std::function<void(const nlohmann::json& params)> report;  // listReport, from procedure slices
};

// The chart content record of one block. `name` is the entity name when the
// section is built; `currentName` gives it at the moment of a tap.
shell::ChartContent sectionContent(const SectionLayout& section, const nlohmann::json& block, const ProfileKind& kind,
                                   const nlohmann::json& entityId, const std::string& name,
                                   const std::function<std::string()>& currentName, const SectionActions& actions,
                                   std::function<void()>* moreFun);

// Whether a block yields a section.
bool sectionDrawn(const SectionLayout& section, const nlohmann::json& response);

class ProfileScene : public engine::Scene {
public:
    ProfileScene(const shell::Services& services, const ProfileKind& kind, bool twin);
    void onCreate(const engine::Params& params) override;
    void beforeShow(const engine::Params& params) override;
    void afterShow(const engine::Params& params) override;

    // Information request: fills the header block and the status strip.
    void setProfile(const nlohmann::json& id);
    // Statistics request: builds the sections.
    void setStatistic(const nlohmann::json& id);

    // What this screen does with the taps on its charts: a count opens the
    // case report list, a name the profile it names (the charts themselves
    // never navigate).
    shell::ChartEvents chartEvents();

    const ProfileKind& kind() const { return kind_; }
    bool twin() const { return twin_; }
    const std::vector<SectionLayout>& sectionOrder() const;
    const std::optional<nlohmann::json>& entityId() const { return entityId_; }
    const std::string& entityName() const { return entityName_; }
    double viewTop() const { return viewTop_; }
    double stripBottom() const { return stripBottom_; }
    engine::ScrollView& scroll() const { return *scroll_; }
    const engine::GroupPtr& sections() const { return sections_; }
    engine::Text& nameLine() const { return *nameLine_; }
    engine::Text& subLine(std::size_t i) const { return *subLines_.at(i); }

    struct Figure {
        std::shared_ptr<engine::Text> label, value, unit;
        std::vector<std::shared_ptr<engine::Image>> icons;
    };
    const Figure& figure(std::size_t i) const { return figures_.at(i); }

private:
    void buildHeader();
    void buildStrip();
    void layoutHeader();
    void reset();
    void load(const nlohmann::json& id);
    void lookUp(const engine::Params& params);
    void fillProfile(const nlohmann::json& info);
    void buildSections(const nlohmann::json& response);
    void setFigure(std::size_t i, const std::string& value);
    void placeUnit(Figure& f);
    // The error handler of this entity's calls; one message for them all.
    std::function<void(const nlohmann::json&, std::optional<int>)> failureHandler(unsigned generation);
    void clearFigures();
    void holdOwnEntry();
    void openSeeAll(const nlohmann::json& params);
    void openReport(const nlohmann::json& params);
    // Answers for an earlier entity (the screen was reset since) are dropped.
    bool current(unsigned generation) const { return generation == generation_; }

    shell::Services svc_;
    const ProfileKind& kind_;
    bool twin_;
    std::shared_ptr<engine::ScrollView> scroll_;
    std::shared_ptr<engine::Rect> band_, strip_;
    std::shared_ptr<engine::Image> icon_;
    std::shared_ptr<engine::Text> nameLine_;
    std::vector<std::shared_ptr<engine::Text>> subLines_;
    std::vector<Figure> figures_;
    engine::GroupPtr sections_;
    double sectionsBase_ = 0;  // the strip bottom the sections were laid out from
    double stripBottom_ = 0;
    double viewTop_ = 0;
    std::optional<nlohmann::json> entityId_;
    std::string entityName_;
    unsigned generation_ = 0;
    bool failureShown_ = false;  // a failure of this entity's calls was reported
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

// Adds the ten profile screens to the scene manager.
void registerProfileScenes(const shell::Services& services);

}  // namespace profiles
