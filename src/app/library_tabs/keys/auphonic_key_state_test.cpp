/*
 * Treats the key panel's record as plain data: fields are set by hand or through its start and
 * answer methods, then one derived value or the whole record is compared. Tables cover the mode,
 * the described line and what each start or answer changes, and the last test makes several calls
 * on one record because there the order matters. Comparing whole records also proves which fields
 * a method leaves alone.
 */
#include "app/library_tabs/keys/auphonic_key_state.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::app::library_tabs::keys {
namespace {

// A replacement has no mode of its own here: Stored with replacing set gives NoKey, so the panel
// asks for a key as if none were saved. An absent state wins over replacing, so the mode stays
// Looking until an answer comes.
TEST(AuphonicKeyState, ModeUsesNoKeyForAReplacement) {
  struct Case {
    std::optional<KeyState> state;
    bool replacing;
    KeyMode mode;
  };
  const std::vector<Case> cases = {
      {std::nullopt, false, KeyMode::Looking},    {std::nullopt, true, KeyMode::Looking},
      {KeyState::Missing, false, KeyMode::NoKey}, {KeyState::Missing, true, KeyMode::NoKey},
      {KeyState::Stored, false, KeyMode::Saved},  {KeyState::Stored, true, KeyMode::NoKey},
  };
  for (const Case& c : cases) {
    AuphonicKeyState ui;
    ui.state = c.state;
    ui.replacing = c.replacing;
    EXPECT_EQ(ui.mode(), c.mode) << key_state_word(c.state) << " " << c.replacing;
  }
}

// An absent works or message prints as a bare dash, but an absent state prints as the word
// unknown.
TEST(AuphonicKeyState, Describe) {
  struct Case {
    std::optional<KeyState> state;
    std::optional<bool> works;
    std::optional<std::string> message;
    std::string line;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, std::nullopt, "auphonic-key unknown works - -"},
      {KeyState::Stored, true, "Key works (ada): 1 h 30 min of credits left.",
       "auphonic-key saved works true \"Key_works_(ada):_1_h_30_min_of_credits_left.\""},
      {KeyState::Missing, false, "Refused", "auphonic-key missing works false \"Refused\""},
      {KeyState::Stored, std::nullopt, "", "auphonic-key saved works - \"\""},
  };
  for (const Case& c : cases) {
    AuphonicKeyState ui;
    ui.state = c.state;
    ui.works = c.works;
    ui.message = c.message;
    EXPECT_EQ(ui.describe(), c.line);
  }
}

// Each field of the start record differs from its default, so a method that resets too much or
// forgets a field fails the comparison.
TEST(AuphonicKeyState, AnswersChangeTheRecord) {
  AuphonicKeyState before;
  before.message = "old";
  before.looking = true;
  before.busy = true;
  before.replacing = true;
  before.state = KeyState::Stored;
  before.works = false;

  const AuphonicSaved stored_working{KeyState::Stored, {true, "Key works: 1 h of credits left."}};
  const AuphonicSaved stored_refused{KeyState::Stored, {false, "Auphonic didn't accept this key."}};
  struct Case {
    const char* name;
    std::function<void(AuphonicKeyState&)> apply;
    AuphonicKeyState after;
  };
  // The expected records give message, looking, busy, replacing, state and works, in that order.
  // Only look-up answers end looking, and only save, check and removal answers end busy. A failed
  // look-up sets the state to Missing, while a failed save or removal keeps Stored.
  const std::vector<Case> cases = {
      {"look-up ok",
       [](auto& s) { s.looked(KeyState::Missing); },
       {"old", false, true, true, KeyState::Missing, false}},
      {"look-up failed",
       [](auto& s) { s.looked(unexpected(std::string("The key store couldn't be reached."))); },
       {"The key store couldn't be reached.", false, true, true, KeyState::Missing, false}},
      {"save and check ok",
       [&](auto& s) { s.saved(stored_working); },
       {"Key works: 1 h of credits left.", true, false, false, KeyState::Stored, true}},
      // A key the service refused is still a saved key: the replacement ends, the line warns.
      {"saved, check failed",
       [&](auto& s) { s.saved(stored_refused); },
       {"Auphonic didn't accept this key.", true, false, false, KeyState::Stored, false}},
      {"save failed",
       [](auto& s) { s.saved(unexpected(std::string("Paste a key first."))); },
       {"Paste a key first.", true, false, true, KeyState::Stored, false}},
      {"check",
       [](auto& s) {
         // A check rewrites message and works but leaves state and replacing alone, since it
         // judges the key without changing what is saved.
         s.checked({true, "Key works: 2 h of credits left."});
       },
       {"Key works: 2 h of credits left.", true, false, true, KeyState::Stored, true}},
      {"remove ok",
       [](auto& s) { s.removed(KeyState::Missing); },
       {std::nullopt, true, false, true, KeyState::Missing, std::nullopt}},
      {"remove failed",
       [](auto& s) { s.removed(unexpected(std::string("Keys can't be changed in this run."))); },
       {"Keys can't be changed in this run.", true, false, true, KeyState::Stored, false}},
      {"save starts", [](auto& s) { s.start_save(); }, {std::nullopt, true, true, true, KeyState::Stored, false}},
      {"check starts",
       [](auto& s) { s.start_check(); },
       {std::string(kAskingAuphonic), true, true, true, KeyState::Stored, false}},
      {"remove starts", [](auto& s) { s.start_remove(); }, {"old", true, true, true, KeyState::Stored, false}},
  };
  for (const Case& c : cases) {
    // Each row works on its own copy, so no answer carries over into the next row.
    AuphonicKeyState ui = before;
    c.apply(ui);
    EXPECT_EQ(ui, c.after) << c.name;
  }
}

TEST(AuphonicKeyState, MessageColourFollowsWorksAlone) {
  AuphonicKeyState ui;
  ui.state = KeyState::Stored;
  // A check that got no reply also answers false, so the warning covers more than a refused key.
  ui.checked({false, "Couldn't reach Auphonic: timed out"});
  EXPECT_TRUE(ui.message_warns());
  ui.start_check();  // "Asking Auphonic…" keeps the warning until the new answer
  EXPECT_TRUE(ui.message_warns());
  // A failed save brings no check answer, so works is still false from before and the new message
  // is drawn as a warning too.
  ui.saved(unexpected(std::string("Paste a key first.")));
  EXPECT_TRUE(ui.message_warns());
  // A removal clears works, so the same failed save after it no longer warns.
  ui.removed(KeyState::Missing);
  ui.saved(unexpected(std::string("Paste a key first.")));
  EXPECT_FALSE(ui.message_warns());
}

}  // namespace
}  // namespace corvelin::app::library_tabs::keys
