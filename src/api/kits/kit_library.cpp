/*
 * Locates, lists and reads kits by the folder layout alone: <root>/<kit>/kit.json for the kit
 * itself and <root>/<kit>/versions/<number> for each version. ids and versions scan those folders,
 * and find and read build on them. The scans answer an unreadable folder with an empty list, while
 * find and read turn a miss into a message naming what does exist. standard and for_request choose
 * the root without creating it.
 */
#include "api/kits/kit_library.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "api/kits/kits.h"
#include "assets/asset_library_root.h"
#include "core/files/project_folder.h"
#include "core/params/debug_text.h"
#include "core/text/unicode_text.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace corvelin {

namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> process_environment() {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // Splits at the first equals sign, so "A=b=c" gives A the value "b=c". If a name occurs twice,
    // emplace keeps the first.
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  return environment;
}

std::string joined(const std::vector<std::string>& items) { return fmt::format("{}", fmt::join(items, ", ")); }

}  // namespace

Result<KitLibrary, ServiceError> KitLibrary::standard(const std::map<std::string, std::string>& environment) {
  const fs::path assets = asset_library::root(environment);
  if (auto refusal = asset_library::refusing_the_real_library(assets)) {
    return unexpected(ServiceError::create(ServiceErrorCode::unavailable, refusal->to_string()));
  }
  return KitLibrary(assets / "kits");
}

Result<KitLibrary, ServiceError> KitLibrary::for_request(const std::optional<std::string>& library) {
  // An empty name counts as none; otherwise it would mean a "kits" folder relative to the current
  // directory.
  if (library && !library->empty()) return KitLibrary(fs::path(*library) / "kits");
  return standard(process_environment());
}

fs::path KitLibrary::kit_folder(std::string_view kit) const { return root_ / std::string(kit); }

fs::path KitLibrary::version_folder(std::string_view kit, std::int64_t version) const {
  return kit_folder(kit) / "versions" / std::to_string(version);
}

std::vector<std::string> KitLibrary::ids() const {
  std::vector<std::string> ids;
  std::error_code error;
  fs::directory_iterator it(root_, error);
  if (error) return ids;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    // A scan that fails partway returns the IDs gathered so far.
    if (error) break;
    std::error_code status_error;
    // Tests only that the entry exists, without following a link or reading it, so a kit with a
    // damaged kit.json is still listed.
    if (!fs::exists(fs::symlink_status(it->path() / "kit.json", status_error))) continue;
    std::string name = kits::file_name(it->path());
    if (name.empty() || name.front() == '.') continue;
    ids.push_back(std::move(name));
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::vector<std::int64_t> KitLibrary::versions(std::string_view kit) const {
  std::vector<std::int64_t> numbers;
  std::error_code error;
  fs::directory_iterator it(kit_folder(kit) / "versions", error);
  if (error) return numbers;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    if (auto number = kits::version_number(kits::file_name(it->path()))) numbers.push_back(*number);
  }
  // Directory order is unspecified. Callers take back() as the newest, so the numeric sort
  // matters: 10 comes after 2.
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

Result<std::string, ServiceError> KitLibrary::find(std::string_view text) const {
  const std::vector<std::string> all = ids();
  // IDs go first so that a kit can't hide another by taking that kit's ID as its name.
  if (std::find(all.begin(), all.end(), text) != all.end()) return std::string(text);
  const std::string wanted = to_lower(text);
  std::vector<std::string> matches;
  for (const std::string& id : all) {
    auto own = manifest(id);
    // A kit whose kit.json can't be read never matches by name, though its ID still finds it and
    // still appears in the messages below.
    if (own && to_lower(own->name) == wanted) matches.push_back(id);
  }
  if (matches.size() == 1) return matches.front();
  const std::string quoted = debug_quoted(text);
  if (matches.size() > 1) {
    return unexpected(
        kits::bad(fmt::format("{} kits are called {} ({}): name one by its ID (kit list shows each kit's ID).",
                              matches.size(), quoted, joined(matches))));
  }
  if (!all.empty())
    return unexpected(kits::not_found(fmt::format("There's no kit {}. The kits are {}.", quoted, joined(all))));
  return unexpected(
      kits::not_found(fmt::format("There's no kit {}: the library ({}) has none yet. Make one with kit save.", quoted,
                                  project_folder::path_string(root_))));
}

Result<KitVersion, ServiceError> KitLibrary::read(std::string_view kit, std::optional<std::int64_t> version) const {
  const std::vector<std::int64_t> list = versions(kit);
  if (version) {
    // Checking the list first allows an answer that names the versions there are, where opening
    // the folder would only give a file error.
    if (std::find(list.begin(), list.end(), *version) == list.end()) {
      return unexpected(
          kits::not_found(fmt::format("Kit {} has no version {}; it has {}.", kit, *version, fmt::join(list, ", "))));
    }
    return KitVersion::read(version_folder(kit, *version));
  }
  if (list.empty()) return unexpected(kits::not_found(fmt::format("Kit {} has no versions.", kit)));
  return KitVersion::read(version_folder(kit, list.back()));
}

Result<KitManifest, ServiceError> KitLibrary::manifest(std::string_view kit) const {
  return kits::read_json<KitManifest>(kit_folder(kit) / "kit.json");
}

}  // namespace corvelin
