/*
 * Keeps the back history as a vector whose last element is the top entry, and decides from it
 * where links and the back key lead. Entries are found first and then changed through their
 * parameter tables, which are created only when a value has to be stored. Profile links go through
 * the twin rule, which marks entries with "hold". Nothing here switches screens: the functions
 * change the history passed in or answer a decision.
 */
#include "shell/navigation.h"

#include "shell/entityKinds.h"

namespace shell {

HistoryEntry* pickHistoryEntry(History& history, std::optional<int> index, const std::optional<std::string>& scene,
                               const std::string& currentScene) {
    if (history.empty()) return nullptr;
    if (index) {
        if (*index < 1 || static_cast<std::size_t>(*index) > history.size()) return nullptr;
        HistoryEntry& e = history[history.size() - static_cast<std::size_t>(*index)];
        // With both given, the scene only checks the indexed entry; no other entry is searched.
        if (scene && e.scene != *scene) return nullptr;
        return &e;
    }
    if (scene) {
        for (auto it = history.rbegin(); it != history.rend(); ++it) {
            if (it->scene == *scene) return &*it;
        }
        return nullptr;
    }
    return history.back().scene == currentScene ? &history.back() : nullptr;
}

static void setParam(HistoryEntry& e, const std::string& key, const nlohmann::json& value) {
    if (!e.params) e.params = engine::Table::make();
    e.params->set(key, value);
}

bool updateHistory(History& history, const std::string& key, const nlohmann::json& value, std::optional<int> index,
                   const std::optional<std::string>& scene, const std::string& currentScene) {
    HistoryEntry* e = pickHistoryEntry(history, index, scene, currentScene);
    if (!e) return false;
    setParam(*e, key, value);
    return true;
}

void updateHistoryParam(History& history, const std::string& key, const nlohmann::json& value,
                        const std::string& scene) {
    for (auto& e : history) {
        if (e.scene == scene) setParam(e, key, value);
    }
}

const HistoryEntry* popHistoryForBack(History& history, const engine::Params& merge) {
    if (history.empty()) return nullptr;
    history.pop_back();
    if (history.empty()) return nullptr;
    HistoryEntry& target = history.back();
    if (merge) {
        if (!target.params) target.params = engine::Table::make();
        // When `merge` is the target's own table there is nothing to copy, and writing to it would
        // change the table being iterated.
        if (target.params != merge) {
            for (auto it = merge->values.begin(); it != merge->values.end(); ++it) target.params->set(it.key(), *it);
            for (const auto& [k, v] : merge->refs) target.params->refs[k] = v;
        }
    }
    return &target;
}

std::string profileSceneForKind(const std::string& kind) {
    // The service word is tried first, then a profile screen name, so "lawfirm" and "firm" both
    // give "firm".
    if (const EntityKind* k = entityKind(kind)) return k->profileScene;
    if (const EntityKind* k = entityKindOfProfile(kind)) return k->profileScene;
    return {};
}

std::string twinTarget(const std::string& profileScene, const std::string& currentScene) {
    return profileScene == currentScene ? "temp_" + profileScene : profileScene;
}

std::string applyTwinRule(History& history, const std::string& profileScene, const std::string& currentScene) {
    updateHistory(history, "hold", true, std::nullopt, currentScene, currentScene);
    std::string target = twinTarget(profileScene, currentScene);
    // The target always differs from `currentScene` ("firm" to "firm" gives "temp_firm", and from
    // there "firm" again), so this cannot clear the hold just set.
    updateHistoryParam(history, "hold", false, target);
    return target;
}

bool shownAgain(const History& history, const std::string& scene, const std::string& currentScene) {
    return !history.empty() && history.back().scene == scene && currentScene == scene;
}

BackKeyAction backKeyAction(bool overlayShowing, std::size_t historySize, bool currentIsTabScreen) {
    if (overlayShowing) return BackKeyAction::CloseOverlay;
    // A single entry on a screen that is not a tab still answers Back, although popping it leaves
    // no target.
    if (historySize == 0 || (historySize == 1 && currentIsTabScreen)) return BackKeyAction::ConfirmClose;
    return BackKeyAction::Back;
}

}  // namespace shell
