#pragma once
// The Brands tab's small rules and texts, apart from any window: the marks its controls carry for the
// scripted driver, the labels and questions of a kit row, the search filter, the choices of the "Graphics
// here" panel, the read-outs the driver's dump prints, and the arithmetic of the kit sheet's slider bars.
// Pure functions of what they are given.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/kit_editor/brands_ui.h"
#include "app/kit_editor/kit_rows.h"
#include "core/kit/graphics_tokens.h"
#include "core/params/param_value.h"

namespace corvelin {
struct Tokens;
}

namespace corvelin::app::kit_editor {

inline constexpr std::string_view kLibraryUnreachable = "The kit library can't be reached.";

// The kit's name with every space and colon made "_": "My Kit: Two" marks as "My_Kit__Two".
std::string mark_name(std::string_view kit_name);

// "Apply again" when the open project follows the kit on its newest version, else "Apply".
std::string_view apply_label(const KitRow& row);

// The question Delete asks once: what becomes of the projects on the kit, or, with none, the move to the Trash.
std::string delete_question(std::size_t projects, std::string_view kit_name);

// The rows whose name holds the search text (trimmed, both lower-cased); every row for an empty search.
std::vector<KitRow> filter_rows(const std::vector<KitRow>& rows, std::string_view search);

// "{name} (v{version})" for each project on the kit, in order.
std::vector<std::string> on_entries(const std::vector<std::pair<std::string, std::int64_t>>& projects);

// One choice of a "Graphics here" line: the id its chip's element id ends with, its label, the value it sets.
struct GraphicsOption {
  std::string id;
  std::string label;
  ParamValue value;

  friend bool operator==(const GraphicsOption&, const GraphicsOption&) = default;
};

std::vector<GraphicsOption> text_options(std::span<const GraphicsChoice> choices);
std::vector<GraphicsOption> pixel_options(std::span<const double> pixels);
// The pixel sizes offered for the token: six corner radii, five blurs, else 0, 1, 2 and 4.
std::span<const double> offered_pixels(std::string_view key);
// The choices of the token's line, by its kind.
std::vector<GraphicsOption> graphics_options(const GraphicsToken& token);
// "graphics.radius" without its prefix: "radius".
std::string_view graphics_suffix(std::string_view key);

// The project's own graphics values as "{key}={shown}", in key order.
std::vector<std::string> graphics_values(const Tokens& overrides);

// "{name} {hex}" for a made colour: every leading "brand." left out of the name.
std::string kit_colour_label(std::string_view token, std::string_view hex);

// 0xRRGGBB of hex text ("#RRGGBB", eight digits with the alpha ignored); black when it does not read.
std::uint32_t swatch_rgb(std::string_view hex);

// The value a pointer at `x` gives on a bar laid out from `left`, `width` wide: the fraction across it
// (a width under 1 counts as 1), clamped to the bar's ends, between the minimum and the maximum.
double bar_value(double left, double width, double x, double minimum, double maximum);

// A backdrop chip's press on the open kit: "none", "solid" (the background colour the chip carries),
// "gradient" (the "midnight" preset); any other word changes nothing. A change clears the sheet's error.
void press_backdrop(KitEditor& editor, std::string_view kind, std::string_view background);

// Where the export's save prompt starts: the desktop folder the user's "user-dirs.dirs" names when it is a
// folder, else home/Desktop when that is one, else home; empty without a home.
std::filesystem::path export_start_folder(const std::filesystem::path& home, std::optional<std::string_view> user_dirs);

// Line breaks of a readable text written as `with`.
std::string one_line(std::string_view text, std::string_view with);

}  // namespace corvelin::app::kit_editor
