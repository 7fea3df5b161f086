/*
 * Exercises the panel's record with no key job behind it: answers are passed in directly, as
 * success or failure. One table fixes which mode wins when several conditions hold, another
 * compares the whole record after each method, and two tests follow sequences of calls, where a
 * flag left by one call decides what the next one does.
 */
#include "app/library_tabs/keys/key_setup.h"

#include <vector>

#include <gtest/gtest.h>

namespace corvelin::app::library_tabs::keys {
namespace {

// The rows fix an order of precedence: an absent state beats everything, Missing beats replacing
// and both notes, replacing beats the notes, and either note alone turns Saved into Note.
TEST(KeySetup, ModeFollowsStateReplacingAndNote) {
  struct Case {
    std::optional<KeyState> state;
    bool replacing;
    std::optional<std::string> note;
    std::optional<std::string> refusal;  // the Pixabay provider's refused search
    KeyMode mode;
  };
  const std::vector<Case> cases = {
      {std::nullopt, false, std::nullopt, std::nullopt, KeyMode::Looking},
      {std::nullopt, true, "refused", "refused", KeyMode::Looking},
      {KeyState::Missing, false, std::nullopt, std::nullopt, KeyMode::NoKey},
      {KeyState::Missing, true, "refused", "refused", KeyMode::NoKey},
      {KeyState::Stored, false, std::nullopt, std::nullopt, KeyMode::Saved},
      {KeyState::Stored, false, "fal didn't accept", std::nullopt, KeyMode::Note},
      {KeyState::Stored, false, std::nullopt, "Pixabay refused", KeyMode::Note},
      {KeyState::Stored, true, std::nullopt, std::nullopt, KeyMode::Replacing},
      {KeyState::Stored, true, "noted", "refused", KeyMode::Replacing},
  };
  for (const Case& c : cases) {
    KeySetup setup;
    setup.state = c.state;
    setup.replacing = c.replacing;
    setup.note = c.note;
    EXPECT_EQ(setup.mode(c.refusal), c.mode) << key_state_word(c.state) << " " << c.replacing;
  }
  // A refusal hides the look-up's note without erasing it, so the note shows again once no refusal
  // is passed.
  KeySetup noted;
  noted.note = "the look-up's";
  EXPECT_EQ(noted.shown_note("the search's"), "the search's");
  EXPECT_EQ(noted.shown_note(), "the look-up's");
  EXPECT_EQ(key_state_word(std::nullopt), "unknown");
  EXPECT_EQ(key_state_word(KeyState::Stored), "saved");
  EXPECT_EQ(key_state_word(KeyState::Missing), "missing");
}

// The second call is turned away because a look-up is running, the last because a state is known.
// Repeated draws therefore start a single job.
TEST(KeySetup, LookUpStartsOnceAndOnlyWhileUnknown) {
  KeySetup setup;
  EXPECT_TRUE(setup.start_look());
  EXPECT_FALSE(setup.start_look());
  setup.looked(KeyState::Stored, std::nullopt);
  EXPECT_FALSE(setup.looking);
  EXPECT_FALSE(setup.start_look());
}

TEST(KeySetup, AnswersChangeTheRecord) {
  // Every field is set away from its default, so a field cleared by mistake can't go unnoticed.
  KeySetup before;
  before.error = "old failure";
  before.note = "old note";
  before.busy = true;
  before.looking = true;
  before.replacing = true;
  before.state = KeyState::Stored;

  struct Case {
    const char* name;
    void (*apply)(KeySetup&);
    KeySetup after;
  };
  // The expected records give error, note, looking, busy, replacing and state, in that order. A
  // look-up that succeeds replaces the note, even with none, yet keeps the old error; a change
  // that succeeds clears both.
  const std::vector<Case> cases = {
      {"look-up ok, no note",
       [](KeySetup& s) { s.looked(KeyState::Missing, std::nullopt); },
       {"old failure", std::nullopt, false, true, true, KeyState::Missing}},
      {"look-up ok with a note",
       [](KeySetup& s) { s.looked(KeyState::Stored, "refused earlier"); },
       {"old failure", "refused earlier", false, true, true, KeyState::Stored}},
      {"look-up failed",
       [](KeySetup& s) { s.looked(unexpected(std::string("The key store couldn't be reached.")), std::nullopt); },
       {"The key store couldn't be reached.", std::nullopt, false, true, true, KeyState::Missing}},
      {"save or removal ok",
       [](KeySetup& s) { EXPECT_TRUE(s.changed(KeyState::Missing)); },
       {std::nullopt, std::nullopt, true, false, false, KeyState::Missing}},
      {"save or removal failed",
       [](KeySetup& s) { EXPECT_FALSE(s.changed(unexpected(std::string("Paste a key first.")))); },
       {"Paste a key first.", "old note", true, false, true, KeyState::Stored}},
      {"change starts",
       [](KeySetup& s) { s.start_change(); },
       {std::nullopt, "old note", true, true, true, KeyState::Stored}},
      {"replace", [](KeySetup& s) { s.replace(); }, {std::nullopt, "old note", true, true, true, KeyState::Stored}},
      {"cancel", [](KeySetup& s) { s.cancel(); }, {std::nullopt, "old note", true, true, false, KeyState::Stored}},
  };
  for (const Case& c : cases) {
    KeySetup setup = before;
    c.apply(setup);
    EXPECT_EQ(setup, c.after) << c.name;
  }
}

// busy is a single mark, not a count of jobs, so the first of two answers ends it.
TEST(KeySetup, TwoSavesLastAnswerWinsAndTheFirstAlreadyEndsBusy) {
  KeySetup setup;
  setup.state = KeyState::Missing;
  setup.start_change();
  setup.start_change();
  setup.changed(unexpected(std::string("Paste a key first.")));
  EXPECT_FALSE(setup.busy);
  EXPECT_EQ(setup.mode(), KeyMode::NoKey);
  // The later success sets the state and clears the error that the first answer left.
  setup.changed(KeyState::Stored);
  EXPECT_EQ(setup.mode(), KeyMode::Saved);
  EXPECT_EQ(setup.error, std::nullopt);
}

}  // namespace
}  // namespace corvelin::app::library_tabs::keys
