// What Graphics mode draws over the picture while a text box is open (the field's outline and the box
// with its input), and the mode's part of the scripted driver's dump.

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/controls/grooves.h"
#include "app/controls/named_mark.h"
#include "app/graphics_mode/graphics_tracks.h"
#include "app/graphics_mode/title_safe.h"
#include "app/graphics_mode_view/graphics_mode_host.h"
#include "app/graphics_mode_view/graphics_mode_view.h"
#include "app/library_ui/library_ui.h"
#include "app/open_project/open_project.h"
#include "core/model/project.h"
#include "media/composition/built_composition.h"
#include "ui/core/context.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::graphics_mode_view {
namespace {

constexpr std::uint32_t kAccent = 0xF0562A;

// NaN and infinity become 0, so a broken measurement can't reach the layout as a position or size.
float overlay_px(double v) { return std::isfinite(v) ? static_cast<float>(v) : 0.0f; }

// The dump separates its parts with spaces, so a name has to stay one word: "Lower thirds" becomes
// "Lower_thirds".
std::string underscored(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), ' ', '_');
  return out;
}

// Gives left, top, width and height rounded to whole pixels, or "-" when no control has recorded
// that name.
std::string bounds_of(const controls::NamedMarks& marks, const char* name) {
  const auto found = marks.find(name);
  if (found == marks.end()) return "-";
  const ui::Bounds& b = found->second;
  return fmt::format("{:.0f},{:.0f},{:.0f},{:.0f}", b.origin.x, b.origin.y, b.size.width, b.size.height);
}

// A result that holds no boxes structure prints as failed, which differs from a measurement that
// found nothing: "c1=failed" against "c1=[]". One box reads "c1=[title@40,60,500,80]".
std::string measured_text(const std::string& clip, const canvas::GraphicsUi::Measured& measured) {
  const auto* boxes = std::get_if<graphics_mode::TemplateBoxes>(&measured.result);
  if (!boxes) return clip + "=failed";
  std::vector<std::string> each;
  for (const graphics_mode::FieldBox& b : boxes->boxes) {
    each.push_back(fmt::format("{}@{:.0f},{:.0f},{:.0f},{:.0f}", b.target.id(), b.x, b.y, b.width, b.height));
  }
  return fmt::format("{}=[{}]", clip, fmt::join(each, ","));
}

}  // namespace

// Needs both an open text box and a picture that has been laid out; without either, nothing is
// drawn.
std::optional<ui::AnyElement> GraphicsModeView::overlay(ui::Window& window, GraphicsModeHost& host) {
  const std::optional<Rect> stage_now = host.stage();
  if (!ui.text || !stage_now) return std::nullopt;
  const Rect& stage = *stage_now;
  const Rect& field = ui.text->rect;
  // The field's rectangle is in fractions of the picture and is scaled to window pixels here. With
  // the stage at x 100 and 1280 wide, a field at 0.25 starts at 100 + 320 = 420.
  const double fx = stage.x + stage.width * field.x, fy = stage.y + stage.height * field.y;
  const double fw = stage.width * field.width, fh = stage.height * field.height;
  // The input is rendered inside its own update, which supplies the context its render call takes.
  ui::AnyElement input = *ui.text->input.update(
      [&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) { return ui::AnyElement(view.render(window, ic)); });
  // The key handler below runs after this call has returned, when the host may no longer be used,
  // so it captures this reach by value instead of the host or the view.
  const GraphicsModeReach reach = host.reach();
  // Starts 2 px outside the field and is 4 px larger each way, so the margin is equal on all
  // sides.
  ui::Div outline = ui::div()
                        .absolute()
                        .left(overlay_px(fx - 2))
                        .top(overlay_px(fy - 2))
                        .w(overlay_px(fw + 4))
                        .h(overlay_px(fh + 4))
                        .border(1)
                        .border_colour(ui::rgb(kAccent))
                        .rounded(3);
  // A field lower than 38 px moves the box up by half the difference, to keep it centred: height
  // 20 gives (20 - 38) / 2 - 4 = -13, while height 80 gives just -4. The width never falls below
  // 180, so a 100 px field gets 180 and a 500 px one 516. Left presses stop here, so they don't
  // travel on to what lies around the box.
  ui::Div box =
      ui::div()
          .id("canvas-text")
          .absolute()
          .left(overlay_px(fx - 6))
          .top(overlay_px(fy + std::min(fh - 38, 0.0) / 2 - 4))
          .w(overlay_px(std::max(fw + 16, 180.0)))
          .padding(4)
          .rounded(7)
          .bg(ui::rgb(0x262626))
          .border(1)
          .border_colour(ui::rgb(kAccent))
          .on_mouse_down(ui::MouseButton::left, [](const ui::MouseDownEvent&, ui::Window& w) { w.stop_propagation(); })
          .on_key_down([reach](const ui::KeyDownEvent& event, ui::Window& w) {
            // Escape closes the box without committing its words; other keys pass through this
            // handler untouched.
            if (event.keystroke.key != "escape") return;
            (void)reach.update(
                [&](GraphicsModeView& view, GraphicsModeHost& h) { view.finish_canvas_text(false, &w, h); });
          });
  // The mark records the box's bounds under "canvas-text", the name the dump looks up for its
  // "text ... at" part.
  box.child(controls::named_mark("canvas-text", host.marks()))
      .child(controls::field_well(ui::div().padding_x(8).padding_y(4).text_size(12.5f).child(std::move(input))));
  // Both children carry window positions already, so their parent sits at the origin with no size
  // of its own.
  return ui::AnyElement(ui::div().absolute().top(0).left(0).w(0).h(0).child(std::move(outline)).child(std::move(box)));
}

