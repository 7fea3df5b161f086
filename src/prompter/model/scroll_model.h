#pragma once
// The helper's whole teleprompter state, apart from drawing: what the application last sent (script, look,
// colours, video overlay, window placement), the scroll position, and whether the text plays at its pace,
// counts down, scrolls by hand or follows the reader's voice. The window and the headless run each own one and
// drive it alike: every message goes to `apply`, the measured layout to `update_layout` and the word positions
// to `set_word_map` whenever `generation` changes, `step` runs on a timer, wheel scrolling goes to `scroll_by`
// and `state` is the report for the application.
//
// Times are seconds since the owner's start, read from a monotonic clock; positions are points of the laid-out
// text from the top of the content. One thread only; out-of-range values are clamped, ignored or kept pending,
// never an error.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/prompter/overlay_settings.h"
#include "core/prompter/prompter_look.h"
#include "core/prompter/prompter_messages.h"
#include "prompter/model/placement.h"
#include "prompter/model/scroll_kernel.h"
#include "prompter/model/word_map.h"

namespace corvelin::prompter {

// The layout figures the owner measured: each chapter's top (absolute), the content's and the view's heights.
struct ScrollLayout {
  std::vector<double> chapter_tops;
  double content_height = 0;
  double viewport_height = 0;

  friend bool operator==(const ScrollLayout&, const ScrollLayout&) = default;
};

struct Countdown {
  std::int64_t left = 0;  // counts still to show
  double next_tick = 0;   // when the next one goes

  friend bool operator==(const Countdown&, const Countdown&) = default;
};

struct PrompterModel {
  // What the application sent.
  std::vector<std::string> chapters;
  std::uint64_t word_count = 0;  // words between runs of white space, over all chapters
  PrompterLook look;
  bool countdown_enabled = true;  // "play" from the top counts down first
  bool look_received = false;
  std::optional<PrompterColours> colours;
  OverlaySettings overlay;
  std::optional<Placement> placement;

  // Layout. `generation` goes up whenever the text must be laid out again.
  std::uint64_t generation = 0;
  bool layout_known = false;
  double content_height = 0;
  double viewport_height = 0;
  std::optional<std::vector<double>> chapter_tops;  // relative to the first, never decreasing
  PrompterWordMap word_map;

  // Position and play.
  double offset = 0;
  double speed = 60;  // points a second
  std::uint64_t chapter = 0;
  std::optional<std::uint64_t> jump;    // a chapter jump waiting for the next step
  std::optional<double> pending_seek;   // a seek waiting for the next step (layout known)
  std::optional<double> deferred_seek;  // a seek waiting for the next layout
  bool playing = false;
  std::optional<Countdown> countdown;
  std::optional<double> playing_since;  // when the running stretch of play began
  double elapsed = 0;                   // played seconds before `playing_since`
  std::optional<double> last_step;
  std::optional<ManualScroll> manual;

  // Voice follow.
  bool voice_on = false;
  VoiceSyncState voice_state = VoiceSyncState::off;
  double voice_confidence = 0;
  bool highlight = true;
  std::optional<std::int64_t> voice_target;
  std::optional<std::int64_t> voice_spoken;
  VoiceScrollState kernel;
  VoiceScrollTuning tuning;

  bool shown = false;
  std::uint64_t applied = 0;            // messages applied, "quit" included
  std::uint64_t position_revision = 0;  // goes up when the position jumps rather than scrolls

  static PrompterModel defaults() { return PrompterModel{}; }

  // Applies one message; false only for "quit".
  bool apply(const ToPrompter& message, double now);
  void update_layout(const ScrollLayout& layout);
  void set_word_map(PrompterWordMap map) { word_map = std::move(map); }
  // Advances the count-down, jumps, seeks, voice follow, the pace and manual scrolling; true when the owner
  // should draw again.
  bool step(double now);
  // Wheel scrolling: a positive delta moves towards the top. Ignored while playing.
  void scroll_by(double delta);
  // The "state" report.
  FromPrompter state(double now) const;

  // The largest offset: the content less the view, at least 0.
  double max_scroll() const;
  bool counting_down() const { return countdown.has_value(); }
};

}  // namespace corvelin::prompter
