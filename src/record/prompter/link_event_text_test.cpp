/*
 * Compares the debug text of a link event with the exact line expected, one case or more for each
 * form, covering present and missing values, escaped quotes and whole numbers kept as doubles.
 */
#include "record/prompter/link_event_text.h"

#include <gtest/gtest.h>

namespace corvelin::prompter {
namespace {

TEST(LinkEventText, EachEventInItsDebugForm) {
  // Four fields are set; the others show how defaults print: None, 0.0, false and 0.
  PrompterState state;
  state.progress = 0.5;
  state.chapter = 2;
  state.word = 17;
  state.look = "ab";
  // The window number 8589934592 is 2 to the power 33, so an id cut to 32 bits would fail its
  // case. The two `Up` cases cover optional fields with and without a value.
  struct Case {
    LinkEvent event;
    std::string_view text;
  } cases[] = {
      {{LinkEvent::Up{1, 4242, 77, false, "corvelin.video"}},
       "Up { launch: 1, pid: 4242, window: Some(77), excluded_by_self: false, video: Some(\"corvelin.video\") }"},
      {{LinkEvent::Up{2, 1, std::nullopt, true, std::nullopt}},
       "Up { launch: 2, pid: 1, window: None, excluded_by_self: true, video: None }"},
      {{LinkEvent::Window{8589934592}}, "Window(8589934592)"},
      {{LinkEvent::Moved{{10, 20.5, 960, 540}}}, "Moved(Frame { x: 10.0, y: 20.5, width: 960.0, height: 540.0 })"},
      {{LinkEvent::Closed{}}, "Closed"},
      {{LinkEvent::Down{2, 4242, "exited with 3", true}},
       "Down { launch: 2, pid: 4242, status: \"exited with 3\", relaunching: true }"},
      {{LinkEvent::GaveUp{3}}, "GaveUp { deaths: 3 }"},
      {{LinkEvent::CouldNotStart{"no \"helper\" here"}}, "CouldNotStart(\"no \\\"helper\\\" here\")"},
      {{LinkEvent::State{state}},
       "State(PrompterState { progress: 0.5, chapter: Some(2), is_playing: false, wpm: 0.0, shown: false, applied: 0, "
       "elapsed: 0.0, remaining: 0.0, countdown: None, chapters: 0, position_revision: 0, word: Some(17), words: 0, "
       "offset: 0.0, content_height: 0.0, viewport_height: 0.0, look: Some(\"ab\") })"},
  };
  for (const Case& c : cases) EXPECT_EQ(debug_text(c.event), c.text);
}

}  // namespace
}  // namespace corvelin::prompter
