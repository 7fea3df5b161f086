#pragma once
// Which poster a template tile shows: the template's own picture, written once into the posters folder, or
// the template drawn in the project's kit, which must be rendered first. The cache names the files so that a
// changed template, composition or kit gives a new file, hands out at most one kit render at a time, and
// remembers which posters exist and which renders failed (never tried again while the cache lives). The
// rendering itself is the caller's: it runs the job it is handed and reports back with `finished`.
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/result.h"

namespace corvelin {
struct Project;
namespace graphic_templates {
struct GraphicTemplate;
}
namespace kit_style {
struct KitStyle;
}
}  // namespace corvelin

namespace corvelin::app::library_tabs::posters {

// Every kit poster is drawn at this size.
inline constexpr std::uint32_t kPosterWidth = 480;
inline constexpr std::uint32_t kPosterHeight = 270;
// The application caches folder's name for the posters.
inline constexpr std::string_view kPostersCache = "graphic-posters";

// A kit poster to render: the template by its full id, where the PNG goes, and the style to draw it in.
struct PosterJob {
  std::string template_id;
  std::filesystem::path path;
  std::shared_ptr<const kit_style::KitStyle> style;

  friend bool operator==(const PosterJob&, const PosterJob&) = default;
};

struct PosterAnswer {
  std::optional<std::filesystem::path> path;  // the file to show
  bool kit = false;                           // `path` is the kit poster
  bool waiting = false;                       // this template's kit poster is being rendered
  std::optional<PosterJob> job;               // a render the caller must start now

  friend bool operator==(const PosterAnswer&, const PosterAnswer&) = default;
};

// "{id}-plain-{16 hex digits of the poster bytes}.png" (of nothing without bytes).
std::string plain_poster_name(const graphic_templates::GraphicTemplate& graphic);
// "{id}-{16 hex digits}.png" of the five-line key: format, full id, composition digits, the kit's CSS text,
// size.
std::string kit_poster_name(const graphic_templates::GraphicTemplate& graphic, std::string_view kit_css);

class PosterCache {
 public:
  PosterCache(std::filesystem::path folder, bool can_render);

  // Takes the project's kit style afresh when its kit state key changed since the last call (or set_kit).
  void follow_kit(const Project& project, const std::filesystem::path& project_folder);
  // A kit style chosen by the caller; a later follow_kit keeps it while the project follows no kit.
  void set_kit(std::optional<kit_style::KitStyle> style);
  PosterAnswer picture(const graphic_templates::GraphicTemplate& graphic);
  // A render ended: an empty text is a success, else the renderer's error.
  void finished(const PosterJob& job, const Result<void, std::string>& result);
  // A handed-out job that was never started: its mark goes without a failure, so the next poster can render.
  void abandon(const PosterJob& job);

  const std::filesystem::path& folder() const { return folder_; }
  bool can_render() const { return can_render_; }
  const std::shared_ptr<const kit_style::KitStyle>& style() const { return style_; }
  const std::optional<std::filesystem::path>& pending() const { return pending_; }
  bool failed(const std::filesystem::path& path) const { return failed_.contains(path); }

 private:
  // Whether the file is known or found; a found one joins `ready_`.
  bool present(const std::filesystem::path& path);
  std::optional<std::filesystem::path> plain(const graphic_templates::GraphicTemplate& graphic);

  std::filesystem::path folder_;
  std::optional<std::filesystem::path> pending_;
  // Outer none: not followed yet; inner none: followed, no kit.
  std::optional<std::optional<std::string>> kit_key_;
  std::shared_ptr<const kit_style::KitStyle> style_;
  std::map<std::filesystem::path, std::string> failed_;
  std::set<std::filesystem::path> ready_;
  bool can_render_ = false;
};

}  // namespace corvelin::app::library_tabs::posters
