#pragma once
// The small file helpers of kit editing: file kinds by extension, unique file names, the font family of a
// font file, logos with the main one first, the centre of a framing corner, export preset names, the
// settings of a brand-new kit, and moving a kit or template folder to the Trash.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/errors/service_error.h"
#include "api/kits/kit_version.h"
#include "core/geometry/point.h"
#include "core/json/json.h"
#include "core/kit/kit.h"
#include "core/result.h"

namespace corvelin::kits {

// The person's own export presets, offered for adding to a kit.
std::vector<Json> own_presets();
// The object's text "name", else its text "id", else "(unnamed)".
std::string preset_name(const Json& preset);

// `name` when no taken name equals it ignoring ASCII case, else the first "{stem} {n}{.ext}" (n from 2)
// that none does.
std::string unique_name(std::string_view name, const std::vector<std::string>& taken);

// The final extension, lower-cased, without its dot; empty when there is none.
std::string extension(const std::filesystem::path& path);
// An existing regular file with a font (ttf, otf, ttc, woff, woff2) or sound (wav, m4a, mp3, aif, aiff,
// caf) extension.
bool is_font_file(const std::filesystem::path& path);
bool is_sound_file(const std::filesystem::path& path);

// The first family the font file holds, or "badRequest".
Result<std::string, ServiceError> font_family_of(const std::filesystem::path& path);

// The version's logo files in path order, the manifest's main logo moved to the front.
std::vector<std::filesystem::path> logos_main_first(const KitVersion& version);

// The camera bubble's centre for "bottom-right", "bottom-left", "top-right" or "top-left"; none otherwise.
std::optional<Point> corner_centre(std::string_view corner);

// A look part with nothing set and no other part.
KitSettings new_kit_settings();

// Moves the folder to CORVELIN_TRASH when that is set (as "{name} {n}" while the name is taken there), else
// to the person's Trash, and gives where it went. A test process without CORVELIN_TRASH is refused, and so
// is a folder on another volume than CORVELIN_TRASH: nothing is ever copied and then deleted.
Result<std::filesystem::path, ServiceError> move_to_trash(const std::filesystem::path& path);

}  // namespace corvelin::kits
