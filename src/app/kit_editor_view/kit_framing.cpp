// The kit sheet's Camera framing section: the camera bubble (shown, corner, shape, size), the screen
// recording's scale, the default layout and the output aspect a project takes from the kit. Each control
// changes the open kit editor, whose bubble and screen are then written whole.

#include <memory>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/kit_editor/kit_editor.h"
#include "app/kit_editor/kit_section_rules.h"
#include "app/kit_editor/kit_sheet_rules.h"
#include "app/kit_editor_view/kit_editor_view.h"
#include "app/kit_editor_view/kit_host.h"
#include "app/kit_editor_view/kit_section_parts.h"
#include "app/kit_editor_view/kit_view.h"
#include "core/json/enum_words.h"
#include "core/look/layout_presets.h"
#include "ui/window/window.h"

namespace corvelin::app::kit_editor_view {
namespace {

// A chip's click on the open kit editor; nothing without one.
std::function<void(KitEditorView&)> framing_click(std::function<void(kit_editor::KitEditor&)> change) {
  // The kit editor is taken from the view at the click and not captured at the draw, so a chip
  // drawn for a sheet that has since closed does nothing.
  return [change = std::move(change)](KitEditorView& v) {
    if (v.brands.sheet) change(*v.brands.sheet);
  };
}

}  // namespace

// Reads the kit's framing values once at the top and draws the controls from them. The clicks
// never use those copies: they go back to the open kit editor, which may have changed since the
// draw.
ui::AnyElement KitEditorView::kit_framing(const kit_editor::KitEditor& sheet, ui::Window&, KitEditorHost& host) {
  const LayoutBubble bubble = sheet.bubble();
  // May be empty, and then no corner chip is drawn as selected, since an empty optional equals no
  // name.
  const std::optional<std::string_view> corner = kit_editor::selected_corner(bubble);
  const std::optional<std::string> layout = sheet.layout();
  const std::optional<CanvasAspect> aspect = sheet.aspect();
  ui::Div column = ui::div().flex().flex_col().gap(6);

  column.child(group_head("Camera bubble"));
  column.child(kit_row("Shown").child(kit_switch(
      "kit-bubble-shown", bubble.visible,
      [](KitEditorView& v, bool shown) {
        if (!v.brands.sheet) return;
        // The bubble is written whole, so it is read again here and one member changed. Writing
        // back the copy from the draw would undo a corner, shape or size set in the meantime.
        LayoutBubble changed = v.brands.sheet->bubble();
        // The callback's value is treated as the state before the press and its opposite is
        // stored: shown as true, the bubble becomes hidden.
        changed.visible = !shown;
        kit_editor::set_framing_bubble(*v.brands.sheet, changed);
      },
      host)));
  ui::Div corners = kit_row("Corner");
  for (const kit_editor::CornerChip& chip : kit_editor::corner_chips()) {
    corners.child(kit_chip(std::string(chip.label), fmt::format("kit-bubble-{}", chip.corner), corner == chip.corner,
                           framing_click([name = std::string(chip.corner)](kit_editor::KitEditor& k) {
                             kit_editor::press_corner(k, name);
                           }),
                           host));
  }
  column.child(std::move(corners));
  ui::Div shapes = kit_row("Shape");
  for (const LayoutShape shape : kit_editor::shape_chips()) {
    // One word serves as the chip's label and as the end of its id, so a change to the shape's
    // word changes the id too.
    const std::string word(word_of(shape));
    shapes.child(kit_chip(word, fmt::format("kit-bubble-shape-{}", word), bubble.shape == shape,
                          framing_click([shape](kit_editor::KitEditor& k) {
                            // Reads the current bubble for the same reason as the switch above:
                            // only the shape may change.
                            LayoutBubble changed = k.bubble();
                            changed.shape = shape;
                            kit_editor::set_framing_bubble(k, changed);
                          }),
                          host));
  }
  column.child(std::move(shapes));
  // The bar covers relative heights from 0.08 to 0.6. Its setter sits behind a shared pointer, the
  // form a bar drag stores, so it can outlast the elements of one frame.
  column.child(kit_bar("bubble-size", "Size", kit_editor::percent_text(bubble.relativeHeight),
                       std::make_shared<const std::function<void(kit_editor::KitEditor&, double)>>(
                           [](kit_editor::KitEditor& k, double v) { kit_editor::press_bubble_size(k, v); }),
                       bubble.relativeHeight, 0.08, 0.6, host));

  column.child(group_head("Screen"));
  // The bar runs from 0.5 to 1.5, which puts a scale of 1 at its middle: (1 - 0.5) / (1.5 - 0.5) =
  // 0.5.
  const double scale = sheet.screen().scale;
  column.child(kit_bar("screen-scale", "Scale", kit_editor::times_text(scale),
                       std::make_shared<const std::function<void(kit_editor::KitEditor&, double)>>(
                           [](kit_editor::KitEditor& k, double v) { kit_editor::press_screen_scale(k, v); }),
                       scale, 0.5, 1.5, host));

  column.child(group_head("Default layout"));
  ui::Div layouts = ui::div().flex().flex_row().flex_wrap().gap(6);
  // Stands for a kit without a layout of its own: selected while none is stored, and its press
  // passes an empty value. A stored id that matches no built-in preset selects neither this chip
  // nor those below.
  layouts.child(kit_chip("The scene's", "kit-layout-scene", !layout,
                         framing_click([](kit_editor::KitEditor& k) { kit_editor::press_layout(k, std::nullopt); }),
                         host));
  for (const LayoutPresetEntry& preset : LayoutPresetCatalog::built_in()) {
    layouts.child(
        kit_chip(preset.name, fmt::format("kit-layout-{}", preset.id), layout == preset.id,
                 framing_click([id = preset.id](kit_editor::KitEditor& k) { kit_editor::press_layout(k, id); }), host));
  }
  column.child(std::move(layouts));

  column.child(group_head("Aspect"));
  ui::Div aspects = ui::div().flex().flex_row().flex_wrap().gap(6);
  // The chip whose value equals the kit's aspect is drawn as selected, and its click carries a
  // copy of that value, independent of this loop.
  for (const kit_editor::AspectChip& chip : kit_editor::aspect_chips()) {
    aspects.child(kit_chip(
        std::string(chip.label), kit_editor::aspect_chip_id(chip.aspect), aspect == chip.aspect,
        framing_click([value = chip.aspect](kit_editor::KitEditor& k) { kit_editor::press_aspect(k, value); }), host));
  }
  column.child(std::move(aspects));
  return ui::AnyElement(std::move(column));
}

}  // namespace corvelin::app::kit_editor_view
