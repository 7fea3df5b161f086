#pragma once
// The script library: one folder holding one NativeScript document per script, named "{id}.json",
// shared with the earlier teleprompter product. Listing skips every file it cannot read or decode,
// silently, so that one damaged or foreign file never hides the others.

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/result.h"
#include "core/time/date.h"
#include "format/script/native_script.h"
#include "format/script/script.h"
#include "format/values/uuid.h"

namespace corvelin::format {

struct LocalScriptStorage {
  std::filesystem::path folder;
  // Dates every write; tests hand in a fixed clock.
  DateClock clock = Date::clock();

  // "Scrivala/Scripts" in the user's data folder ($XDG_DATA_HOME, else home/.local/share).
  static std::filesystem::path default_path(const std::filesystem::path& home);

  // Creates the folder and its parents when nothing is there; errors show up on the next write.
  void ensure_directory() const;
  std::filesystem::path file_url(const Uuid& id) const;

  // The stored document; none when the file is missing, unreadable or does not decode.
  std::optional<NativeScript> load_native(const Uuid& id) const;
  std::optional<Script> load(const Uuid& id) const;

  // Writes the script's document, keeping what the stored one knows (creation date, tags, notes,
  // folder, source file and Revazi Zav link). Returns the text written or the write's error.
  Result<std::string, std::error_code> save(const Script& script) const;
  // The same, linking the script to the Revazi Zav script `camera_hub_guid`.
  Result<std::string, std::error_code> save_linked(const Script& script, std::string_view camera_hub_guid) const;
  // A file at the script's path that exists but does not decode is first renamed to
  // "{id}.json.unreadable" (or "{id}.json.unreadable-2" and so on when that name is taken), so its
  // contents are kept; when that fails, nothing is written and the rename's error is returned.
  Result<std::string, std::error_code> write(const Script& script, std::optional<std::string> camera_hub_guid) const;

  // Every script that reads, sorted; fails only when the folder cannot be listed.
  Result<std::vector<Script>, std::error_code> load_all() const;
};

// The entries of the folder whose extension is exactly "json", sorted by name; empty when the folder
// cannot be listed. Sub-folders named so are listed too (reading them fails later).
std::vector<std::filesystem::path> json_files(const std::filesystem::path& folder);

// Stable sort by index, then by name and by id text, both compared byte by byte.
void sort_scripts(std::vector<Script>& scripts);

}  // namespace corvelin::format
