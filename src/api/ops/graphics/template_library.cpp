/*
 * Turns a template's folder, ID or display name into a loaded template. load is the way in to a
 * folder: it stamps the files, tries the cache, and otherwise reads, checks and builds the
 * template and hands it to the cache. The searches and lists are built on it, so the pointers they
 * return belong to the cache and not to the caller. find_in tries built-in templates, then
 * remembered folders, then the library, while named works out which saved template a text means.
 * In searches and lists a folder that doesn't load is passed over, not reported.
 */
#include "api/ops/graphics/template_library.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "api/kits/kit_pin.h"
#include "api/ops/graphics/template_cache.h"
#include "core/files/project_folder.h"
#include "core/graphic_templates/pack_templates.h"
#include "core/json/utf8.h"
#include "core/model/project.h"
#include "core/params/debug_text.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace fs = std::filesystem;

namespace {

// Limits in bytes: 1u << 20 is 1,048,576 (1 MiB) and 16u << 20 is sixteen times that.
constexpr std::uintmax_t kLargestSettings = 1u << 20;
constexpr std::uintmax_t kLargestComposition = 16u << 20;
constexpr std::uintmax_t kLargestPoster = 16u << 20;

ServiceError internal(const fs::path& folder, std::string_view why) {
  return ServiceError::create(ServiceErrorCode::internalError, fmt::format("{}: {}", folder.string(), why));
}

// The file's bytes, refusing one larger than `largest`.
Result<std::string, std::string> read_capped(const fs::path& path, std::uintmax_t largest) {
  std::error_code error;
  // The size found here is also the amount read: bytes added later are left out, and a file that
  // has shrunk meanwhile fails the gcount check.
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) return unexpected(error.message());
  if (size > largest) return unexpected(fmt::format("{} is too large", path.filename().string()));
  std::ifstream in(path, std::ios::binary);
  if (!in) return unexpected(std::string("it can't be opened"));
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  if (static_cast<std::uintmax_t>(in.gcount()) != size) return unexpected(std::string("it couldn't be read whole"));
  return bytes;
}

std::string folded(std::string_view text) { return to_lower(trim_whitespace_and_newlines(text)); }

std::vector<const GraphicTemplate*> load_all(const fs::path& folder, const std::string& group) {
  // The lowercased name is worked out once for a template and kept beside it as the sort key.
  std::vector<std::pair<std::string, const GraphicTemplate*>> named;
  for (const std::string& slug : templates::template_slugs(folder)) {
    if (auto loaded = templates::load(folder / slug, group, slug))
      named.emplace_back(to_lower((*loaded)->name), *loaded);
  }
  // Stable, so templates whose names differ only in case stay in the slug order they were loaded
  // in.
  std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const GraphicTemplate*> out;
  out.reserve(named.size());
  for (const auto& [_, t] : named) out.push_back(t);
  return out;
}

// The first My template in list order with that lowercased name: list order keeps the folder order among equal
// names, so the first match in folder order is the one, and the rest need not be loaded.
const GraphicTemplate* first_named(const fs::path& root, const std::string& wanted) {
  for (const std::string& slug : templates::template_slugs(root)) {
    auto loaded = templates::load(root / slug, "my", slug);
    if (loaded && to_lower((*loaded)->name) == wanted) return *loaded;
  }
  return nullptr;
}

}  // namespace

Result<TemplateLibrary, ServiceError> TemplateLibrary::standard(const std::map<std::string, std::string>& environment) {
  const KitLibrary kits = TRY(KitLibrary::standard(environment));
  // A kit root of "/lib/kits" gives "/lib/templates".
  return TemplateLibrary{kits.root().parent_path() / "templates"};
}

Result<TemplateLibrary, ServiceError> TemplateLibrary::for_request(const std::optional<std::string>& library) {
  // An empty library text counts as none given.
  if (library && !library->empty()) return TemplateLibrary{fs::path(*library) / "templates"};
  const KitLibrary kits = TRY(KitLibrary::for_request(std::nullopt));
  return TemplateLibrary{kits.root().parent_path() / "templates"};
}

