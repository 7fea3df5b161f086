#pragma once
// The built-in fonts: the folder that ships with the program, the three faces section cards are drawn with,
// the preset fonts registered for this process so title presets find them by family, and faces at a size
// and weight. Each value is worked out once per process, on first use, and kept.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/text/fonts/font.h"

namespace corvelin::text::card_fonts {

// The built-in fonts folder; the one line saying where the faces come from goes to standard error once.
const std::optional<std::filesystem::path>& folder();

// The search behind `folder`: "Engine_ZevedoVurudi.bundle" fonts folders beside the executable and beside the
// bundle path, then the override. A folder qualifies when something is at "Anton-Regular.ttf" in it.
std::optional<std::filesystem::path> folder_for(const std::optional<std::filesystem::path>& executable,
                                                const std::optional<std::filesystem::path>& bundle_path,
                                                const std::optional<std::string>& override_text);

// A file of the built-in fonts folder as its face 0 at size 12, without settings.
std::optional<Font> descriptor(std::string_view file_name);

const std::optional<Font>& instrument_sans();
const std::optional<Font>& jet_brains_mono();
const std::optional<Font>& anton();

// The preset font files registered for this process. Calling it makes sure they are registered.
const std::vector<std::filesystem::path>& preset_fonts();

// Looks a face up by its exact PostScript name at a size (fontconfig's `platform::named` in the program).
using NamedFace = std::function<std::optional<Font>(std::string_view postscript_name, double size)>;

// The card title face at a size: Anton, else "Impact", "HelveticaNeue-CondensedBlack", else the system face at
// weight 900. Nothing only on a machine without any face.
std::optional<Font> title(double size);
std::optional<Font> title(const std::optional<Font>& anton, double size, const NamedFace& named);

// The card monospaced face: JetBrains Mono at the weight, else "SFMono-Bold" and "Menlo-Bold" from weight 600
// on, "SFMono-Medium" and "Menlo-Regular" below it, else the system's monospaced face.
std::optional<Font> mono(double size, double weight);
std::optional<Font> mono(const std::optional<Font>& jet_brains_mono, double size, double weight,
                         const NamedFace& named);

// A copy of the face at a size with "wght" set to the weight (last); an optical size that followed the size
// keeps following it.
Font variable(const Font& font, double weight, double size);

}  // namespace corvelin::text::card_fonts
