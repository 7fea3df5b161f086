/*
 * Keeps scripts as JSON files in one folder and reads them back, singly or as a sorted list. Both
 * save calls end in write, which first reads the stored document, merges what it knows into the
 * new one and hands the encoded text to write_atomically. Reading goes the other way, from bytes
 * through NativeScript to Script, and a file that fails at either step gives nothing. Only the
 * folder and the clock are held between calls, so each call works from the files on disk.
 */
#include "format/script/local_script_storage.h"

#include <algorithm>
#include <cstdio>

#include <sys/stat.h>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "core/files/read_whole_file.h"
#include "core/files/set_aside.h"
#include "core/files/xdg_data_home.h"

namespace corvelin::format {

namespace fs = std::filesystem;

namespace {

bool has_json_extension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  // A name whose only dot comes first, such as ".json", has no extension. Only the text after the
  // last dot counts, so "x.json.unreadable" is refused.
  if (dot == std::string::npos || dot == 0) return false;
  return name.compare(dot + 1, std::string::npos, "json") == 0;
}

bool entry_exists(const fs::path& path) {
  struct stat st {};
  // lstat does not follow links, so a dangling link still counts as an entry and is kept aside
  // rather than taken for a free path.
  return ::lstat(path.c_str(), &st) == 0;
}

// Moves a library file that no longer decodes out of the way, under a name that listing ignores, so
// that saving the script does not destroy what someone else wrote there.
Result<void, std::error_code> keep_aside(const fs::path& path) {
  const fs::path aside = TRY(set_aside(path));
  fmt::print(stderr, "The script library file {} could not be read as a script; it was kept as {}.\n", path.string(),
             aside.string());
  return {};
}

}  // namespace

fs::path LocalScriptStorage::default_path(const fs::path& home) { return xdg_data_home(home) / "Scrivala" / "Scripts"; }

void LocalScriptStorage::ensure_directory() const {
  struct stat st {};
  // stat follows links, so a link to a folder will do. A plain file here also returns early, and
  // the listing or write that follows reports it.
  if (::stat(folder.c_str(), &st) == 0) return;
  std::error_code ignored;
  fs::create_directories(folder, ignored);
}

fs::path LocalScriptStorage::file_url(const Uuid& id) const { return folder / (id.text() + ".json"); }

std::optional<NativeScript> LocalScriptStorage::load_native(const Uuid& id) const {
  auto bytes = read_whole_file(file_url(id));
  if (!bytes) return std::nullopt;
  return NativeScript::decode(*bytes);
}

std::optional<Script> LocalScriptStorage::load(const Uuid& id) const {
  auto document = load_native(id);
  if (!document) return std::nullopt;
  return document->to_script();
}

Result<std::string, std::error_code> LocalScriptStorage::save(const Script& script) const {
  // No GUID means that the stored link is kept, not that it is cleared.
  return write(script, std::nullopt);
}

Result<std::string, std::error_code> LocalScriptStorage::save_linked(const Script& script,
                                                                     std::string_view camera_hub_guid) const {
  return write(script, std::string(camera_hub_guid));
}

Result<std::string, std::error_code> LocalScriptStorage::write(const Script& script,
                                                               std::optional<std::string> camera_hub_guid) const {
  ensure_directory();
  const fs::path path = file_url(script.id);
  // Read before anything is moved or written, since this is the last chance to see the old tags,
  // notes and dates. None may mean no file or a file that does not decode; the next line tells
  // them apart.
  const std::optional<NativeScript> existing = load_native(script.id);
  if (!existing && entry_exists(path)) TRY(keep_aside(path));
  const Date now = clock ? clock() : Date::now();
  const NativeScript document = NativeScript::from(script, std::nullopt, existing, std::move(camera_hub_guid), now);
  std::string text = document.encode();
  auto written = write_atomically(text, path);
  if (!written) return unexpected(written.error());
  return text;
}

Result<std::vector<Script>, std::error_code> LocalScriptStorage::load_all() const {
  ensure_directory();
  std::error_code ec;
  // json_files gives an empty list for a folder it cannot open, so the folder is opened here first
  // to tell that failure from an empty library.
  fs::directory_iterator probe(folder, ec);
  if (ec) return unexpected(ec);
  std::vector<Script> scripts;
  for (const fs::path& path : json_files(folder)) {
    auto bytes = read_whole_file(path);
    if (!bytes) continue;
    auto document = NativeScript::decode(*bytes);
    if (!document) continue;
    // The id comes from the document, not the file name, so two files holding the same id give two
    // scripts.
    scripts.push_back(document->to_script());
  }
  sort_scripts(scripts);
  return scripts;
}

std::vector<fs::path> json_files(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return files;
  // An entry the listing cannot report ends the listing with what was found so far.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (has_json_extension(it->path().filename().native())) files.push_back(it->path());
  }
  // Directory order is unspecified; sorting makes the result repeatable and settles the order of
  // scripts that sort_scripts finds equal.
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });
  return files;
}

void sort_scripts(std::vector<Script>& scripts) {
  std::stable_sort(scripts.begin(), scripts.end(), [](const Script& a, const Script& b) {
    if (a.index != b.index) return a.index < b.index;
    if (a.friendly_name != b.friendly_name) return a.friendly_name < b.friendly_name;
    return a.id.text() < b.id.text();
  });
}

}  // namespace corvelin::format
