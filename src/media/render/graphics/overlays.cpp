/*
 * Serves the built-in overlay clips from a constant table and finds their movies and posters on
 * disk. Entries are looked up in the table without touching the disk. A file request joins a name
 * built from the entry's id to the overlays folder, which is searched for once and then kept, but
 * the file itself is checked on every call, so one that disappears later gives nothing.
 */
#include "media/render/graphics/overlays.h"

#include <array>

#include <fmt/format.h>

#include "core/text/ascii_text.h"
#include "format/package/package_layout.h"
#include "media/text/fonts/resource_folders.h"

namespace corvelin::overlays {
namespace {

namespace fs = std::filesystem;

// The order matters: the first entry's movie is the file that marks a folder as the overlays
// folder, so moving another entry to the front changes which folders qualify. The ids are also the
// file stems and part of the project paths, so renaming one means renaming its movie and posters.
constexpr std::array<Overlay, 10> kCatalogue{{
    {"amber-leak", "Amber leak", "Warm orange light spilling in from the right, drifting and breathing.", 4, 1,
     BlendMode::screen, OverlayKind::lightLeak},
    {"rose-leak", "Rose leak", "A pink and magenta glow from the top left that swells and fades.", 4, 1,
     BlendMode::screen, OverlayKind::lightLeak},
    {"gold-drift", "Gold drift", "A broad golden wash rising from the bottom edge.", 4, 1, BlendMode::screen,
     OverlayKind::lightLeak},
    {"teal-flare", "Teal flare", "Teal and orange light from opposite corners, crossing slowly.", 4, 1,
     BlendMode::screen, OverlayKind::lightLeak},
    {"red-streak", "Red streak", "A long horizontal flare streak with a red glow, sliding up and down.", 4, 1,
     BlendMode::screen, OverlayKind::lightLeak},
    {"sunburst", "Sunburst", "A hot white-gold spot at the top edge, pulsing with a wide halo.", 4, 1,
     BlendMode::screen, OverlayKind::lightLeak},
    {"film-grain", "Film grain", "Fine monochrome grain over middle grey, fresh every frame.", 10, 0.5,
     BlendMode::overlay, OverlayKind::filmTexture},
    {"dust-scratches", "Dust and scratches", "Specks, a stray hair and faint scratches on black.", 10, 1,
     BlendMode::screen, OverlayKind::filmTexture},
    {"film-burn", "Film burn", "A ragged orange burn creeping in from the corner and back.", 6, 1, BlendMode::screen,
     OverlayKind::filmTexture},
    {"soft-vignette", "Soft vignette", "Darker, warmer edges that breathe slowly.", 10, 1, BlendMode::multiply,
     OverlayKind::filmTexture},
}};

constexpr std::string_view kMaker = "Nimbrello";
constexpr std::string_view kNote =
    "Nimbrello's own work, drawn by scripts/overlays/make_overlays: free to use in any video, commercial or not, "
    "no credit needed.";

// The error-code form makes a missing or unreadable path answer false instead of throwing. A
// directory with a movie's name is refused too.
bool is_plain_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool holds_first_movie(const fs::path& candidate) { return is_plain_file(candidate / kCatalogue[0].file_name()); }

std::optional<fs::path> in_folder(const fs::path& relative) {
  // No overlays folder and no such file give the same empty result, so callers can't tell the two
  // apart.
  const auto& overlays = folder();
  if (!overlays) return std::nullopt;
  auto path = *overlays / relative;
  if (!is_plain_file(path)) return std::nullopt;
  return path;
}

}  // namespace

std::string_view label(OverlayKind kind) { return kind == OverlayKind::lightLeak ? "Light leak" : "Film texture"; }

std::string Overlay::file_name() const { return fmt::format("{}.mp4", id); }

std::optional<fs::path> Overlay::file() const { return in_folder(file_name()); }

std::optional<fs::path> Overlay::poster() const { return in_folder(fs::path("posters") / fmt::format("{}.png", id)); }

std::optional<fs::path> Overlay::moving_poster() const {
  return in_folder(fs::path("posters") / fmt::format("{}.gif", id));
}

std::string Overlay::project_path() const { return fmt::format("{}/{}", "assets/overlays", file_name()); }

std::string Overlay::credit() const {
  return fmt::format("{} ({}), by {}. {}", name, ascii_lowered(label(kind)), kMaker, kNote);
}

std::span<const Overlay> all() { return kCatalogue; }

// The pointer leads into the constant table, so it stays valid for the whole run and must not be
// freed.
const Overlay* find(std::string_view id) {
  for (const auto& overlay : kCatalogue)
    if (overlay.id == id) return &overlay;
  return nullptr;
}

std::optional<fs::path> folder_for(const std::optional<fs::path>& executable,
                                   const std::optional<std::string>& override_text) {
  // Folders beside the executable win over the override. For app/bin/corvelin the order is
  // app/Resources/Overlays, then app/bin/Overlays. Standardising removes the ".." step from the
  // returned path.
  for (const auto& base : text::resource_folders::beside_executable(executable))
    if (holds_first_movie(base / "Overlays")) return format::standardized(base / "Overlays");
  return text::resource_folders::override_if(override_text, holds_first_movie);
}

const std::optional<fs::path>& folder() {
  // The first call fixes the result, even an empty one, so changing the environment variable
  // afterwards has no effect. Initialising a local static is thread-safe, so threads may race to
  // make that first call.
  static const std::optional<fs::path> value =
      folder_for(text::resource_folders::executable(), text::resource_folders::environment_text("CORVELIN_OVERLAYS"));
  return value;
}

}  // namespace corvelin::overlays
