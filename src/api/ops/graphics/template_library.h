#pragma once
// Saved graphic templates: "My templates", a folder of the asset library every project sees, and the templates
// inside a brand kit's versions. A template is a folder (graphic.json, composition.html, an optional poster.png)
// named by its slug, found by its ID ("my/{slug}", "kit/{kit}/{slug}") or, for My templates, by its display name
// ignoring case. A kit template comes from the newest version that still has it.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api/errors/service_error.h"
#include "api/kits/kit_library.h"
#include "api/kits/kit_version.h"
#include "core/graphic_templates/graphic_template.h"
#include "core/kit/kit.h"
#include "core/result.h"

namespace corvelin {

struct Project;

namespace project_folder {
class ProjectFolder;
}

using graphic_templates::GraphicTemplate;

struct TemplateLibrary {
  std::filesystem::path root;  // the My-templates folder

  // "templates" beside the standard kit library.
  static Result<TemplateLibrary, ServiceError> standard(const std::map<std::string, std::string>& environment);
  // "templates" in a named library folder, else the standard library of the process environment.
  static Result<TemplateLibrary, ServiceError> for_request(const std::optional<std::string>& library);

  KitLibrary kits() const;
  // The My templates that load, by display name ignoring case, then folder name.
  std::vector<const GraphicTemplate*> list() const;

  // The writers (template_writer.cpp). Whether a built-in template or a My template other than the folder
  // `except` already has the name, trimmed and ignoring case.
  bool name_taken(std::string_view name, const std::optional<std::string>& except) const;
  // Publishes a new My template by renaming a complete hidden folder into place; its slug.
  Result<std::string, ServiceError> write(const GraphicTemplate& saved,
                                          const std::optional<std::filesystem::path>& poster) const;
  // Gives a My template a new display name, made free; the folder and its ID stay. The name given.
  Result<std::string, ServiceError> rename(std::string_view slug, std::string_view name) const;
  // Moves a My template's folder to the Trash; where it went. (Not `delete`, a keyword.)
  Result<std::filesystem::path, ServiceError> remove(std::string_view slug) const;
};

// Which folder a text means: a My template's slug, or a kit (ID or name, for the caller to resolve) and a slug.
struct MineTemplate {
  std::string slug;
};
struct KitTemplate {
  std::string kit;
  std::string slug;
};
using NamedTemplate = std::variant<MineTemplate, KitTemplate>;

struct KitTemplates {
  KitRef kit;
  KitVersion version;
  std::vector<const GraphicTemplate*> templates;
};

namespace templates {

// The template in a folder, from the cache while its files are unchanged.
Result<const GraphicTemplate*, ServiceError> load(const std::filesystem::path& folder, std::string_view group,
                                                  std::string_view slug);
// A built-in template by ID, else a saved one by ID or My template name; none when nothing matches.
const GraphicTemplate* find(std::string_view text);
const GraphicTemplate* find_in(std::string_view text, const std::optional<std::string>& library);
Result<NamedTemplate, ServiceError> named(const TemplateLibrary& library, std::string_view text);
const GraphicTemplate* kit_template(const KitLibrary& kits, std::string_view kit, std::string_view slug);
std::vector<const GraphicTemplate*> version_templates(const KitVersion& version);
std::optional<KitTemplates> kit_templates_for(const TemplateLibrary& library, const Project& project,
                                              const project_folder::ProjectFolder& folder);
// The names of the folder's template folders (holding graphic.json, not hidden), sorted by bytes.
std::vector<std::string> template_slugs(const std::filesystem::path& folder);
// Whether a slug or kit part taken from a request can name a folder: one plain path component.
bool is_plain_part(std::string_view part);

}  // namespace templates
}  // namespace corvelin
