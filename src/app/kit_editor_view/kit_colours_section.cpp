// The Colours and Backdrop sections of the kit sheet. Colours: the four brand colours typed as hex with a
// swatch each, the shades made from the accent, whether text reads on the background, and what follows
// the colours. Backdrop: what lies behind the recording, by kind, with the gradients to pick from, the
// solid colour's field or the picture's note, and the one button that chooses a picture.

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/kit_editor/brands.h"
#include "app/kit_editor/kit_editor.h"
#include "app/kit_editor/kit_rows.h"
#include "app/kit_editor/kit_section_rules.h"
#include "app/kit_editor_view/kit_editor_view.h"
#include "app/kit_editor_view/kit_host.h"
#include "app/kit_editor_view/kit_section_parts.h"
#include "app/kit_editor_view/kit_view.h"
#include "core/look/canvas_style.h"
#include "ui/elements/styled_element.h"
#include "ui/style/background.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::kit_editor_view {
namespace {

struct BrandColour {
  const char* token;
  const char* label;
};
constexpr BrandColour kBrandColours[] = {{"brand.accent", "Accent"},
                                         {"brand.background", "Background"},
                                         {"brand.surface", "Surface"},
                                         {"brand.text", "Text"}};

struct BackdropKind {
  const char* kind;
  const char* label;
};
constexpr BackdropKind kBackdropKinds[] = {
    {"none", "None"}, {"solid", "Colour"}, {"gradient", "Gradient"}, {"picture", "Picture"}};

// A 22 px square of the colour the text reads as, always opaque; black for text that is no colour.
ui::Div colour_swatch(std::string_view hex) {
  return ui::div().flex_none().size(22).rounded(5).border(1).border_colour(ui::rgb(0x222222)).bg(rgba_of(hex));
}

// A single-line field under the driver's mark of its key.
ui::Div colour_field(KitEditorView& e, const std::string& key, const std::string& value, ui::Window& window,
                     KitEditorHost& host) {
  return kit_marked(host, ui::div().flex().w(160).child(e.kit_input(key, value, "#RRGGBB", window, host)), key);
}

}  // namespace

ui::AnyElement KitEditorView::kit_colours_section(const kit_editor::KitEditor& sheet, ui::Window& window,
                                                  KitEditorHost& host) {
  const KitDraft draft = sheet.current();
  ui::Div column = ui::div().flex().flex_col().gap(10);
  for (const BrandColour& colour : kBrandColours) {
    const std::string text = kit_editor::token_text(draft.tokens, colour.token);
    column.child(kit_row(colour.label)
                     .child(colour_field(*this, fmt::format("token:{}", colour.token), text, window, host))
                     .child(colour_swatch(text)));
  }
  column.child(kit_row("Made from it").child(kit_colours(sheet.made_colours())));
  column.child(small_label(kit_editor::colours_contrast_line(sheet.text_contrast())));
  column.child(small_label(kit_editor::colours_hint(kit_editor::token_text(draft.tokens, "brand.accent"))));
  return ui::AnyElement(std::move(column));
}

ui::AnyElement KitEditorView::kit_backdrop_section(const kit_editor::KitEditor& sheet, ui::Window& window,
                                                   KitEditorHost& host) {
  const auto [kind, detail] = sheet.backdrop();
  // The Colour chip takes the background as this frame shows it.
  const std::string background = kit_editor::token_text(sheet.current().tokens, "brand.background");
  ui::Div column = ui::div().flex().flex_col().gap(12);

  ui::Div chips = ui::div().flex().flex_row().flex_wrap().gap(6);
  for (const BackdropKind& chip : kBackdropKinds) {
    chips.child(kit_chip(
        chip.label, fmt::format("kit-backdrop-{}", chip.kind), kind == chip.kind,
        [word = std::string(chip.kind), background](KitEditorView& v) {
          // Picture changes nothing here: only the button below sets a picture.
          if (v.brands.sheet) kit_editor::press_backdrop(*v.brands.sheet, word, background);
        },
        host));
  }
  column.child(std::move(chips));

  if (kind == "gradient") {
    ui::Div swatches = ui::div().flex().flex_row().flex_wrap().gap(6);
    for (const BackdropGradient& preset : BackdropGradient::presets()) {
      const kit_editor::FrameFill fill = kit_editor::frame_fill("gradient", preset.id, background);
      ui::Div swatch = ui::div()
                           .flex_none()
                           .w(44)
                           .h(28)
                           .rounded(6)
                           .border(2)
                           .border_colour(preset.id == detail ? ui::rgb(0xEDEDED) : ui::Hsla{})
                           .bg(ui::linear_gradient(180, {ui::rgb(fill.from), 0}, {ui::rgb(fill.to), 1}));
      swatches.child(kit_pressable(
          std::move(swatch), fmt::format("kit-gradient-{}", preset.id),
          [id = preset.id](kit_editor::KitEditor& k) { k.set_backdrop(KitBackdrop{KitBackdrop::Gradient{id}}); },
          host));
    }
    column.child(std::move(swatches));
  } else if (kind == "picture") {
    column.child(small_label(fmt::format("{}, copied into the kit.", detail)));
  } else if (kind == "solid") {
    column.child(kit_row("Colour")
                     .child(colour_field(*this, "backdrop-colour", detail, window, host))
                     .child(colour_swatch(detail)));
  } else {
    column.child(small_label("The recording fills the frame, edge to edge."));
  }

  column.child(ui::div().flex().child(kit_file_button(
      "Choose picture…", "kit-backdrop-picture", "Use Picture",
      [](kit_editor::KitEditor& k, const std::filesystem::path& path) {
        k.set_backdrop(KitBackdrop{KitBackdrop::Picture{path}});
      },
      host)));
  return ui::AnyElement(std::move(column));
}

}  // namespace corvelin::app::kit_editor_view
