#pragma once
// What the Auto Zoom popover needs of the window around it. The editor implements it for one update at a
// time; the view keeps nothing of it past that update but the reach back.

#include <memory>

#include "app/controls/named_mark.h"
#include "app/controls/view_reach.h"

namespace corvelin {
struct EditBatch;
}

namespace corvelin::app {
struct Settings;
}

namespace corvelin::app::editor {
struct OpenProject;
}

namespace corvelin::app::auto_zoom_view {

class AutoZoomView;
using editor::OpenProject;

class AutoZoomHost : public controls::ViewHost<AutoZoomView, AutoZoomHost> {
 public:
  // The project whose screen takes are zoomed: its model, engine (the cursor logs lie in its package) and
  // timeline; none while no project is open.
  virtual OpenProject* open_project() = 0;
  // The level and sensitivity last chosen are kept in the settings and written out after every change.
  virtual Settings& settings() = 0;
  virtual void save_settings() = 0;
  // Where every control records its bounds: the popover hangs by the "auto-zoom" button's, and marks its
  // own controls for the driver.
  virtual std::shared_ptr<controls::NamedMarks> marks() = 0;
  // The plan's zooms: one edit of the open project, so undo and the review log see it.
  virtual void apply_edit(EditBatch batch) = 0;

 protected:
  AutoZoomHost() = default;
};

using AutoZoomReach = controls::ViewReach<AutoZoomView, AutoZoomHost>;

}  // namespace corvelin::app::auto_zoom_view
