#pragma once
// The agent panel beside the timeline (its width, whether it is open, its side) and the review bar. The
// panel's width, once its edge has been dragged, is saved by the editor.

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/agent_model/refs.h"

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
  // What the chat's composer holds for the next message: the references attached to it, in order (the
  // clip bar adds each clip once); a comment's time in seconds; a text to add to what is being typed; and
  // whether the composer takes the keyboard at its next update.
  std::vector<refs::Link> pills;
  std::optional<double> comment;
  std::optional<std::string> composer_offer;
  bool focus_composer = false;

  static AgentUi create(float width, bool open, Side side);
};

// The clip bar's actions on the chat, after the panel has been opened: each attaches the clip (once);
// asking also offers the composer a question, commenting also places a comment.
enum class ClipAction { add_to_chat, ask_about, comment };
inline constexpr const char* kAskAboutText = "What would you change here?";
// `span` is the clip's start and end in seconds, none when the project no longer holds it; a comment
// then changes nothing more. The comment goes at the playhead when it lies inside the clip (its end
// excluded), else at the clip's start.
void clip_action(AgentUi& agent, ClipAction action, const std::string& clip,
                 std::optional<std::pair<double, double>> span, double playhead);

struct ReviewUi {
  bool open = false;
};

}  // namespace corvelin::app::agent
