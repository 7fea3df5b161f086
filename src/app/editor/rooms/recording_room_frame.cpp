// The Recording room frame: the inputs rack, the stage and the script rack over the record bar. The racks
// slide between their widths when the room's level changes; a rack slid shut builds nothing inside. The
// racks' contents and the bar are stand-ins until the room's own views join; the centre is the room's own.

#include <optional>
#include <string>
#include <utility>

#include "app/editor/rooms/rack_slide.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/widgets/named_mark.h"
#include "app/shell/model/motion.h"
#include "ui/core/host_clock.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {
namespace {

// `last`: a section under the stand-in, which then keeps to its share of the height.
ui::Div rack(const Editor& e, std::string id, bool left, float shown, float full, std::string label,
             std::optional<ui::AnyElement> last = std::nullopt) {
  ui::Div side = ui::div().id(id).relative().flex_none().w(shown).h_full().overflow_hidden().bg(ui::rgb(0x0D0D0D));
  if (shown > 0.5f) {
    side.border_colour(ui::rgb(0x181818));
    if (left) {
      side.border_right(1);
    } else {
      side.border_left(1);
    }
    ui::Div content = ui::div().id(id + "-in").absolute().top(0).w(full).h_full();
    if (last) {
      content.flex().flex_col().gap(12).padding_top(18).padding_right(16).padding_bottom(24).padding_left(16)
          .overflow_y_scroll()
          .child(ui::div().flex_none().h(96).child(stand_in(id + "-content", std::move(label), e)))
          .child(std::move(*last));
    } else {
      content.child(stand_in(id + "-content", std::move(label), e));
    }
    if (left) {
      content.right(0);
    } else {
      content.left(0);
    }
    side.child(std::move(content));
  }
  side.child(named_mark(std::move(id), e.marks));
  return side;
}

}  // namespace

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

  // The inputs column ends with the remotes' card, except at "full", where the rack has a tab for it.
  std::optional<ui::AnyElement> remotes;
  if (racks.inputs > 0.5f && rec_room.level != record::ControlLevel::full) remotes = controllers_card(cx);
  const StageSize centre_room = centre_size(viewport.width, viewport.height, racks);
  ui::AnyElement centre = rec_centre(centre_room.width, centre_room.height, cx);
  ui::Div row = ui::div()
                    .flex()
                    .flex_row()
                    .flex_grow()
                    .flex_shrink()
                    .flex_basis(0)
                    .min_h(0)
                    .w_full()
                    .child(rack(*this, "rec-inputs", true, racks.inputs, racks.inputs_full, "Inputs",
                                std::move(remotes)))
                    .child(std::move(centre))
                    .child(rack(*this, "rec-script", false, racks.script, racks.script_full, "Script"));
  ui::Div bar = ui::div()
                    .id("rec-bar")
                    .relative()
                    .flex_none()
                    .w_full()
                    .h(compact ? 64 : 100)
                    .border_top(1)
                    .border_colour(ui::rgb(0x181818))
                    .child(stand_in("rec-bar-content", compact ? "Record bar (compact)" : "Record bar", *this));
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
