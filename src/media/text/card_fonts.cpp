/*
 * Finds the folder of built-in fonts, loads faces from it and hands out copies at a size and
 * weight, falling back to named and then system faces. The folder search runs once behind
 * folder(); descriptor() and preset_fonts() build on its result, and the face accessors keep what
 * descriptor() gave them in function-local statics, so a first answer lasts for the whole process,
 * even when it is empty. title() and mono() come in two forms: the short one passes the kept face
 * and the platform lookup to the long one, which holds the order of choice.
 */
#include "media/text/card_fonts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "format/package/package_layout.h"
#include "media/text/fonts/font_files.h"
#include "media/text/fonts/font_lookup.h"
#include "media/text/fonts/resource_folders.h"
#include "media/text/text_renderer.h"

namespace corvelin::text::card_fonts {
namespace {

namespace fs = std::filesystem;

// Does two jobs: its presence makes a folder qualify, and anton() loads this same file.
constexpr std::string_view kMarkerFile = "Anton-Regular.ttf";
constexpr std::array<std::string_view, 1> kPresetFiles = {"TiltWarp-Variable.ttf"};
// Axis tags are four ASCII letters packed with the first in the highest byte: "wght" and "opsz".
constexpr std::uint32_t kWeightAxis = 0x77676874, kOpticalSizeAxis = 0x6F70737A;

// With the error_code form a path that can't be examined counts as absent instead of throwing.
bool has_marker(const fs::path& fonts) {
  std::error_code ec;
  return fs::exists(fonts / kMarkerFile, ec);  // follows links; any kind of file
}

std::optional<fs::path> compute_folder() {
  const auto found =
      folder_for(resource_folders::executable(), resource_folders::environment_text("PACKAGE_RESOURCE_BUNDLE_PATH"),
                 resource_folders::environment_text("CORVELIN_FONTS"));
  if (found)
    std::fprintf(stderr, "corvelin-media: card fonts from %s\n", found->c_str());
  else
    std::fputs("corvelin-media: card fonts not found; cards draw in the system's faces\n", stderr);
  return found;
}

// A copy of the face at a size; an optical size that followed the size keeps following it.
Font resized(const Font& font, double size) {
  // The caller's face is left as it was, which matters because the kept faces are shared by
  // reference.
  Font copy = font;
  copy.size = size;
  // Compared with the old size, before the change: at size 12 a setting of 12.0005 followed and
  // moves along, while 14 was chosen apart and stays. The tolerance absorbs the rounding of a
  // float setting against a double size.
  const auto followed = std::find_if(copy.settings.begin(), copy.settings.end(), [&](const VariationSetting& s) {
    return s.tag == kOpticalSizeAxis && std::abs(double(s.value) - font.size) < 0.001;
  });
  if (followed != copy.settings.end()) followed->value = float(size);
  return copy;
}

}  // namespace

std::optional<fs::path> folder_for(const std::optional<fs::path>& executable,
                                   const std::optional<fs::path>& bundle_path,
                                   const std::optional<std::string>& override_text) {
  // Order decides the winner: folders beside the executable come before the one beside the bundle
  // path.
  auto bases = resource_folders::beside_executable(executable);
  // A bundle path without a parent folder ("name", "/") stands for the working folder.
  if (bundle_path)
    bases.push_back(bundle_path->relative_path().empty() || !bundle_path->has_parent_path()
                        ? fs::path()
                        : bundle_path->parent_path());
  for (const auto& base : bases) {
    // Four candidates for each base, tried in this order; the first one holding the marker ends
    // the search. An empty base makes them relative, so they resolve against the working folder.
    for (const auto& bundle :
         {base / "Engine_ZevedoVurudi.bundle", base / "Contents/Resources/Engine_ZevedoVurudi.bundle"}) {
      for (const auto& fonts : {bundle / "Fonts", bundle / "Contents/Resources/Fonts"})
        if (has_marker(fonts)) return format::standardized(fonts);
    }
  }
  // Reached only when no bundle folder qualified, so the override can't replace fonts that were
  // found.
  return resource_folders::override_if(override_text, has_marker);
}

const std::optional<fs::path>& folder() {
  // The language runs this initialiser once even when threads race here, so the search and its
  // line on standard error happen once.
  static const std::optional<fs::path> value = compute_folder();
  return value;
}

std::optional<Font> descriptor(std::string_view file_name) {
  const auto& fonts = folder();
  if (!fonts) return std::nullopt;
  const auto data = font_file(*fonts / file_name);
  if (!data) return std::nullopt;
  return Font::from_data(data, std::nullopt, {}, 12);
}

const std::optional<Font>& instrument_sans() {
  static const std::optional<Font> face = descriptor("InstrumentSans-Variable.ttf");
  return face;
}

const std::optional<Font>& jet_brains_mono() {
  static const std::optional<Font> face = descriptor("JetBrainsMono-Variable.ttf");
  return face;
}

const std::optional<Font>& anton() {
  static const std::optional<Font> face = descriptor(kMarkerFile);
  return face;
}

const std::vector<fs::path>& preset_fonts() {
  // Registration is a side effect on the process, so it sits inside the static's initialiser and
  // isn't repeated by later calls. A file that fails to register is left out of the list.
  static const std::vector<fs::path> files = [] {
    std::vector<fs::path> registered;
    const auto& fonts = folder();
    if (!fonts) return registered;
    for (const auto name : kPresetFiles)
      if (platform::register_file(*fonts / name)) registered.push_back(*fonts / name);
    return registered;
  }();
  return files;
}

Font variable(const Font& font, double weight, double size) {
  Font copy = resized(font, size);
  // Every earlier weight goes first, so the copy ends with exactly one, in last place.
  std::erase_if(copy.settings, [](const VariationSetting& s) { return s.tag == kWeightAxis; });
  copy.settings.push_back({kWeightAxis, float(weight)});
  return copy;
}

std::optional<Font> title(const std::optional<Font>& anton, double size, const NamedFace& named) {
  if (anton) return resized(*anton, size);
  for (const auto name : {"Impact", "HelveticaNeue-CondensedBlack"})
    if (auto font = named(name, size)) return font;
  return make_font("system", size, 900);
}

std::optional<Font> title(double size) { return title(anton(), size, platform::named); }

std::optional<Font> mono(const std::optional<Font>& jet_brains_mono, double size, double weight,
                         const NamedFace& named) {
  if (jet_brains_mono) return variable(*jet_brains_mono, weight, size);
  // The weight picks the pair of names, and the boundary belongs to the bold one: 600 asks for
  // "SFMono-Bold", 599.9 for "SFMono-Medium". The lookup itself is given only the size.
  const auto names = weight >= 600 ? std::array<const char*, 2>{"SFMono-Bold", "Menlo-Bold"}
                                   : std::array<const char*, 2>{"SFMono-Medium", "Menlo-Regular"};
  for (const auto name : names)
    if (auto font = named(name, size)) return font;
  return make_font("system-mono", size, weight);
}

std::optional<Font> mono(double size, double weight) { return mono(jet_brains_mono(), size, weight, platform::named); }

}  // namespace corvelin::text::card_fonts
