// What Graphics mode draws over the picture while a text box is open (the field's outline and the box
// with its input), and the mode's part of the scripted driver's dump.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/controls/grooves.h"
#include "app/drive/named_marks.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/viewer/canvas_layer.h"
#include "app/editor/widgets/named_mark.h"
#include "app/graphics_mode/graphics_tracks.h"
#include "core/model/project.h"
#include "media/composition/built_composition.h"
#include "ui/core/context.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

constexpr std::uint32_t kAccent = 0xF0562A;

float overlay_px(double v) { return std::isfinite(v) ? static_cast<float>(v) : 0.0f; }

std::string underscored(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), ' ', '_');
  return out;
}

std::string bounds_of(const Editor& e, const char* name) {
  const auto found = e.marks->find(name);
  if (found == e.marks->end()) return "-";
  const ui::Bounds& b = found->second;
  return fmt::format("{:.0f},{:.0f},{:.0f},{:.0f}", b.origin.x, b.origin.y, b.size.width, b.size.height);
}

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

std::optional<ui::AnyElement> Editor::graphics_overlay(ui::Window& window, ui::Context<Editor>& cx) {
  if (!graphics.text || !canvas.stage) return std::nullopt;
  const Rect& stage = *canvas.stage;
  const Rect& field = graphics.text->rect;
  const double fx = stage.x + stage.width * field.x, fy = stage.y + stage.height * field.y;
  const double fw = stage.width * field.width, fh = stage.height * field.height;
  ui::AnyElement input = *graphics.text->input.update(
      [&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) { return ui::AnyElement(view.render(window, ic)); });
  const ui::WeakEntity<Editor> editor = cx.weak_entity();
  ui::Div outline = ui::div()
                        .absolute()
                        .left(overlay_px(fx - 2))
                        .top(overlay_px(fy - 2))
                        .w(overlay_px(fw + 4))
                        .h(overlay_px(fh + 4))
                        .border(1)
                        .border_colour(ui::rgb(kAccent))
                        .rounded(3);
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
          .on_key_down([editor](const ui::KeyDownEvent& event, ui::Window& w) {
            if (event.keystroke.key != "escape") return;
            (void)editor.update([&](Editor& ed, ui::Context<Editor>& c) { ed.finish_canvas_text(false, &w, c); });
          });
  box.child(named_mark("canvas-text", marks))
      .child(controls::field_well(ui::div().padding_x(8).padding_y(4).text_size(12.5f).child(std::move(input))));
  return ui::AnyElement(ui::div().absolute().top(0).left(0).w(0).h(0).child(std::move(outline)).child(std::move(box)));
}

std::string Editor::graphics_dump() const {
  const OpenProject* open = state.open_project();
  if (mode != Mode::graphics || !open || !open->snapshot) return "";
  const Project& project = *open->snapshot;
  const library_view::LibraryPlace place = library_view.library.place();
  const Rect safe = title_safe(Rect{0, 0, 1, 1}, static_cast<double>(project.settings.width),
                               static_cast<double>(project.settings.height));
  const std::set<std::string> graphics_tracks = graphics_mode::graphics_track_set(project.videoTracks);
  std::vector<std::string> dim;
  if (open->timeline.lanes) {
    for (const timeline::Lane& lane : open->timeline.lanes->lanes) {
      if (!graphics_tracks.contains(lane.id)) dim.push_back(underscored(lane.name));
    }
  }
  std::vector<std::string> measured;
  for (const auto& [clip, entry] : graphics.boxes) measured.push_back(measured_text(clip, entry));
  // Which renderer each graphic on show is drawn from: the web view, the outside renderer, a built-in one.
  std::vector<std::string> drawers;
  if (open->player && open->player->composition() && open->player->composition()->scene) {
    for (const auto& [id, clip] : open->player->composition()->scene->clips) {
      const std::vector<const graphics::SceneGraphic*> all = clip.all_graphics();
      if (!all.empty() && all.front()->renderer)
        drawers.push_back(fmt::format("{}={}", id, all.front()->renderer->name()));
    }
  }
  const canvas::GraphicsUi& g = graphics;
  return fmt::format(
      " || graphics library {}/{} lead {} guides {} safe {:.4f},{:.4f},{:.4f},{:.4f} drawn {} picture {} dim [{}] "
      "text {} at {} pending {} measuring {} measured {} boxes [{}] renderers [{}]",
      library_view::library_tab_name(place.tab), underscored(place.group), "-", viewer.title_safe ? "on" : "off",
      safe.x, safe.y, safe.width, safe.height, viewer.title_safe ? bounds_of(*this, "canvas-safe-area") : "-",
      bounds_of(*this, "canvas-picture"), fmt::join(dim, ","),
      g.text ? fmt::format("{} {}", g.text->clip, g.text->target.id()) : "-",
      g.text ? bounds_of(*this, "canvas-text") : "-", g.pending ? g.pending->clip : "-",
      g.measuring ? g.measuring->first : "-", g.measured, fmt::join(measured, " "), fmt::join(drawers, " "));
}

}  // namespace corvelin::app::editor
