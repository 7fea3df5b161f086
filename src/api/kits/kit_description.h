#pragma once
// A kit put into words and lists, all read-only: one version gathered for the kit list (with the projects on
// it and, for a given project, that project's own view of the kit), short phrases for settings and values,
// and the direction a project takes from the kit version pinned beside it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/errors/service_error.h"
#include "api/kits/kit_sounds.h"
#include "core/json/json.h"
#include "core/kit/kit.h"
#include "core/kit/kit_direction.h"
#include "core/params/param_value.h"
#include "core/result.h"

namespace corvelin {

class KitLibrary;

// The agent's direction for a project, from the kit version pinned beside it.
struct ProjectDirection {
  std::string id;
  std::string name;
  std::int64_t version = 0;
  KitDirection direction;
  std::vector<std::string> references;  // path texts, sorted

  // None without a kit link, a readable pinned copy or a direction in it.
  static std::optional<ProjectDirection> of(const Project& project, const std::filesystem::path& folder);
  // "## {heading}\n{text}" per section, joined by an empty line.
  std::string text() const;
  // {"id", "name", "version", "text", "references"}.
  Json to_json() const;

  friend bool operator==(const ProjectDirection&, const ProjectDirection&) = default;
};

struct KitProjectUse {
  std::string project;
  std::string path;
  std::int64_t version = 0;
  std::optional<std::int64_t> pinned_version;  // what the project file pins now

  friend bool operator==(const KitProjectUse&, const KitProjectUse&) = default;
};

struct KitShow {
  std::string kit;
  std::string name;
  std::int64_t version = 0;
  std::string folder;
  std::vector<KitManifest> versions;  // every readable version, oldest first
  KitSettings settings;
  std::map<std::string, ParamValue> tokens;
  std::vector<std::string> fonts;
  std::vector<std::string> logos;  // the main logo first
  std::optional<std::string> logo;
  std::vector<std::string> images;
  std::vector<std::string> references;
  std::optional<KitDirection> direction;
  std::vector<KitProjectUse> uses;
  bool for_project = false;
  std::optional<std::int64_t> pinned_version;
  std::vector<KitProjectSound> sounds;
  std::optional<ProjectDirection> project_direction;

  friend bool operator==(const KitShow&, const KitShow&) = default;
};

namespace kits {

// Fails only when the kit or the version can't be found or read; every other missing piece is left out.
Result<KitShow, ServiceError> show(const KitLibrary& library, std::string_view kit, std::optional<std::int64_t> version,
                                   const std::optional<std::filesystem::path>& project_file);

// The project file inside the package when the place is or lies inside a project package, else the place.
std::string twin_file(std::string_view place);

std::string describe_value(const ParamValue& value);
std::string describe_backdrop(const CanvasBackdrop& backdrop);
// "none" without a style.
std::string describe_canvas(const std::optional<CanvasStyle>& canvas);
std::string describe_sounds(const std::map<std::string, KitSound>& sounds);
std::vector<std::string> describe_settings(const KitSettings& settings);
// The `name` of every preset that is an object with a text `name`, in order.
std::vector<std::string> export_preset_names(const std::vector<Json>& presets);
// "original", "16:9", "9:16", "1:1" or "4:5".
std::string describe_aspect(CanvasAspect aspect);

}  // namespace kits
}  // namespace corvelin