KitLibrary TemplateLibrary::kits() const {
  const fs::path parent = root.parent_path();
  // A relative root of just "templates" has an empty parent; "." stands in for it, giving
  // "./kits".
  return KitLibrary((parent.empty() ? fs::path(".") : parent) / "kits");
}

std::vector<const GraphicTemplate*> TemplateLibrary::list() const { return load_all(root, "my"); }

namespace templates {

bool is_plain_part(std::string_view part) {
  // The length 3 is spelled out because the literal holds a NUL, where a view made without it
  // would end. A slash, a backslash and a NUL are all refused.
  return !part.empty() && part != "." && part != ".." &&
         part.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

Result<const GraphicTemplate*, ServiceError> load(const fs::path& folder, std::string_view group,
                                                  std::string_view slug) {
  // Stamped before the files are read: if one changes during the read, the template is kept under
  // the older stamp, and the next load sees the difference and reads again.
  std::optional<Stamp> stamp = stamp_of(folder);
  if (!stamp) {
    return unexpected(
        ServiceError::create(ServiceErrorCode::notFound, fmt::format("There's no template {}/{}.", group, slug)));
  }
  if (const GraphicTemplate* hit = cached(folder, *stamp)) return hit;

  auto settings = read_capped(folder / "graphic.json", kLargestSettings);
  if (!settings) return unexpected(internal(folder, settings.error()));
  auto composition = read_capped(folder / "composition.html", kLargestComposition);
  if (!composition) return unexpected(internal(folder, composition.error()));
  for (const std::string* text : {&*settings, &*composition})
    if (!utf8::is_valid(*text)) return unexpected(internal(folder, "it isn't UTF-8 text"));
  std::optional<std::vector<unsigned char>> poster;
  // The poster is optional: one that is missing, too large or unreadable leaves the template
  // without a picture instead of failing the load.
  if (auto bytes = read_capped(folder / "poster.png", kLargestPoster)) poster.emplace(bytes->begin(), bytes->end());

  auto built = GraphicTemplate::from_saved(group, slug, *settings, *composition, std::move(poster));
  if (!built) return unexpected(internal(folder, built.error()));
  return remember(folder, std::move(*stamp), std::move(*built));
}

std::vector<std::string> template_slugs(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  // A folder that can't be opened, such as one that doesn't exist yet, gives an empty list.
  if (error) return names;
  for (const fs::directory_entry& entry : entries) {
    std::string name = utf8::lossy(entry.path().filename().string());
    // Hidden names include the folder a new template is put together in before it is renamed into
    // place.
    if (name.starts_with(".")) continue;
    std::error_code ignored;
    if (!fs::is_regular_file(entry.path() / "graphic.json", ignored)) continue;
    names.push_back(std::move(name));
  }
  // Directory order isn't specified, and first_named needs a fixed one to choose the same template
  // among equal names.
  std::sort(names.begin(), names.end());
  return names;
}

const GraphicTemplate* kit_template(const KitLibrary& kits, std::string_view kit, std::string_view slug) {
  if (!is_plain_part(kit) || !is_plain_part(slug)) return nullptr;
  std::vector<std::int64_t> versions = kits.versions(kit);
  // Goes from the newest version back and stops at the first that loads, so a slug missing from v3
  // is taken from v2.
  for (auto version = versions.rbegin(); version != versions.rend(); ++version) {
    const fs::path folder = kits.version_folder(kit, *version) / "templates" / std::string(slug);
    if (auto loaded = load(folder, fmt::format("kit/{}", kit), slug)) return *loaded;
  }
  return nullptr;
}

const GraphicTemplate* find_in(std::string_view text, const std::optional<std::string>& library) {
  // A built-in template wins over a saved one that answers to the same text.
  if (const GraphicTemplate* built_in = packs::graphic(text)) return built_in;
  const std::string trimmed(trim_whitespace_and_newlines(text));
  if (!library) {
    // Tried only when no library is named. The ID is split at its last slash, so "kit/north/title"
    // gives the group "kit/north" and the slug "title". A folder that no longer loads falls
    // through to the search below.
    if (const std::optional<fs::path> folder = known(trimmed)) {
      const std::size_t slash = trimmed.rfind('/');
      if (slash != std::string::npos) {
        if (auto loaded = load(*folder, trimmed.substr(0, slash), trimmed.substr(slash + 1))) return *loaded;
      }
    }
  }
  auto opened = TemplateLibrary::for_request(library);
  if (!opened) return nullptr;
  const TemplateLibrary& templates = *opened;
  if (trimmed.starts_with("my/")) {
    const std::string slug = trimmed.substr(3);
    if (!is_plain_part(slug)) return nullptr;
    auto loaded = load(templates.root / slug, "my", slug);
    return loaded ? *loaded : nullptr;
  }
  if (trimmed.starts_with("kit/")) {
    // The search starts after "kit/": in "kit/north/title" it finds the slash at 9, so the kit is
    // characters 4 to 8 and the slug starts at 10. With no second slash the text is tried as a
    // display name.
    const std::size_t slash = trimmed.find('/', 4);
    if (slash != std::string::npos) {
      return kit_template(templates.kits(), trimmed.substr(4, slash - 4), trimmed.substr(slash + 1));
    }
  }
  return first_named(templates.root, folded(trimmed));
}

const GraphicTemplate* find(std::string_view text) { return find_in(text, std::nullopt); }

Result<NamedTemplate, ServiceError> named(const TemplateLibrary& library, std::string_view text) {
  const std::string trimmed(trim_whitespace_and_newlines(text));
  if (trimmed.starts_with("my/")) return NamedTemplate(MineTemplate{trimmed.substr(3)});
  if (trimmed.starts_with("kit/")) {
    const std::size_t slash = trimmed.find('/', 4);
    if (slash != std::string::npos) {
      return NamedTemplate(KitTemplate{trimmed.substr(4, slash - 4), trimmed.substr(slash + 1)});
    }
  }
  // A display name is turned into its template's slug, so callers go on just as they would with a
  // "my/" ID.
  if (const GraphicTemplate* t = first_named(library.root, to_lower(trimmed)))
    return NamedTemplate(MineTemplate{t->id});
  return unexpected(ServiceError::create(
      ServiceErrorCode::notFound,
      fmt::format("There's no saved template {}. template_list lists them (my/<name> and kit/<kit>/<name>).",
                  debug_quoted(trimmed))));
}

// Lists this one version, so a template that only an older version has doesn't appear, though
// kit_template would find it.
std::vector<const GraphicTemplate*> version_templates(const KitVersion& version) {
  return load_all(version.folder / "templates", fmt::format("kit/{}", version.manifest.id));
}

std::optional<KitTemplates> kit_templates_for(const TemplateLibrary& library, const Project& project,
                                              const project_folder::ProjectFolder& folder) {
  const std::optional<KitRef> kit = KitRef::of(project.metadata);
  if (!kit) return std::nullopt;
  std::optional<KitVersion> version;
  // The library's newest version comes first; the copy pinned in the project serves when the
  // library can't read the kit.
  if (auto read = library.kits().read(kit->id, std::nullopt)) {
    version = std::move(*read);
  } else if (auto pinned = kits::pinned(project, folder.folder())) {
    version = std::move(pinned->second);
  }
  if (!version) return std::nullopt;
  // Must come before version is moved into the result, because the version's folder is read here.
  std::vector<const GraphicTemplate*> found = version_templates(*version);
  return KitTemplates{*kit, std::move(*version), std::move(found)};
}

}  // namespace templates
}  // namespace corvelin
