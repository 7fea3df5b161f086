#pragma once
// The agent panel beside the timeline (its width, whether it is open, its side), the agent conversation of
// an open project, and the review bar. The panel's width, once its edge has been dragged, is saved by the
// editor.

#include <chrono>
#include <optional>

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

  static AgentUi create(float width, bool open, Side side);
};

struct AgentSession {};

struct ReviewUi {
  bool open = false;
};

}  // namespace corvelin::app::agent
