// History operations, the twin rule and the back-key decision.
#include "shell/navigation.h"

#include <gtest/gtest.h>

using nlohmann::json;
using namespace shell;

namespace {

// Names run from the bottom up, so the last one given is the top entry. The tests then address
// entries by position, h[0] being the oldest.
History make(std::initializer_list<const char*> scenes) {
    History h;
    for (const char* s : scenes) h.push_back({s, engine::Table::make()});
    return h;
}

// An entry without a table counts as not held, so entries whose params were set to null can be
// checked like the others.
bool held(const HistoryEntry& e) { return e.params && e.params->flag("hold"); }

}  // namespace

// Each case checks the return value and also the flag of all five entries, so a write to the wrong
// entry fails even when the result reads right.
TEST(UpdateHistory, PicksOneEntry) {
    struct Case {
        const char* what;
        std::optional<int> index;
        std::optional<std::string> scene;
        std::string current;
        // The index argument counts the other way, with 1 as the top, so the position is size
        // minus index: index 3 of 5 entries is position 2, and index 5 is position 0.
        int changed;  // position from the bottom, -1 for none
    };
    // History: home, listLawyer, lawyer, listReport, lawyer (top)
    const std::vector<Case> cases = {
        {"neither: the top entry when it is on display", std::nullopt, std::nullopt, "lawyer", 4},
        {"neither: nothing when the top is not on display", std::nullopt, std::nullopt, "search", -1},
        {"index 1 is the top", 1, std::nullopt, "x", 4},
        {"index counts from the top", 3, std::nullopt, "x", 2},
        {"index equal to the size is the bottom", 5, std::nullopt, "x", 0},
        {"index beyond the history", 6, std::nullopt, "x", -1},
        {"index 0 is no entry", 0, std::nullopt, "x", -1},
        {"index with a matching scene", 2, std::string("listReport"), "x", 3},
        {"index 1 with another scene changes nothing", 1, std::string("home"), "lawyer", -1},
        {"scene: the entry nearest the top", std::nullopt, std::string("lawyer"), "x", 4},
        {"scene: a lower entry", std::nullopt, std::string("listLawyer"), "x", 1},
        {"scene not in the history", std::nullopt, std::string("court"), "x", -1},
    };
    // updateHistory changes the entries in place, so the history is built anew for each case and
    // no flag carries over.
    for (const auto& c : cases) {
        History h = make({"home", "listLawyer", "lawyer", "listReport", "lawyer"});
        // Only the case that names listLawyer lands on this entry. In the others it stays without
        // the flag, and held reads it as not held.
        h[1].params = nullptr;  // absent params are created on demand
        const bool changed = updateHistory(h, "hold", true, c.index, c.scene, c.current);
        EXPECT_EQ(changed, c.changed >= 0) << c.what;
        // With -1 no position matches, so the loop then demands that no entry was touched.
        for (int i = 0; i < static_cast<int>(h.size()); ++i) {
            EXPECT_EQ(held(h[i]), i == c.changed) << c.what << " at " << i;
        }
    }
    // With neither index nor scene the top entry is the candidate, and an empty history has none,
    // so the answer is false.
    History empty;
    EXPECT_FALSE(updateHistory(empty, "hold", true, std::nullopt, std::nullopt, "home"));
}

// The history and the test share one table through the pointer. The flag has to be written into
// that table, since a replaced table would leave a screen that holds the old pointer without the
// change.
TEST(UpdateHistory, ChangesTheTableTheScreenHolds) {
    auto params = engine::Table::make({{"id", "7"}});
    History h{{"home", nullptr}, {"lawyer", params}};
    ASSERT_TRUE(updateHistory(h, "hold", true, std::nullopt, std::nullopt, "lawyer"));
    EXPECT_TRUE(params->flag("hold"));  // the same object the screen received
    EXPECT_EQ(params->text("id"), "7");
}

// Unlike updateHistory, which picks one entry, this sets the key on both lawyer entries, including
// the one whose table is missing, and leaves home and firm alone.
TEST(UpdateHistoryParam, EveryEntryOfTheScene) {
    History h = make({"home", "lawyer", "firm", "lawyer"});
    h[1].params = nullptr;
    updateHistoryParam(h, "hold", true, "lawyer");
    EXPECT_FALSE(held(h[0]));
    EXPECT_TRUE(held(h[1]));
    EXPECT_FALSE(held(h[2]));
    EXPECT_TRUE(held(h[3]));
    History before = h;
    updateHistoryParam(h, "hold", true, "court");  // not in the history
    for (std::size_t i = 0; i < h.size(); ++i) EXPECT_EQ(held(h[i]), held(before[i]));
}

