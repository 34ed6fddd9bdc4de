// Pure rules of navigation: history entries and their operations, the twin
// rule for profile links and the back-key decision. The Navigator
// (navigator.h) applies them and drives the scene manager.
#pragma once
#include <engine/table.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace shell {

struct HistoryEntry {
    std::string scene;
    engine::Params params;  // the very table handed to forwardTo; may be null
};
using History = std::vector<HistoryEntry>;

// The entry picked by updateHistory: `index` counts from the top (1 = top);
// with `scene` alone the entry nearest the top showing that screen; with
// neither the top entry, if its screen is `currentScene`. Null when none.
HistoryEntry* pickHistoryEntry(History& history, std::optional<int> index, const std::optional<std::string>& scene,
                               const std::string& currentScene);
// Sets params[key] = value on the picked entry (creating params); answers
// whether an entry was changed.
bool updateHistory(History& history, const std::string& key, const nlohmann::json& value,
                   std::optional<int> index, const std::optional<std::string>& scene,
                   const std::string& currentScene);
// Sets params[key] = value on every entry of `scene`.
void updateHistoryParam(History& history, const std::string& key, const nlohmann::json& value,
                        const std::string& scene);
// Removes the top entry and answers the one then on top (null: no target),
// with `merge`'s keys copied into its parameters (created when absent).
const HistoryEntry* popHistoryForBack(History& history, const engine::Params& merge);

// Profile screen of an entity kind ("lawfirm" -> "firm"); empty for others.
std::string profileSceneForKind(const std::string& kind);
// A link to `profileScene` from `currentScene` opens the twin "temp_..."
// when both are the same screen.
std::string twinTarget(const std::string& profileScene, const std::string& currentScene);
// Steps of a link between profiles on the history: hold the current entry,
// pick the target instance and clear the hold on the target's entries.
// Answers the target screen name.
std::string applyTwinRule(History& history, const std::string& profileScene, const std::string& currentScene);

// Whether a move to `scene` would show the screen on display again, from
// the history's top entry: a second entry of it would make the back key
// show the same screen twice.
bool shownAgain(const History& history, const std::string& scene, const std::string& currentScene);

enum class BackKeyAction { CloseOverlay, ConfirmClose, Back };
BackKeyAction backKeyAction(bool overlayShowing, std::size_t historySize, bool currentIsTabScreen);

}  // namespace shell
