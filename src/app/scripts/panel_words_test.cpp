/*
 * Checks the labels with plain values, without files or drawing.
 */
#include "app/scripts/panel_words.h"

#include <gtest/gtest.h>

namespace corvelin::app::scripts {
namespace {

// Rows set several flags at once to pin the order: the last one is a draft, dirty and lost, and
// must still read "deleted".
TEST(PanelWords, StatusWordTakesTheFirstThatApplies) {
  const format::Uuid id = format::Uuid::new_v4();
  const struct {
    OpenScript open;
    const char* word;
  } cases[] = {
      {OpenScript{.id = id}, "saved"},
      {OpenScript{.id = id, .dirty = true}, "editing…"},
      {OpenScript{.id = id, .from_camera_hub = true, .dirty = true}, "Revazi Zav's"},
      {OpenScript{.id = id, .draft_id = id, .from_camera_hub = true}, "new, not saved yet"},
      {OpenScript{.id = id, .draft_id = id, .dirty = true, .lost = true}, "deleted"},
  };
  for (const auto& c : cases) EXPECT_EQ(status_word(c.open), c.word) << c.word;
}

TEST(PanelWords, FactsLineCountsWithTheirNouns) {
  EXPECT_EQ(count_text(0, "chapter"), "0 chapters");
  EXPECT_EQ(count_text(1, "cue"), "1 cue");
  EXPECT_EQ(facts_line(ScriptFacts::of_text("One two three four five"), "saved"),
            "1 chapter · 0 cues · 5 words · saved");
  // The cue marker counts as words too: "Intro" gives one, "Body", "[cue:" and "pause]" give
  // three, four in all.
  EXPECT_EQ(facts_line(ScriptFacts::of_text("Intro\n---\nBody [cue: pause]"), "editing…"),
            "2 chapters · 1 cue · 4 words · editing…");
}

}  // namespace
}  // namespace corvelin::app::scripts
