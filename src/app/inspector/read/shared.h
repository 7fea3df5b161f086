#pragma once
// What the card readers share: the value several clips have in common, colour swatches and the palette,
// the brand-kit line, link chips, layout tiles, and the Graphics mode's panel when nothing is picked.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/inspector/panel.h"

namespace corvelin {
struct LayoutArrangement;
struct Project;
struct RGBA;
struct Tokens;
}  // namespace corvelin

namespace corvelin::app::inspector::read {

// The value every entry shares: none for no entries or when any differs from the first. An absent value
// (an optional T) is a value of its own.
template <class T>
std::optional<T> common(const std::vector<T>& values) {
  if (values.empty()) return std::nullopt;
  for (const T& v : values)
    if (!(v == values.front())) return std::nullopt;
  return values.front();
}

// The first number when every number lies within 1e-9 of it; none for no numbers, or NaN among them.
std::optional<double> common_number(const std::vector<double>& numbers);

// The colour as 0xRRGGBB.
std::uint32_t hex(const RGBA& colour);
// A colour text as 0xRRGGBB, leading "#" characters skipped; 0 unless one to six hexadecimal digits follow.
std::uint32_t hex(std::string_view text);

// A swatch of the colour text with no second colour.
Swatch swatch(std::string_view hex_text, std::string_view label);
// The eight colours colour rows offer (black, graphite, white, accent, blue, teal, green, yellow), and the
// current colour after them when it is none of them (labelled with its own "#RRGGBB" text).
std::vector<Swatch> palette(const RGBA& current);

// The kit line of a property, given whether each target follows the kit: none when neither the project
// nor any target follows one. Its state is mixed for no targets or targets that differ.
std::optional<Row> kit_row(const KitProp& prop, const std::vector<bool>& follows, const Project& project,
                           const Tokens& tokens);

// A chip for each clip of a link group that sits on a track, in the ids' order; the focused one is current
// unless the panel is Mixed.
std::vector<LinkChip> link_chips(const Project& project, const std::vector<std::string>& group, std::string_view focus,
                                 Kind kind);

// A tile for each built-in layout preset, drawn with the project's camera bubble and marked unavailable
// when the project's Screen, Camera and visuals tracks cannot show it.
std::vector<Tile> tiles(const Project& project);
// The panes that draw an arrangement, as fractions of a 16 by 10 frame: a split's two, else the main
// pane, then the camera bubble or framed overlay.
std::vector<TilePane> panes(const LayoutArrangement& arrangement);

// The Graphics mode's panel with nothing picked: a note and a "Place {}" button for each of the first 256
// built-in graphic templates.
Panel graphics_start_panel();

}  // namespace corvelin::app::inspector::read
