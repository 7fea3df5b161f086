#pragma once
// The agent panel beside the timeline (its width, whether it is open, its side) and the review bar. The
// panel's width, once its edge has been dragged, is saved by the editor.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/agent_model/refs.h"
#include "ui/core/entity.h"
#include "ui/elements/scroll.h"
#include "ui/text_input/text_area.h"

namespace corvelin::app::agent {

enum class Side { left, right };

struct AgentUi {
  float width = 340;
  bool open = false;
  Side side = Side::right;
  bool width_dragged = false;  // the edge was dragged since the width was last saved
  // The show-and-hide animation: the width it starts from and when; reversed half-way it starts from where
  // the panel stood.
  float animation_from = 0;
  std::optional<std::chrono::steady_clock::time_point> animation_start;
  // The composer's text input, made at its first update and kept for the editor's life.
  std::optional<ui::Entity<ui::TextArea>> composer;
  // The chat list's scroll, which the follow step and a restore move.
  ui::ScrollHandle chat_scroll;
  // What the chat's composer holds for the next message: the references attached to it, in order (the
  // clip bar adds each clip once); a comment's time in seconds; and whether the composer takes the
  // keyboard at its next update.
  std::vector<refs::Link> pills;
  std::optional<double> comment;
  bool focus_composer = false;
  // The last prompt another view put into the composer; only the dump line reads it.
  std::optional<std::string> offered;
  // The composer text at which its menu was closed, the menu's highlighted row and how many rows it showed.
  std::optional<std::string> menu_closed_for;
  std::size_t menu_index = 0;
  std::size_t menu_shown = 0;
  // The clip the clip bar is not shown for.
  std::optional<std::string> clip_bar_closed_for;
  // A restore of checkpoint entry `restore_index` waits for the person to confirm `restore_warning`; the
  // index means nothing without the warning.
  std::size_t restore_index = 0;
  std::optional<std::string> restore_warning;
  // When the last switch of side started.
  std::optional<std::chrono::steady_clock::time_point> slide_started;
  // The widest the panel may be in the window as it is now.
  float max_width = 560;
  // What the chat showed when it last followed its end, and whether it jumps to its end at the next change.
  struct FollowSignature {
    std::size_t entries = 0;
    std::size_t reply_length = 0;
    bool status_shown = false;
    friend bool operator==(const FollowSignature&, const FollowSignature&) = default;
  };
  FollowSignature follow_signature;
  bool follow_chat = true;
  bool confirm_start_over = false;  // "Start over" was clicked once and asks to be clicked again
  bool feed_open = false;           // the activity feed is shown

  static AgentUi create(float width, bool open, Side side);

  // The panel's line in the driver's dump; `flash` is the id of the clip the timeline flashes, if any.
  std::string describe(const std::optional<std::string>& flash) const;
  // What a closing project takes with it: the references, the comment, a pending restore, the dismissed
  // clip bar and menu, and the feed. The dock, the widths and the composer stay.
  void project_closed();
  // The composer holds the keyboard and some text, so a digit key stays text.
  bool typing() const;
  // The composer's text; empty before the composer is made.
  std::string composer_text() const;
};

// The clip bar's actions on the chat, after the panel has been opened: each attaches the clip (once);
// asking also has the caller hand the session `kAskAboutText` for the composer, commenting also places a
// comment.
enum class ClipAction { add_to_chat, ask_about, comment };
inline constexpr const char* kAskAboutText = "What would you change here?";
// `span` is the clip's start and end in seconds, none when the project no longer holds it; a comment
// then changes nothing more. The comment goes at the playhead when it lies inside the clip (its end
// excluded), else at the clip's start.
void clip_action(AgentUi& agent, ClipAction action, const std::string& clip,
                 std::optional<std::pair<double, double>> span, double playhead);

}  // namespace corvelin::app::agent
