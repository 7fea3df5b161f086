#pragma once
// The kit library: one folder holding every kit by ID, each with its numbered, write-once versions. Nothing
// is kept between calls: every call reads the folders again, so a repaired file reads right on the next one.
// Versions are published by renaming a complete staging folder, so readers need no lock.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/errors/service_error.h"
#include "api/kits/kit_draft.h"
#include "api/kits/kit_uses.h"
#include "api/kits/kit_version.h"
#include "core/result.h"

namespace corvelin {

class KitLibrary {
 public:
  explicit KitLibrary(std::filesystem::path root) : root_(std::move(root)) {}

  // "kits" under the asset library root the environment gives; a test process may not open the real one
  // ("unavailable" with the asset library's refusal).
  static Result<KitLibrary, ServiceError> standard(const std::map<std::string, std::string>& environment);
  // "kits" under the named folder (no "~" expansion, no refusal), else `standard` over the process
  // environment.
  static Result<KitLibrary, ServiceError> for_request(const std::optional<std::string>& library);

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path kit_folder(std::string_view kit) const;
  std::filesystem::path version_folder(std::string_view kit, std::int64_t version) const;

  // Kit IDs, sorted by bytes; folders holding kit.json whose names don't begin with ".".
  std::vector<std::string> ids() const;
  // Version numbers, ascending; staging folders and other names are never versions.
  std::vector<std::int64_t> versions(std::string_view kit) const;
  // By exact ID first, then by name ignoring case (untrimmed).
  Result<std::string, ServiceError> find(std::string_view text) const;
  // The version asked for, or the newest.
  Result<KitVersion, ServiceError> read(std::string_view kit, std::optional<std::int64_t> version) const;
  // The kit folder's own kit.json.
  Result<KitManifest, ServiceError> manifest(std::string_view kit) const;

  // Uses (uses.json); reading never fails: anything unreadable is the empty list.
  std::vector<KitUse> uses(std::string_view kit) const;
  // Moves (or adds) the place's entry to the end, stamped now.
  Result<void, ServiceError> record_use(std::string_view kit, std::int64_t version, std::string_view project,
                                        std::string_view place) const;

  // Writes the draft as the next version of `kit` (an ID or name), or as version 1 of a new kit, and
  // returns it read back.
  Result<KitVersion, ServiceError> write(const KitDraft& draft, const std::optional<std::string>& kit) const;
  // The IDs of the kits whose own name is the same name, in ID order.
  std::vector<std::string> named(std::string_view name) const;
  // Refuses ("invalid") a name another kit than `except` carries.
  Result<void, ServiceError> check_name_free(std::string_view name, const std::optional<std::string>& except) const;
  // The wanted name, or the first "{stem} {n}" (n from 2) no kit carries; "New kit" for an empty one.
  std::string free_name(std::string_view wanted) const;

  friend bool operator==(const KitLibrary&, const KitLibrary&) = default;

 private:
  std::filesystem::path root_;
};

namespace kits {

// Copies the tree under `source` into `destination` (made with its parents): folders and regular files only,
// a link is skipped and never followed. The first failure stops the copy; what was copied stays.
Result<void, ServiceError> copy_tree(const std::filesystem::path& source, const std::filesystem::path& destination);

// Renames `from` to `to` unless something is at `to` already (false then, `from` stays).
Result<bool, std::error_code> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace kits

}  // namespace corvelin
