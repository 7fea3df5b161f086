/*
 * Turns the kit library into display rows. rows() reads each kit's latest version and passes it to
 * row_of, which fills the look through token_text and has projects_on match the library's record
 * of uses against what the project files pin now. Only then are the rows sorted, since the order
 * depends on the finished fields. KitRow::detail and describe_rows work on finished rows alone and
 * read nothing from disk.
 */
#include "app/kit_editor/kit_rows.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "api/kits/kit_description.h"
#include "api/kits/kit_edit_files.h"
#include "api/kits/kit_library.h"
#include "api/kits/kit_pin.h"
#include "core/json/number_text.h"
#include "core/json/utf8.h"
#include "core/kit/kit.h"
#include "core/kit/kit_tokens.h"
#include "core/model/project.h"
#include "core/params/debug_text.h"
#include "core/text/path_parts.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::kit_editor {

namespace {

// The projects of the kit's record of uses whose project file still pins this kit, with the version pinned.
std::vector<std::pair<std::string, std::int64_t>> projects_on(const KitLibrary& library, const std::string& id) {
  std::vector<std::pair<std::string, std::int64_t>> projects;
  // The record alone isn't enough: a project that has moved to another kit is still recorded here,
  // but its file gives no pin for this id, so it is skipped.
  for (KitUse& use : library.uses(id))
    if (const auto pinned = kits::pins_in(std::filesystem::path(kits::twin_file(use.path)), id))
      projects.emplace_back(std::move(use.project), *pinned);
  return projects;
}

// The look fields are never checked for a missing token, because token_text falls back to the
// built-in default by itself.
KitRow row_of(const KitLibrary& library, const std::string& id, const KitVersion& latest,
              const std::optional<KitRef>& followed) {
  KitRow row;
  row.id = id;
  row.name = latest.manifest.name;
  row.version = latest.manifest.version;
  row.accent = token_text(latest.tokens, "brand.accent");
  row.background = token_text(latest.tokens, "brand.background");
  row.surface = token_text(latest.tokens, "brand.surface");
  row.text = token_text(latest.tokens, "brand.text");
  row.heading = token_text(latest.tokens, "type.heading");
  // The list comes main logo first, so the front is the one to show; a kit without logos leaves
  // the field unset.
  if (std::vector<std::filesystem::path> logos = kits::logos_main_first(latest); !logos.empty())
    row.logo = std::move(logos.front());
  row.projects = projects_on(library, id);
  // The flag and the project's version are set together, which lets detail() test project_version
  // alone.
  if (followed && followed->id == id) {
    row.here = true;
    row.project_version = followed->version;
  }
  return row;
}

}  // namespace

std::string KitRow::detail() const {
  std::vector<std::string> parts{fmt::format("v{}", version)};
  if (project_version) {
    // Only a project behind the latest version has its own version named: 2 against 3 gives "this
    // project on v2", while 4 against 3 gives plain "this project".
    parts.push_back(*project_version < version ? fmt::format("this project on v{}", *project_version)
                                               : std::string("this project"));
  }
  const std::size_t n = projects.size();
  if (n == 0 && !here) {
    parts.emplace_back("no projects");
  } else if (!(here && n <= 1)) {
    // Left out when the open project follows the kit and at most one use is recorded: with here
    // set, one use adds nothing and two add "2 projects"; without here, one use gives "1 project".
    parts.push_back(fmt::format("{} project{}", n, n == 1 ? "" : "s"));
  }
  return fmt::format("{}", fmt::join(parts, " · "));
}

std::vector<KitRow> rows(const KitLibrary& library, const Project* project) {
  const std::optional<KitRef> followed = project ? KitRef::of(project->metadata) : std::nullopt;
  // Keeps the lower-cased name beside its row, so it is worked out once per kit and not in every
  // comparison.
  struct Keyed {
    std::string lower_name;
    KitRow row;
  };
  std::vector<Keyed> keyed;
  for (const std::string& id : library.ids()) {
    auto latest = library.read(id, std::nullopt);
    if (!latest) continue;
    KitRow row = row_of(library, id, *latest, followed);
    std::string lower = to_lower(row.name);
    keyed.push_back(Keyed{std::move(lower), std::move(row)});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    // When the flags differ, a's own flag is the answer, which puts the followed kit first.
    if (a.row.here != b.row.here) return a.row.here;
    if (a.lower_name != b.lower_name) return a.lower_name < b.lower_name;
    return a.row.id < b.row.id;
  });
  std::vector<KitRow> out;
  out.reserve(keyed.size());
  for (Keyed& k : keyed) out.push_back(std::move(k.row));
  return out;
}

std::string describe_rows(const std::vector<KitRow>& rows) {
  std::vector<std::string> texts;
  texts.reserve(rows.size());
  for (const KitRow& row : rows) {
    // A followed kit at version 3 with two projects reads "Zeta v3 this on 2"; the count is
    // dropped at zero.
    texts.push_back(fmt::format("{} v{}{}{}", row.name, row.version, row.here ? " this" : "",
                                row.projects.empty() ? std::string() : fmt::format(" on {}", row.projects.size())));
  }
  return fmt::format("brands [{}]", fmt::join(texts, ", "));
}

std::string token_text(const std::map<std::string, ParamValue>& tokens, std::string_view key) {
  if (const auto it = tokens.find(std::string(key)); it != tokens.end()) {
    const ParamValue& value = it->second;
    if (const double* number = value.as_number()) return message_number_text(*number);
    if (const std::string* text = value.as_string()) return *text;
    return debug_text(value);
  }
  // Built on the first fallback and kept for the life of the program, so the pointer taken from it
  // below stays valid.
  static const Tokens defaults = default_tokens();
  const ParamValue* value = defaults.value(key);
  if (!value) return {};
  if (const double* number = value->as_number()) return message_number_text(*number);
  if (const std::string* text = value->as_string()) return *text;
  // Unlike a value from the kit's map, a default that is neither number nor text gives "" and not
  // its debug form.
  return {};
}

std::string file_name(const std::filesystem::path& path) {
  const std::optional<std::filesystem::path> name = file_name_of(path);
  return name ? utf8::lossy(name->native()) : std::string();
}

}  // namespace corvelin::app::kit_editor
