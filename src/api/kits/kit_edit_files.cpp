/*
 * Answers the small file questions that come up while a kit is edited, and moves folders to the
 * Trash. The font and sound checks share one test of an existing file and its lower-cased
 * extension. unique_name only compares against the list it is given and claims nothing on disk,
 * whereas move_to_trash claims its target by the rename itself. No state is kept between calls,
 * but move_to_trash reads CORVELIN_TRASH anew on each call, so a change to it takes effect at
 * once.
 */
#include "api/kits/kit_edit_files.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "api/kits/kit_library.h"
#include "api/kits/kit_sounds.h"
#include "api/kits/kits.h"
#include "assets/asset_library_root.h"
#include "core/files/project_folder.h"
#include "core/files/trash.h"
#include "core/text/ascii_text.h"
#include "media/text/fonts/font_files.h"

namespace corvelin::kits {

namespace {

constexpr std::array<std::string_view, 5> kFontExtensions = {"ttf", "otf", "ttc", "woff", "woff2"};
constexpr std::array<std::string_view, 6> kSoundExtensions = {"wav", "m4a", "mp3", "aif", "aiff", "caf"};

template <std::size_t N>
bool regular_with_extension(const std::filesystem::path& path, const std::array<std::string_view, N>& extensions) {
  // The error_code overload doesn't throw, so a path that can't be examined simply counts as not
  // being such a file.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  const std::string ext = extension(path);
  return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

bool taken_by(std::string_view name, const std::vector<std::string>& taken) {
  return std::any_of(taken.begin(), taken.end(),
                     [&](const std::string& t) { return equals_ignoring_ascii_case(t, name); });
}

// Four decimals, which drops the floating-point residue of a subtraction such as 1 - 0.8631 and
// leaves 0.1369.
double round4(double value) { return std::round(value * 10000) / 10000; }

}  // namespace

std::vector<Json> own_presets() { return own_export_presets(); }

std::string preset_name(const Json& preset) {
  if (const auto* object = preset.as_object()) {
    // A name that isn't text is skipped just like a missing one, so the id gets its turn.
    if (const Json* name = object->find("name"); name && name->is_string()) return *name->as_string();
    if (const Json* id = object->find("id"); id && id->is_string()) return *id->as_string();
  }
  return "(unnamed)";
}

std::string unique_name(std::string_view name, const std::vector<std::string>& taken) {
  if (!taken_by(name, taken)) return std::string(name);
  // Only the last dot splits the name: "a.b.png" becomes "a.b 2.png". A name that starts with its
  // only dot has an empty stem, so ".hidden" becomes " 2.hidden".
  const std::size_t dot = name.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
  // This ends because the taken list is finite, so some number is free.
  for (int n = 2;; ++n) {
    std::string candidate = fmt::format("{} {}{}", stem, n, ext);
    if (!taken_by(candidate, taken)) return candidate;
  }
}

std::string extension(const std::filesystem::path& path) {
  const std::string ext = file_name(path.extension());
  // The check for an empty extension is needed because substr(1) on an empty string throws.
  return ascii_lowered(ext.empty() ? ext : ext.substr(1));
}

bool is_font_file(const std::filesystem::path& path) { return regular_with_extension(path, kFontExtensions); }
bool is_sound_file(const std::filesystem::path& path) { return regular_with_extension(path, kSoundExtensions); }

Result<std::string, ServiceError> font_family_of(const std::filesystem::path& path) {
  const std::vector<std::string> families = text::families_in_file(path);
  // A file that can't be read as a font is refused here as well, since it yields no families.
  if (families.empty()) {
    return unexpected(bad(fmt::format("{} has no font family this can read.", project_folder::path_string(path))));
  }
  return families.front();
}

std::vector<std::filesystem::path> logos_main_first(const KitVersion& version) {
  std::vector<std::filesystem::path> logos = files_in(version.folder / "logos");
  if (!version.manifest.logo) return logos;
  const auto main = std::find_if(logos.begin(), logos.end(), [&](const std::filesystem::path& p) {
    return file_name(p) == *version.manifest.logo;
  });
  // Rotating keeps the order of the others: a, b, c with c as the main logo becomes c, a, b, where
  // a swap would give c, b, a.
  if (main != logos.end()) std::rotate(logos.begin(), main, main + 1);
  return logos;
}

std::optional<Point> corner_centre(std::string_view corner) {
  // The default centre is the bottom-right corner, and the other three mirror it across one or
  // both axes: (0.8631, 0.85) gives (0.1369, 0.15) for top-left.
  const Point centre = LayoutBubble::default_center();
  const double x = round4(centre.x);
  const double y = round4(centre.y);
  const double mirrored_x = round4(1 - x);
  const double mirrored_y = round4(1 - y);
  if (corner == "bottom-right") return Point{x, y};
  if (corner == "bottom-left") return Point{mirrored_x, y};
  if (corner == "top-right") return Point{x, mirrored_y};
  if (corner == "top-left") return Point{mirrored_x, mirrored_y};
  return std::nullopt;
}

KitSettings new_kit_settings() {
  KitSettings settings;
  settings.look = KitLook{};
  return settings;
}

Result<std::filesystem::path, ServiceError> move_to_trash(const std::filesystem::path& path) {
  const std::string name = file_name(path);
  const char* redirect = std::getenv("CORVELIN_TRASH");
  // An empty value counts as unset. The redirect is looked at before the test check below, so a
  // test that sets it can move things.
  if (redirect && *redirect) {
    const std::filesystem::path folder(redirect);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return unexpected(ServiceError::from(error));
    // Claim the target by renaming without replacing, so a name taken meanwhile moves on to the next number
    // instead of overwriting what arrived there.
    for (int n = 1;; ++n) {
      const std::filesystem::path target = folder / (n == 1 ? name : fmt::format("{} {}", name, n));
      auto moved = rename_no_replace(path, target);
      if (!moved) {
        if (moved.error() == std::errc::cross_device_link) {
          return unexpected(ServiceError::create(
              ServiceErrorCode::unavailable,
              fmt::format("{} is on another volume than the Trash folder {}, so it isn't moved.",
                          project_folder::path_string(path), project_folder::path_string(folder))));
        }
        return unexpected(ServiceError::from(moved.error()));
      }
      // A false result without an error means the name is taken, so the loop tries the next
      // number.
      if (*moved) return target;
    }
  }
  // This has to stand before the call to move_to_bin, or a test without the redirect would reach
  // the real Trash.
  if (asset_library::is_test_process()) {
    return unexpected(ServiceError::create(ServiceErrorCode::unavailable,
                                           "A test moves things to CORVELIN_TRASH, never the person's Trash."));
  }
  auto moved = trash::move_to_bin(path);
  if (!moved) {
    if (moved.error().code) return unexpected(ServiceError::from(moved.error().code));
    return unexpected(ServiceError::create(ServiceErrorCode::internalError, moved.error().message));
  }
  return std::move(*moved);
}

}  // namespace corvelin::kits
