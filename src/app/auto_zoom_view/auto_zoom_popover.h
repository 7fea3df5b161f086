#pragma once
// The Auto Zoom popover as a view of its own: its state (`ui`: open or closed, the level and sensitivity
// chosen, the plan cached for them) and what opens, refreshes and draws it. The editor holds one and hands
// each call a host (auto_zoom_host.h) for what lies outside it.

#include <optional>

#include "app/timeline/auto_zoom_panel.h"
#include "ui/element_tree/element.h"

namespace corvelin::app::auto_zoom_view {

class AutoZoomHost;

class AutoZoomView {
 public:
  // Opens it with the saved choice (only with a project open) or closes it.
  void toggle(AutoZoomHost& host);
  // Makes the cached plan current for the open project's revision, the level and the sensitivity; the plan
  // reads the cursor logs, so it is made again only when one of them changed.
  void refresh_plan(AutoZoomHost& host);
  // The popover by the track headers' button; none while closed.
  std::optional<ui::AnyElement> popover(float window_width, float window_height, AutoZoomHost& host);

  timeline::AutoZoomPanel ui;
};

}  // namespace corvelin::app::auto_zoom_view
