// The Recording room's read-outs, as editor operations so the dump reads them without including this folder.

#include "app/editor/editor.h"
#include "app/editor/record_view/device_lists.h"
#include "app/editor/record_view/live_capture.h"
#include "app/editor/record_view/monitor_view.h"

namespace corvelin::app::editor {

std::vector<std::string> Editor::record_permission_lines() const { return permission_lines(*this); }

std::vector<std::string> Editor::record_notice_lines() const { return notice_lines(*this); }

std::string Editor::record_preview_text(bool camera) const {
  return camera ? preview_text(live_state.shown.camera_preview, live_state.camera_picture)
                : preview_text(live_state.shown.screen_preview, live_state.screen_picture);
}

std::string Editor::record_meter_text() const { return meter_text(live_state.shown.mic, live_state.meter_reading); }

std::string Editor::record_monitor_dump() const { return monitor_dump(*this); }

}  // namespace corvelin::app::editor
