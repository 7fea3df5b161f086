// The Recording room frame: the inputs rack, the stage and the script rack over the record bar. The racks
// slide between their widths when the room's level changes.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/rooms/rack_slide.h"
#include "app/editor/rooms/view_parts.h"
#include "app/shell/model/motion.h"
#include "ui/core/host_clock.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {

ui::AnyElement Editor::recording_room(ui::Window& window, ui::Context<Editor>& cx) {
  // Until a listing landed every frame asks for one (one runs at a time); the pump runs while the room shows.
  if (!rec_room.listed && !rec_room.listing) record_list(cx);
  record_pump(cx);
  const ui::Size<float> viewport = window.size();
  const bool reduced = motion::reduce_motion();
  const RackWidths racks = slide_frame(rec_room, ui::host_now(), reduced);
  if (racks.sliding) window.request_animation_frame();
  const bool rolling = record.phase == record::Phase::rolling;
  const bool compact = compact_bar(rec_room.level, viewport.width, rolling);

  const StageSize centre_room = centre_size(viewport.width, viewport.height, racks);
  ui::AnyElement centre = rec_centre(centre_room.width, centre_room.height, cx);
  // A panel slid shut builds nothing inside.
  const auto side = [&](std::string id, bool left, float width, float full, auto content) {
    std::vector<ui::AnyElement> elements;
    if (width > 0.5f) elements = content();
    return rec_rack(std::move(id), left, std::move(elements), width, full);
  };
  ui::Div row = ui::div().flex().flex_row().flex_grow().flex_shrink().flex_basis(0).min_h(0).w_full();
  if (auto inputs = side("rec-inputs", true, racks.inputs, racks.inputs_full, [&] { return rec_inputs(cx); })) {
    row.child(std::move(*inputs));
  }
  row.child(std::move(centre));
  if (auto script =
          side("rec-script", false, racks.script, racks.script_full, [&] { return rec_script_rack(window, cx); })) {
    row.child(std::move(*script));
  }
  ui::AnyElement bar = rec_bar(compact, cx);
  return ui::AnyElement(marked(ui::div()
                                   .id("record-room")
                                   .relative()
                                   .flex()
                                   .flex_col()
                                   .flex_grow()
                                   .flex_shrink()
                                   .flex_basis(0)
                                   .min_h(0)
                                   .w_full()
                                   .bg(ui::rgb(0x0A0A0A))
                                   .child(std::move(row))
                                   .child(std::move(bar)),
                               "record-room", *this));
}

}  // namespace corvelin::app::editor
