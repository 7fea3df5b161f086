// The voice card's EQ picker: a row of tiles, one per preset, each a thumbnail of the preset's curve over
// a midline and the preset's label; a click commits the preset like a chip.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/sound_view/eq_curves.h"
#include "app/inspector/field_input.h"
#include "app/inspector/panel.h"
#include "ui/elements/canvas.h"
#include "ui/elements/text_element.h"
#include "ui/paint/painter.h"
#include "ui/paint/path.h"
#include "ui/paint/quad.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {
namespace {

// The tile's thumbnail: the midline, then the curve's 25 points joined, accent orange on the chosen tile.
ui::Canvas curve_canvas(sound_view::EqCurve curve, bool chosen) {
  return ui::canvas([curve, chosen](const ui::Bounds& bounds, ui::PaintContext& cx) {
           ui::Quad midline;
           midline.bounds = {{bounds.origin.x, bounds.origin.y + bounds.size.height / 2 - 0.5f},
                             {bounds.size.width, 1}};
           midline.background = ui::solid(ui::rgb(0x222222));
           cx.painter().paint_quad(midline);
           const std::vector<ui::Point> points = sound_view::eq_points(curve, bounds);
           ui::Path path;
           path.move_to(points.front());
           for (std::size_t i = 1; i < points.size(); ++i) path.line_to(points[i]);
           cx.painter().stroke_path(path, 1.6f, ui::rgb(chosen ? 0xE34611 : 0xA1A1A1));
         })
      .w_full()
      .h(22);
}

}  // namespace

ui::AnyElement Editor::eq_tiles_view(const inspector::Field& field, const inspector::Targets& targets,
                                     const std::vector<inspector::Choice>& choices,
                                     const std::optional<std::string>& value, bool disabled, ui::Context<Editor>& cx) {
  const std::string field_id = field.id();
  ui::Div row = ui::div().flex().flex_row().w_full().gap(4).padding_top(2).padding_bottom(2);
  if (disabled) row.opacity(0.45f);
  for (const inspector::Choice& choice : choices) {
    const std::string id = fmt::format("{}-{}", field_id, choice.key);
    const bool chosen = value == choice.key;
    ui::Div tile = controls::tile(id, chosen, std::nullopt)
                       .flex_grow()
                       .flex_shrink()
                       .flex_basis(0)
                       .min_w(0)
                       .padding(4)
                       .gap(3)
                       .items_center()
                       .justify_center()
                       .child(curve_canvas(sound_view::eq_curve(choice.key), chosen))
                       // Kept to the tile's width, which a centred child is not held to, so that a long label
                       // is cut rather than drawn over its neighbours.
                       .child(ui::div()
                                  .min_w(0)
                                  .max_w(ui::percent(100))
                                  .text_size(10.5f)
                                  .text_colour(ui::rgb(chosen ? 0xEDEDED : 0xA1A1A1))
                                  .child(ui::text(sound_view::eq_label(choice.key, choice.label)).truncate()));
    if (!disabled) {
      tile.on_click(on_editor<ui::ClickEvent>(
          cx.weak_entity(), [field, targets, key = choice.key](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
            ed.inspector_commit(field, targets, inspector::FieldInput::text(key), c);
          }));
    }
    row.child(marked(std::move(tile), id, *this));
  }
  return ui::AnyElement(std::move(row));
}

}  // namespace corvelin::app::editor
