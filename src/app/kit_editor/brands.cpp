/*
 * Works out the texts, choices and numbers the Brands tab shows, and applies a backdrop press to
 * the open kit. Most functions turn their arguments straight into a result; press_backdrop changes
 * the editor it is given, and export_start_folder asks the file system which folders exist. The
 * choices of a graphics line start at graphics_options, which takes a token's named choices or
 * else the pixel sizes from offered_pixels.
 */
#include "app/kit_editor/brands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/colour/rgba.h"
#include "core/files/xdg_videos_folder.h"
#include "core/kit/kit_tokens.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::kit_editor {
namespace {

// offered_pixels returns spans over these tables, which stay valid because the arrays live as long
// as the program.
constexpr std::array<double, 6> kRadii = {0, 8, 16, 24, 32, 48};
constexpr std::array<double, 5> kBlurs = {8, 16, 24, 32, 48};
constexpr std::array<double, 4> kWidths = {0, 1, 2, 4};

std::uint8_t channel(double unit) { return static_cast<std::uint8_t>(std::lround(std::clamp(unit, 0.0, 1.0) * 255)); }

// The error_code overload reports a failed lookup as false instead of throwing.
bool is_folder(const std::filesystem::path& path) {
  std::error_code ignored;
  return !path.empty() && std::filesystem::is_directory(path, ignored);
}

}  // namespace

// Different names can share a mark: "A B" and "A:B" both become "A_B".
std::string mark_name(std::string_view kit_name) {
  std::string mark(kit_name);
  std::replace_if(
      mark.begin(), mark.end(), [](char c) { return c == ' ' || c == ':'; }, '_');
  return mark;
}

std::string_view apply_label(const KitRow& row) {
  return row.here && row.project_version == row.version ? "Apply again" : "Apply";
}

std::string delete_question(std::size_t projects, std::string_view kit_name) {
  if (projects == 0) return fmt::format("Move {} to the {}? Every version goes; nothing uses it.", kit_name, "Trash");
  // The second argument carries both plural and verb: 1 reads "1 project is on", 2 reads "2
  // projects are on".
  return fmt::format(
      "{} project{} on {}: they keep drawing from their own copies, but can't update from it. "
      "Delete anyway?",
      projects, projects == 1 ? " is" : "s are", kit_name);
}

std::vector<KitRow> filter_rows(const std::vector<KitRow>& rows, std::string_view search) {
  const std::string query = to_lower(trim_whitespace_and_newlines(search));
  // Tested after trimming, so a search of only spaces also keeps all rows.
  if (query.empty()) return rows;
  std::vector<KitRow> kept;
  for (const KitRow& row : rows)
    if (to_lower(row.name).find(query) != std::string::npos) kept.push_back(row);
  return kept;
}

std::vector<std::string> on_entries(const std::vector<std::pair<std::string, std::int64_t>>& projects) {
  std::vector<std::string> entries;
  entries.reserve(projects.size());
  for (const auto& [name, version] : projects) entries.push_back(fmt::format("{} (v{})", name, version));
  return entries;
}

std::vector<GraphicsOption> text_options(std::span<const GraphicsChoice> choices) {
  std::vector<GraphicsOption> options;
  for (const GraphicsChoice& choice : choices)
    options.push_back(
        {std::string(choice.value), std::string(choice.label), ParamValue::string(std::string(choice.value))});
  return options;
}

std::vector<GraphicsOption> pixel_options(std::span<const double> pixels) {
  std::vector<GraphicsOption> options;
  for (const double n : pixels) {
    std::string text = pixels_text(n);
    // The label is built before `text` is moved into the id.
    std::string label = fmt::format("{} px", text);
    options.push_back({std::move(text), std::move(label), ParamValue::number(n)});
  }
  return options;
}

// A key that is neither radius nor blur gets the widths, so a new pixel token needs its own line
// here if those do not suit it.
std::span<const double> offered_pixels(std::string_view key) {
  if (key == "graphics.radius") return kRadii;
  if (key == "graphics.glassBlur") return kBlurs;
  return kWidths;
}

