/*
 * Pins down the exact words and numbers that the composer's free functions return for a message, a
 * hint, a timeline comment and a fold. The tests call them with literal input and share no state,
 * so their order doesn't matter. A change of wording or separator in those functions has to be
 * made here too.
 */
#include "app/agent/composer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace corvelin::app::agent_view {
namespace {

using agent::refs::Link;

TEST(Composer, MessagePutsPillsFirst) {
  const std::vector<Link> two{Link{Link::Clip{"c1"}}, Link{Link::Take{"t2"}}};
  const struct {
    // Pills are joined by single spaces, and the typed text is trimmed at both ends while its
    // inner line breaks stay. Text that is only white space adds nothing, not even the space after
    // the last pill.
    std::vector<Link> pills;
    const char* typed;
    const char* message;
  } cases[] = {
      {{}, "make it shorter", "make it shorter"},
      {two, "  tighten this \n", "[[clip:c1]] [[take:t2]] tighten this"},
      {{Link{Link::Clip{"c1"}}}, " \n ", "[[clip:c1]]"},
      {{}, " \n\t", ""},
      {{Link{Link::Time{65'000}}}, "a\nb", "[[t:01:05]] a\nb"},
  };
  for (const auto& c : cases) EXPECT_EQ(composer_message(c.pills, c.typed), c.message) << c.typed;
}

TEST(Composer, HintTakesTheFirstThatApplies) {
  using agent::Phase;
  const struct {
    // Rows leave the later flags true on purpose: a hint has to win over those below it, not just
    // appear when it is alone.
    HintScene scene;
    const char* hint;
  } cases[] = {
      {{true, true, true, Phase::Working}, "↑↓ choose · ⏎ picks · esc closes"},
      {{false, true, true, Phase::Working}, "⏎ leaves the comment on the timeline"},
      {{false, false, true, Phase::Working}, "keys choose · or type an answer"},
      {{false, false, false, Phase::Idle}, "⏎ send · ⇧⏎ new line"},
      {{false, false, false, Phase::Working}, "⏎ queues it for after this turn"},
      {{false, false, false, Phase::Stopping}, "⏎ queues it for after this turn"},
  };
  for (const auto& c : cases) EXPECT_EQ(composer_hint(c.scene), c.hint);
}

TEST(Composer, WaitingTextGoesBeforeWhatWasTyped) {
  EXPECT_EQ(with_waiting_text("What would you change here?", "notes"), "What would you change here?\n\nnotes");
  EXPECT_EQ(with_waiting_text("What would you change here?", ""), "What would you change here?");
}

TEST(Composer, CommentTimesAndWords) {
  // 65.4 s is 3,139,200 steps of 1/48,000 s at 14,700 flicks each, as a second has 705,600,000
  // flicks.
  EXPECT_EQ(comment_flicks(65.4), std::int64_t{3'139'200} * 14'700);
  EXPECT_EQ(comment_flicks(1e300), std::numeric_limits<std::int64_t>::max());  // saturates
  EXPECT_EQ(comment_chat_line(65.4, "fix the jump cut"), "Comment at 01:05 for the next round: fix the jump cut");
  EXPECT_EQ(comment_note(3723, "tighten"),
            "The person left a comment on the timeline at 1:02:03: \"tighten\". The comments tool lists it.");
  // Whole milliseconds first, then the nearest second: 0.4996 s is 499 ms, which is 00:00.
  EXPECT_EQ(comment_chat_line(0.4996, "x"), "Comment at 00:00 for the next round: x");
  // A time before the start is shown as zero.
  EXPECT_EQ(comment_chat_line(-3, "x"), "Comment at 00:00 for the next round: x");
}

TEST(Composer, FoldLabels) {
  EXPECT_EQ(fold_label(1, false), "Did 1 thing ▸");
  EXPECT_EQ(fold_label(3, true), "Did 3 things ▾");
  EXPECT_EQ(fold_label(0, false), "Did 0 things ▸");
}

}  // namespace
}  // namespace corvelin::app::agent_view
