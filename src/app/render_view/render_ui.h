#pragma once
// The render-queue chip and the background matte card: their start values.

namespace corvelin::app::render_view {

struct RenderUi {};

struct BackgroundUi {
  bool popover_open = false;  // the background-work popover
};

}  // namespace corvelin::app::render_view