std::vector<GraphicsOption> graphics_options(const GraphicsToken& token) {
  if (const auto* choices = std::get_if<GraphicsToken::Choices>(&token.values)) return text_options(choices->choices);
  return pixel_options(offered_pixels(token.name));
}

// The result is a view into `key` and lives only as long as its text; a key without the prefix
// comes back whole.
std::string_view graphics_suffix(std::string_view key) {
  constexpr std::string_view prefix = "graphics.";
  return key.starts_with(prefix) ? key.substr(prefix.size()) : key;
}

std::vector<std::string> graphics_values(const Tokens& overrides) {
  std::vector<std::string> entries;
  for (const auto& [key, value] : overrides.values) {
    // Each override is put alone in a fresh Tokens, so graphics_shown reads that one value without
    // the others beside it.
    Tokens alone;
    alone.values.emplace(key, value);
    entries.push_back(fmt::format("{}={}", key, graphics_shown(alone, key)));
  }
  return entries;
}

std::string kit_colour_label(std::string_view token, std::string_view hex) {
  constexpr std::string_view prefix = "brand.";
  while (token.starts_with(prefix)) token.remove_prefix(prefix.size());
  // "brand.brand.accent" with "#112233" reads "accent #112233".
  return fmt::format("{} {}", token, hex);
}

std::uint32_t swatch_rgb(std::string_view hex) {
  const std::optional<RGBA> colour = RGBA::from_hex(hex);
  if (!colour) return 0;
  // Red goes to bits 16 to 23, green to 8 to 15, blue to the lowest eight: 1, 0.5, 0 packs to
  // 0xFF8000.
  return static_cast<std::uint32_t>(channel(colour->r)) << 16 | static_cast<std::uint32_t>(channel(colour->g)) << 8 |
         channel(colour->b);
}

double bar_value(double left, double width, double x, double minimum, double maximum) {
  // With left 10, width 200 and x 60 the fraction is 50 / 200 = 0.25, so a range of 0 to 48 gives
  // 12.
  const double fraction = std::clamp((x - left) / std::max(width, 1.0), 0.0, 1.0);
  // A NaN fraction counts as 0, so the result is the minimum and not NaN.
  return minimum + (maximum - minimum) * (std::isnan(fraction) ? 0.0 : fraction);
}

void press_backdrop(KitEditor& editor, std::string_view kind, std::string_view background) {
  if (kind == "none") {
    editor.edit.backdrop = KitBackdrop{KitBackdrop::None{}};
  } else if (kind == "solid") {
    editor.edit.backdrop = KitBackdrop{KitBackdrop::Solid{std::string(background)}};
  } else if (kind == "gradient") {
    editor.edit.backdrop = KitBackdrop{KitBackdrop::Gradient{"midnight"}};
  } else {
    // Returns before the reset below, so an unknown word leaves the sheet's error standing too.
    return;
  }
  editor.error.reset();
}

std::filesystem::path export_start_folder(const std::filesystem::path& home,
                                          std::optional<std::string_view> user_dirs) {
  if (home.empty()) return {};
  // A desktop entry that is missing or not a folder falls through to home/Desktop; `home` itself
  // is returned without a check that it exists.
  if (user_dirs)
    if (auto desktop = xdg_user_folder(home, *user_dirs, "XDG_DESKTOP_DIR"); desktop && is_folder(*desktop))
      return *desktop;
  if (is_folder(home / "Desktop")) return home / "Desktop";
  return home;
}

std::string one_line(std::string_view text, std::string_view with) {
  std::string line;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // The '\r' of a "\r\n" pair is skipped and its '\n' writes `with`, so the pair counts as one
    // break: "a\r\nb" with "/" gives "a/b", while "a\n\nb" gives "a//b".
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') continue;
    if (text[at] == '\n' || text[at] == '\r') {
      line += with;
    } else {
      line += text[at];
    }
  }
  return line;
}

}  // namespace corvelin::app::kit_editor
