// The room kit's palette for the prompter preview.

#include "app/editor/editor.h"
#include "app/record/kit_preview.h"

namespace corvelin::app::editor {
namespace {

// Opaque; black when the text doesn't parse.
ui::Rgba colour_of(const std::string& hex) {
  const std::uint32_t rgb = record::opaque_rgb(hex);
  const auto channel = [rgb](int shift) { return static_cast<float>((rgb >> shift) & 0xFF) / 255.0f; };
  return ui::Rgba{channel(16), channel(8), channel(0), 1.0f};
}

}  // namespace

std::optional<room_kit_view::KitPalette> Editor::room_kit_palette() const {
  if (!room_kit.look) return std::nullopt;
  const std::optional<record::PrompterColours> colours = record::prompter_colours(room_kit);
  if (!colours) return std::nullopt;
  room_kit_view::KitPalette palette;
  palette.font = colours->font;
  palette.background = colour_of(colours->background);
  palette.text = colour_of(colours->text);
  palette.accent = colour_of(colours->accent);
  return palette;
}

}  // namespace corvelin::app::editor
