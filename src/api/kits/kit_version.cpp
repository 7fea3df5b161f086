/*
 * Loads one kit version folder and answers questions about what lies in it. KitVersion::read
 * parses the JSON files in turn, stops at the first failure and keeps the folder's path; the
 * listing, direction and digest methods need that path and go back to the disk with it. The sounds
 * come from the settings already in memory instead, so after a change on disk they can differ from
 * what the digest covers until the version is read again.
 */
#include "api/kits/kit_version.h"

#include <algorithm>
#include <system_error>

#include "api/kits/kits.h"
#include "core/files/read_whole_file.h"
#include "core/json/utf8.h"

namespace corvelin {

namespace fs = std::filesystem;

Result<KitVersion, ServiceError> KitVersion::read(const fs::path& folder) {
  KitVersion version;
  version.manifest = TRY(kits::read_json<KitManifest>(folder / "kit.json"));
  // Only absence makes this file optional: one that is present but can't be read or decoded fails
  // the whole read. When absent, the tokens stay an empty map.
  if (kits::exists_at(folder / "tokens.json")) {
    version.tokens = TRY(kits::read_json<std::map<std::string, ParamValue>>(folder / "tokens.json"));
  }
  if (kits::exists_at(folder / "settings.json")) {
    version.settings = TRY(kits::read_json<KitSettings>(folder / "settings.json"));
  }
  version.folder = folder;
  return version;
}

std::vector<fs::path> KitVersion::fonts() const { return kits::files_in(folder / "fonts"); }
std::vector<fs::path> KitVersion::logos() const { return kits::files_in(folder / "logos"); }
std::vector<fs::path> KitVersion::references() const { return kits::files_in(folder / "references"); }

std::map<std::string, KitSound> KitVersion::sounds() const {
  return settings.sounds.value_or(std::map<std::string, KitSound>{});
}

std::vector<std::pair<fs::path, std::string>> KitVersion::template_files() const {
  std::vector<fs::path> templates;
  std::error_code error;
  fs::directory_iterator it(folder / "templates", error);
  if (!error) {
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
      if (error) break;
      const std::string name = kits::file_name(it->path());
      std::error_code type_error;
      if (name.empty() || name.front() == '.') continue;
      // The link test comes first because is_directory follows links, and a link to a folder
      // elsewhere would otherwise be listed as a template.
      if (it->is_symlink(type_error) || !it->is_directory(type_error) || type_error) continue;
      templates.push_back(it->path());
    }
  }
  // Directory order is unspecified, so the folders are sorted here and files_in sorts within each,
  // which makes the whole list repeatable.
  std::sort(templates.begin(), templates.end(),
            [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
  std::vector<std::pair<fs::path, std::string>> files;
  for (const fs::path& folder_path : templates) {
    const std::string template_name = kits::file_name(folder_path);
    for (const fs::path& file : kits::files_in(folder_path)) {
      files.emplace_back(file, "templates/" + template_name + "/" + kits::file_name(file));
    }
  }
  return files;
}

std::optional<KitDirection> KitVersion::direction() const {
  auto text = read_whole_file(folder / "direction.md");
  if (!text || !utf8::is_valid(*text)) return std::nullopt;
  KitDirection direction = KitDirection::parse(*text);
  if (direction.is_empty()) return std::nullopt;
  return direction;
}

// Hashes the raw bytes, so a change of white space alone gives another digest.
std::string KitVersion::settings_sha256() const {
  auto bytes = read_whole_file(folder / "settings.json");
  return bytes ? kits::sha256_hex(*bytes) : std::string();
}

}  // namespace corvelin