TEST(BackTo, PopsAndMergesIntoTheTarget) {
    auto listParams = engine::Table::make({{"t", "律师"}, {"page", 1}});
    History h{{"home", nullptr}, {"listLawyer", listParams}, {"lawyer", engine::Table::make({{"id", "1"}})}};
    auto merge = engine::Table::make({{"page", 3}, {"hold", true}});
    // A ref is kept apart from the JSON values: the comparison of values below lists t, page and
    // hold but not cb, which is read back through ref instead.
    merge->setRef("cb", 42);
    const HistoryEntry* target = popHistoryForBack(h, merge);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->scene, "listLawyer");
    EXPECT_EQ(target->params, listParams);  // the same table, overwritten key by key
    EXPECT_EQ(listParams->values, (json{{"t", "律师"}, {"page", 3}, {"hold", true}}));
    EXPECT_EQ(*listParams->ref<int>("cb"), 42);
    // The entry being left is popped and the target stays as the new top, so three entries become
    // two. The next call therefore pops listLawyer and lands on home, whose params are null.
    ASSERT_EQ(h.size(), 2u);

    // Absent params are created when something is merged.
    target = popHistoryForBack(h, engine::Table::make({{"x", 1}}));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->scene, "home");
    ASSERT_TRUE(target->params);
    EXPECT_EQ(target->params->values, (json{{"x", 1}}));

    // From the only entry, or an empty history, there is no target.
    EXPECT_EQ(popHistoryForBack(h, nullptr), nullptr);
    // The last entry is popped even though there is nothing to return to, so a null result does
    // not mean that the history was left as it was.
    EXPECT_TRUE(h.empty());
    EXPECT_EQ(popHistoryForBack(h, nullptr), nullptr);
}

// The first argument is the scene wanted, the second the one on display. The temp_ instance is
// chosen only when lawyer is wanted while lawyer itself shows; from temp_lawyer the plain one is
// free again. A kind without a profile gives an empty name.
TEST(TwinRule, TargetInstance) {
    EXPECT_EQ(twinTarget("lawyer", "lawyer"), "temp_lawyer");
    EXPECT_EQ(twinTarget("lawyer", "temp_lawyer"), "lawyer");
    EXPECT_EQ(twinTarget("firm", "lawyer"), "firm");
    EXPECT_EQ(twinTarget("court", "listReport"), "court");
    EXPECT_EQ(profileSceneForKind("lawfirm"), "firm");
    EXPECT_EQ(profileSceneForKind("lawyer"), "lawyer");
    EXPECT_EQ(profileSceneForKind("corporate"), "corporate");
    EXPECT_EQ(profileSceneForKind("cause"), "");
}

// The rule returns the scene to open and marks the caller, which is still the top entry here. It
// does not push the new entry.
TEST(TwinRule, SameKindOpensTheTwinAndHoldsTheCaller) {
    History h = make({"home", "listLawyer", "lawyer"});
    EXPECT_EQ(applyTwinRule(h, "lawyer", "lawyer"), "temp_lawyer");
    EXPECT_TRUE(held(h[2]));  // back to A shows A unchanged
}

// Only one lawyer instance is reused here: B opens in the same scene that showed A, so A's content
// is overwritten and its entry may no longer be held. Firm, the caller of the second step, is held
// in its place.
TEST(TwinRule, LawyerFirmLawyerClearsTheOlderHold) {
    // A in lawyer -> F in firm -> B in lawyer.
    History h = make({"home", "listLawyer", "lawyer"});
    EXPECT_EQ(applyTwinRule(h, "firm", "lawyer"), "firm");
    EXPECT_TRUE(held(h[2]));
    // The push is done by hand because the rule only picks the scene and sets flags. It has to
    // come before the next call, which treats the top entry as the caller.
    h.push_back({"firm", engine::Table::make({{"id", "F"}})});
    EXPECT_EQ(applyTwinRule(h, "lawyer", "firm"), "lawyer");
    EXPECT_TRUE(held(h[3]));   // F comes back unchanged
    EXPECT_FALSE(held(h[2]));  // A's entry loads anew from its own parameters
}

// The arguments are whether an overlay is open, the number of history entries and whether a tab
// screen shows. An overlay wins over everything, even with no history; the tab flag matters only
// with a single entry, as the last case with two entries shows.
TEST(BackKey, Decision) {
    EXPECT_EQ(backKeyAction(true, 3, false), BackKeyAction::CloseOverlay);
    EXPECT_EQ(backKeyAction(true, 0, false), BackKeyAction::CloseOverlay);
    EXPECT_EQ(backKeyAction(false, 0, false), BackKeyAction::ConfirmClose);  // during the launch cover
    EXPECT_EQ(backKeyAction(false, 1, true), BackKeyAction::ConfirmClose);   // a tab screen's only entry
    EXPECT_EQ(backKeyAction(false, 1, false), BackKeyAction::Back);          // back falls to home
    EXPECT_EQ(backKeyAction(false, 2, true), BackKeyAction::Back);
}
