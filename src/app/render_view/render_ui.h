#pragma once
// The render-queue chip, popover and card, and the background matte card: their state. The timeline panel
// fills the rows and the timeline's origin as it lays out; the main view draws the popover and the card.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/timeline/render_state.h"
#include "ui/elements/scroll.h"
#include "ui/style/geometry.h"

namespace corvelin::app::render_view {

// Where a graphic is, as the queue and the card show it.
enum class RowState : std::uint8_t { ready = 0, queued = 1, rendering = 2, rendered = 3, failed = 4, stopped = 5 };

// One graphic of the render queue.
struct RenderRow {
  std::string key;  // the clip id
  std::string title;
  std::string detail;
  std::string note;
  std::vector<timeline::RenderAction> actions;  // the card's buttons, in order
  std::vector<double> layers;                   // each graphic's fraction done, when the clip has several
  std::optional<std::string> waiting;           // why a queued graphic waits, when it is not its turn alone
  double progress = 0;                          // 0 to 1 while rendering
  RowState state = RowState::ready;
  std::uint32_t colour = 0x8B6FD6;  // the swatch, 24-bit RGB
  double start = 0;                 // the clip's start in seconds
  bool narrow = false;              // the clip is too narrow on the timeline for its chip's words
  bool needs_renderer = false;      // it waits for the graphics renderer add-on

  friend bool operator==(const RenderRow&, const RenderRow&) = default;
};

struct RenderUi {
  std::vector<RenderRow> rows;
  bool queue_open = false;          // the popover under the render button
  ui::ScrollHandle queue_scroll;    // the popover's list, which builds only the rows near its view
  std::optional<std::string> card;  // the clip whose card shows
  bool card_hovered = false;
  // The timeline surface's top-left corner in the window, as last laid out; none before.
  std::optional<ui::Point> timeline_origin;

  // Nothing of a project's renders: no rows, no card, the queue closed.
  void reset() { *this = RenderUi{}; }
};

struct BackgroundUi {
  bool popover_open = false;  // the background-work popover
};

}  // namespace corvelin::app::render_view
