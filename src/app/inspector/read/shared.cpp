/*
 * Holds the small readers that inspector cards are built from: shared numbers, colours and
 * swatches, the kit line, link chips, layout tiles and the starting graphics panel. Colours go
 * through their hex text, so swatches and palette compare and show one spelling. tiles asks the
 * project which sources have clips, then lets panes reduce each preset to rectangles in a small
 * frame. The functions only read the project and return values of their own; the constant palette
 * and frame size are what they share.
 */
#include "app/inspector/read/shared.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/graphic_templates/pack_templates.h"
#include "core/kit/kit_tokens.h"
#include "core/look/layout_presets.h"
#include "core/model/project.h"
#include "core/text/ascii_text.h"

namespace corvelin::app::inspector::read {
namespace {

struct PaletteColour {
  std::string_view hex;
  std::string_view label;
};
// Spelled with "#" and capitals because palette compares these texts with RGBA::hex character by
// character; another spelling would list the same colour twice.
constexpr std::array<PaletteColour, 8> kPalette = {{
    {"#000000", "Black"},
    {"#141618", "Graphite"},
    {"#FFFFFF", "White"},
    {"#E34611", "Accent"},
    {"#3D6FB8", "Blue"},
    {"#2F8F9A", "Teal"},
    {"#5B8F4F", "Green"},
    {"#C4962E", "Yellow"},
}};

// The frame tiles are drawn in.
constexpr double kFrameWidth = 16;
constexpr double kFrameHeight = 10;

// Divides across by 16 and down by 10, so a 4 by 4 square becomes 0.25 wide and 0.4 high.
TilePane pane_of(const Rect& r, bool camera, bool shaped) {
  return TilePane{static_cast<float>(r.x / kFrameWidth),
                  static_cast<float>(r.y / kFrameHeight),
                  static_cast<float>(r.width / kFrameWidth),
                  static_cast<float>(r.height / kFrameHeight),
                  camera,
                  shaped};
}

// A circle or a pill: the shapes a pane takes from its frame.
bool shaped_frame(const LayoutFrame& frame) { return static_cast<int>(frame.shape) > 1; }

// Whether the project has a video track of that name (ignoring case) with a clip on it.
bool has_clips(const Project& project, std::string_view name) {
  // Asks for a video track, so an audio track called "Camera" does not count. An empty track does
  // not count either.
  const Track* track = project.track_named(name, TrackKind::video);
  return track && !track->clips.empty();
}

// The kit value of a property as a kit line shows it: fonts as families, colours as "#RRGGBB", a speed or
// a move as the kit holds it.
std::optional<std::string> kit_value(const KitProp& prop, const Tokens& tokens) {
  std::optional<ParamValue> value;
  if (prop.word == KitProp::TemplateSpeed || prop.word == KitProp::TemplateMotion) {
    // The raw value is copied as it stands, without the resolving step the other properties go
    // through.
    if (const ParamValue* raw = tokens.value(prop.token())) value = *raw;
  } else {
    value = tokens.resolve(prop.token(), prop.font());
  }
  // A kit without this token gives no text; kit_row still shows its line, only without a value.
  if (!value) return std::nullopt;
  return Tokens::shown(*value);
}

}  // namespace

std::optional<double> common_number(const std::vector<double>& numbers) {
  if (numbers.empty()) return std::nullopt;
  const double first = numbers.front();
  // Each number is compared with the first, not with its neighbour, so small differences cannot
  // add up along the list. The negated test also turns NaN away, even as the sole entry, since NaN
  // minus NaN is not below 1e-9.
  for (double n : numbers)
    if (!(std::abs(n - first) < 1e-9)) return std::nullopt;
  return first;
}

// Goes through the colour's text, so the number agrees with the shown "#RRGGBB" and alpha plays no
// part. The temporary string lives until the call is done.
std::uint32_t hex(const RGBA& colour) { return hex(std::string_view(colour.hex())); }

std::uint32_t hex(std::string_view text) {
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  // Six digits fill 24 bits at most, so the sum below cannot overflow.
  if (text.empty() || text.size() > 6) return 0;
  std::uint32_t value = 0;
  for (char c : text) {
    const int digit = ascii_hex_value(c);
    if (digit < 0) return 0;
    // Short texts are read as plain numbers, not widened: "abc" goes 10, 171, 2748, which is 0xABC
    // and not 0xAABBCC.
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

Swatch swatch(std::string_view hex_text, std::string_view label) {
  // A text that cannot be read keeps its spelling but gets the number 0, the same as black.
  return Swatch{std::string(hex_text), std::string(label), std::nullopt, hex(hex_text)};
}

std::vector<Swatch> palette(const RGBA& current) {
  std::vector<Swatch> out;
  // Room for the eight fixed colours and the one that may follow.
  out.reserve(kPalette.size() + 1);
  for (const PaletteColour& c : kPalette) out.push_back(swatch(c.hex, c.label));
  const std::string text = current.hex();
  if (std::none_of(kPalette.begin(), kPalette.end(), [&](const PaletteColour& c) { return c.hex == text; }))
    out.push_back(swatch(text, text));
  return out;
}

std::optional<Row> kit_row(const KitProp& prop, const std::vector<bool>& follows, const Project& project,
                           const Tokens& tokens) {
  const bool project_follows = follows_kit(project.metadata);
  const bool some_follow = std::find(follows.begin(), follows.end(), true) != follows.end();
  // A target that still follows a kit keeps the line even when the project itself follows none.
  if (!project_follows && !some_follow) return std::nullopt;
  std::uint8_t state = 2;
  // The empty check comes first because all_of is true for an empty list and front() may not be
  // called on one; with no targets the state stays 2. {true, true} gives 1, {false} gives 0 and
  // {true, false} stays 2.
  if (!follows.empty() && std::all_of(follows.begin(), follows.end(), [&](bool f) { return f == follows.front(); }))
    state = follows.front() ? 1 : 0;
  return Row{Row::Kit{KitMark{kit_value(prop, tokens), project_follows, state, prop}}};
}

std::vector<LinkChip> link_chips(const Project& project, const std::vector<std::string>& group, std::string_view focus,
                                 Kind kind) {
  std::vector<LinkChip> chips;
  for (const std::string& id : group) {
    const Track* track = project.track_containing_clip(id);
    // An id that is on no track, such as a deleted clip's, gets no chip.
    if (!track) continue;
    chips.push_back(LinkChip{id, track->name, id == focus && kind != Kind::Mixed});
  }
  return chips;
}

std::vector<Tile> tiles(const Project& project) {
  // One bubble is read once and fitted into each preset, so the tiles show the project's own size
  // and shape.
  const LayoutBubble bubble = project.look ? project.look->bubble() : LayoutBubble::defaults();
  const std::string visuals = project.look ? project.look->visual_track_name() : "Visuals";
  const AvailableSources sources{has_clips(project, "Screen"), has_clips(project, "Camera"),
                                 has_clips(project, visuals)};
  std::vector<Tile> out;
  const auto& catalogue = LayoutPresetCatalog::built_in();
  out.reserve(catalogue.size());
  for (const LayoutPresetEntry& entry : catalogue)
    out.push_back(Tile{entry.id, entry.name, panes(entry.fitted_arrangement(bubble)), !entry.is_available(sources)});
  return out;
}

std::vector<TilePane> panes(const LayoutArrangement& arrangement) {
  const Rect frame{0, 0, kFrameWidth, kFrameHeight};
  std::vector<TilePane> out;
  // A split is the whole layout: its two panes are returned at once and a base or overlay set
  // beside it is not drawn.
  if (const auto& split = arrangement.split) {
    const auto [first, second] = rects(*split, frame);
    out.push_back(pane_of(first, split->first == LayoutSource::camera, false));
    out.push_back(pane_of(second, split->second == LayoutSource::camera, false));
    return out;
  }
  if (const auto& base = arrangement.base) {
    const auto& base_frame = arrangement.baseFrame;
    // Without a frame of its own the base fills the picture and is never shaped.
    out.push_back(pane_of(base_frame ? rect(*base_frame, frame) : frame, *base == LayoutSource::camera,
                          base_frame && shaped_frame(*base_frame)));
  }
  // Added after the base, so the overlay comes later in the list.
  if (const auto& overlay = arrangement.overlay) {
    const bool camera = overlay->source == LayoutSource::camera;
    if (overlay->frame) {
      out.push_back(pane_of(rect(*overlay->frame, frame), camera, shaped_frame(*overlay->frame)));
    } else {
      const LayoutBubble& bubble = overlay->bubble;
      // The checks below rely on the order of LayoutShape: 2 is the circle and the pill comes
      // after it. Reordering the enum would change the drawing here and in shaped_frame.
      const int shape = static_cast<int>(bubble.shape);
      const double h = kFrameHeight * bubble.relativeHeight;
      // A relative height of 0.4 makes h 4. A circle is then 4 wide, a quarter of the frame, while
      // other shapes are 4 * 16 / 9, about 7.11 wide.
      const double w = shape == 2 ? h : h * 16 / 9;
      // The stored centre is a fraction of the frame, so it is scaled up first and half the size
      // taken off to reach the top left corner. For the circle above with its centre at 0.5, x is
      // 8 - 2 = 6.
      const Rect r{bubble.center.x * kFrameWidth - w / 2, bubble.center.y * kFrameHeight - h / 2, w, h};
      out.push_back(pane_of(r, camera, shape >= 2));
    }
  }
  return out;
}

Panel graphics_start_panel() {
  Card card;
  card.title = "Pick a graphic or place a template";
  card.rows.push_back(
      Row{Row::Note{"Pick a graphic on the timeline or the picture, or place a template at the playhead. "
                    "Double-click a template's words on the picture to type into them."}});
  const auto& templates = packs::graphics();
  // The button's field carries the template number in eight bits, so 0 to 255 are the numbers it
  // can hold. A 257th template would wrap to 0 and place the first one.
  const std::size_t shown = std::min<std::size_t>(templates.size(), std::numeric_limits<std::uint8_t>::max() + 1);
  for (std::size_t i = 0; i < shown; ++i)
    card.rows.push_back(Row{Row::Action{fmt::format("Place {}", templates[i].name), std::nullopt,
                                        Field::place_template(static_cast<std::uint8_t>(i))}});
  Panel panel;
  // The tab list and the chosen tab are set separately and must agree: the one tab offered is also
  // the open one.
  panel.tabs = {Tab::Project};
  panel.cards.push_back(std::move(card));
  panel.kind = Kind::Project;
  panel.tab = Tab::Project;
  return panel;
}

}  // namespace corvelin::app::inspector::read