std::string GraphicsModeView::dump(const OpenProject& open, const DumpAround& around,
                                   const controls::NamedMarks& marks) const {
  if (!open.snapshot) return "";
  const Project& project = *open.snapshot;
  const library_view::LibraryPlace& place = around.library;
  // Asked for a unit square, so the frame is printed as fractions of the picture and doesn't
  // change with the window's size. The project's width and height are passed separately.
  const Rect safe = graphics_mode::title_safe(Rect{0, 0, 1, 1}, static_cast<double>(project.settings.width),
                                              static_cast<double>(project.settings.height));
  const std::set<std::string> graphics_tracks = graphics_mode::graphics_track_set(project.videoTracks);
  std::vector<std::string> dim;
  if (open.timeline.lanes) {
    for (const timeline::Lane& lane : open.timeline.lanes->lanes) {
      // Lists the lanes that are not graphics tracks, matched by id but printed by name. Without
      // lanes the list stays empty.
      if (!graphics_tracks.contains(lane.id)) dim.push_back(underscored(lane.name));
    }
  }
  std::vector<std::string> measured;
  for (const auto& [clip, entry] : ui.boxes) measured.push_back(measured_text(clip, entry));
  // Which renderer each graphic on show is drawn from: the web view, the outside renderer, a built-in one.
  std::vector<std::string> drawers;
  // The player, its composition and the scene can each be absent; the renderer list is then empty.
  if (open.player && open.player->composition() && open.player->composition()->scene) {
    for (const auto& [id, clip] : open.player->composition()->scene->clips) {
      const std::vector<const graphics::SceneGraphic*> all = clip.all_graphics();
      // The clip's first graphic speaks for the whole clip; a clip with no graphics, or whose
      // first has no renderer, is left out.
      if (!all.empty() && all.front()->renderer)
        drawers.push_back(fmt::format("{}={}", id, all.front()->renderer->name()));
    }
  }
  // Absent values print as "-", so each label keeps something after it: with nothing open or
  // waiting the line reads "text - at - pending - measuring -". The safe area's bounds are looked
  // up only while the guides are on, even if a mark of that name exists.
  const canvas::GraphicsUi& g = ui;
  return fmt::format(
      " || graphics library {}/{} lead {} guides {} safe {:.4f},{:.4f},{:.4f},{:.4f} drawn {} picture {} dim [{}] "
      "text {} at {} pending {} measuring {} measured {} boxes [{}] renderers [{}]",
      library_view::library_tab_name(place.tab), underscored(place.group), "-", around.guides ? "on" : "off", safe.x,
      safe.y, safe.width, safe.height, around.guides ? bounds_of(marks, "canvas-safe-area") : "-",
      bounds_of(marks, "canvas-picture"), fmt::join(dim, ","),
      g.text ? fmt::format("{} {}", g.text->clip, g.text->target.id()) : "-",
      g.text ? bounds_of(marks, "canvas-text") : "-", g.pending ? g.pending->clip : "-",
      g.measuring ? g.measuring->first : "-", g.measured, fmt::join(measured, " "), fmt::join(drawers, " "));
}

}  // namespace corvelin::app::graphics_mode_view
