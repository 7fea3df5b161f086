/*
 * Imports text files from watched folders into the script vault. The watcher's callback does no
 * more than send the changed folder through a channel; tick drains it, lets each folder settle in
 * the Debouncer, scans what is due and imports what scan returns. Every three seconds tick scans
 * all folders regardless, so imports go on without events. ImportRecord, kept on disk between
 * runs, holds the last seen time of each file and stops an unchanged file from being imported
 * again.
 */
#include "app/scripts/watch_folders.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "app/scripts/script_library.h"
#include "core/files/atomic_write.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/json/parse.h"
#include "core/json/utf8.h"
#include "core/json/writer.h"
#include "core/log/log.h"
#include "core/params/debug_text.h"
#include "core/text/unicode_text.h"
#include "format/script/chapter_parser.h"
#include "format/script/local_script_storage.h"
#include "format/script/native_script.h"

namespace corvelin::app::scripts {
namespace {

namespace fs = std::filesystem;
using format::Script;

// Each new event moves a folder's deadline on: with events drained at 0 s and 0.4 s the folder is
// due at 0.9 s, unless the look through all folders comes first.
constexpr auto kQuiet = std::chrono::milliseconds(500);
constexpr auto kLookThrough = std::chrono::seconds(3);
// A script file is text someone typed; anything larger is not read whole into the vault.
constexpr std::size_t kLargestImport = 2 * 1024 * 1024;

// Whether `path` is `folder` or lies inside it, whole components compared (a trailing "/" aside).
bool lies_in(const fs::path& path, const fs::path& folder) {
  // Names are compared as written, without resolving links or "..": "/a/bc" does not lie in
  // "/a/b".
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f) {
    // A path such as "/a/b/" ends in an empty component, which would match nothing in "/a/b/c".
    if (f->empty() && std::next(f) == folder.end()) break;
    if (p == path.end() || *p != *f) return false;
    ++p;
  }
  return true;
}

std::string error_text(std::error_code code) { return code.message(); }

}  // namespace

// Bytes that are no JSON object give an empty record, and a member that is no number is skipped
// while the others are kept. A file missing from the record counts as new at the next scan.
ImportRecord ImportRecord::parse(std::string_view bytes) {
  ImportRecord record;
  auto parsed = corvelin::parse(bytes);
  if (!parsed) return record;
  const Object* object = parsed->as_object();
  if (!object) return record;
  for (const Member& member : *object) {
    const Num* number = member.value.as_num();
    if (!number) continue;
    if (const auto seconds = number->as_f64()) record.files[member.key] = *seconds;
  }
  return record;
}

ImportRecord ImportRecord::load(const fs::path& path) {
  auto bytes = read_whole_file(path);
  return bytes ? parse(*bytes) : ImportRecord{};
}

std::string ImportRecord::encode() const {
  Object object;
  for (const auto& [path, seconds] : files) object.set(path, Json(seconds));
  return to_pretty(Json(std::move(object))) + "\n";
}

Result<void, std::error_code> ImportRecord::save(const fs::path& path) const {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  if (ec) return unexpected(ec);
  return write_atomically(encode(), path);
}

// Overwrites an earlier deadline, so a folder that keeps changing keeps waiting.
void Debouncer::push(const fs::path& folder, WatchClock::time_point deadline) { due[folder] = deadline; }

std::vector<fs::path> Debouncer::take_due(WatchClock::time_point now) {
  std::vector<fs::path> taken;
  for (auto it = due.begin(); it != due.end();) {
    if (it->second <= now) {
      taken.push_back(it->first);
      it = due.erase(it);
    } else {
      ++it;
    }
  }
  return taken;
}

bool is_script_file(const fs::path& path) {
  const std::string extension = path.extension().string();
  // A name ending in a bare dot has the extension "." and is refused here. The UTF-8 check comes
  // before lowering, because file names are raw bytes.
  if (extension.size() < 2 || !utf8::is_valid(extension)) return false;
  const std::string lowered = to_lower(std::string_view(extension).substr(1));
  return lowered == "txt" || lowered == "md" || lowered == "markdown";
}

// Follows links, so the time is the target's. Times before 1970 count as unreadable. A double near
// today's values steps by about a quarter of a microsecond, so closer changes compare equal.
std::optional<double> modified_seconds(const fs::path& path) {
  struct stat meta {};
  if (::stat(path.c_str(), &meta) != 0 || meta.st_mtim.tv_sec < 0) return std::nullopt;
  return static_cast<double>(meta.st_mtim.tv_sec) + static_cast<double>(meta.st_mtim.tv_nsec) / 1e9;
}

// Returns the new or changed files directly in the folder and notes their times in the record.
// This happens before the import is tried, so a file that fails to import is offered again once
// its time has moved on.
std::vector<fs::path> scan(const fs::path& folder, ImportRecord& record) {
  std::vector<fs::path> files;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return files;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path& path = it->path();
    std::error_code type_error;
    if (!it->is_regular_file(type_error) || type_error) continue;
    if (path.filename().string().starts_with('.') || !is_script_file(path)) continue;
    files.push_back(path);
  }
  // Sorting makes the order of import, and with it the indexes of new scripts, independent of the
  // order the file system lists.
  std::sort(files.begin(), files.end());
  std::erase_if(files, [&](const fs::path& file) {
    const std::optional<double> modified = modified_seconds(file);
    if (!modified) return true;
    // With 100.0 recorded, a file at 100.0 or 90.0 is dropped, while one at 100.5 is kept and
    // recorded. An unknown file is added and kept.
    auto [entry, added] = record.files.try_emplace(project_folder::path_string(file), *modified);
    if (!added && entry->second >= *modified) return true;
    entry->second = *modified;
    return false;
  });
  return files;
}

// Stores the file's text as the script named after the file. A script of that name outside any
// folder gets its chapters replaced and keeps its id and index; otherwise a new one is added at
// the end.
Result<Script, std::string> import_file(const fs::path& vault, const fs::path& file, const DateClock& clock) {
  auto bytes = read_file_within(file, kLargestImport, LinkAtName::follow);
  if (!bytes) {
    if (bytes.error() == std::errc::file_too_large) {
      return unexpected(fmt::format("the file is larger than {}.", size_cap_text(kLargestImport)));
    }
    return unexpected(error_text(bytes.error()));
  }
  if (!utf8::is_valid(*bytes)) return unexpected(std::string("the file is not valid UTF-8 text"));
  const std::string name = file.has_filename() ? utf8::lossy(file.stem().string()) : std::string("Untitled Script");
  std::vector<std::string> chapters =
      format::parse(*bytes, {format::ChapterBreak::heading, format::ChapterBreak::rule});

  const format::LocalScriptStorage storage{vault, clock};
  // A vault that cannot be listed counts as empty here, which leads to a new script with index 1.
  const std::vector<Script> scripts = storage.load_all().value_or(std::vector<Script>{});
  std::optional<Script> target;
  for (const Script& script : scripts) {
    if (script.friendly_name != name) continue;
    const std::optional<format::NativeScript> stored = storage.load_native(script.id);
    if (stored && !stored->folder) {
      target = script;
      break;
    }
  }
  if (!target) target = Script{.id = format::Uuid::new_v4(), .friendly_name = name, .index = index_after_last(scripts)};
  target->chapters = std::move(chapters);
  if (auto saved = storage.save(*target); !saved) return unexpected(error_text(saved.error()));

  // The import remembers where it came from; the storage keeps a source file but never sets one.
  const std::optional<format::NativeScript> stored = storage.load_native(target->id);
  format::NativeScript document = format::NativeScript::from(*target, project_folder::path_string(file), stored,
                                                             stored ? stored->camera_hub_guid : std::nullopt,
                                                             stored ? stored->modified_at : clock());
  if (auto written = write_atomically(document.encode(), storage.file_url(target->id)); !written) {
    return unexpected(error_text(written.error()));
  }
  return std::move(*target);
}

WatchFolders WatchFolders::create(const fs::path& support) {
  WatchFolders watch;
  watch.record_path = support / "imported-files.json";
  watch.record = ImportRecord::load(watch.record_path);
  return watch;
}

void WatchFolders::set_folders(std::vector<fs::path> list) {
  // The same list again changes nothing while a watcher is running; without one, the call goes on
  // and tries to make it again.
  if (list == folders && (list.empty() || watcher_)) return;
  folders = std::move(list);
  // The old watcher goes before the channel its callback sends into. Clearing last_scan makes the
  // next tick look through all the new folders at once.
  watcher_.reset();
  events_.reset();
  last_scan.reset();
  if (folders.empty()) return;

  auto [sender, receiver] = make_unbounded_channel<fs::path>();
  auto shared = std::make_shared<ChannelSender<fs::path>>(std::move(sender));
  // The callback works on its own copy of the list and shares just the sender, so it never touches
  // this object's members.
  auto made = FolderWatcher::create([shared, watched = folders](const fs::path& changed) {
    const auto folder =
        std::find_if(watched.begin(), watched.end(), [&](const fs::path& f) { return lies_in(changed, f); });
    if (folder != watched.end()) shared->send(*folder);
  });
  // Without a watcher events_ stays empty too, and tick relies on its regular look through the
  // folders.
  if (!made) {
    log::diagnostic(fmt::format("watch folders: no events ({}); looking every 3 s", made.error()));
    return;
  }
  for (const fs::path& folder : folders) {
    // One folder that cannot be watched does not stop the others, and the regular look still
    // covers it.
    if (auto watching = (*made)->watch(folder); !watching) {
      log::diagnostic(
          fmt::format("watch folders: can't watch {}: {}", project_folder::path_string(folder), watching.error()));
    }
  }
  watcher_ = std::move(*made);
  events_ = std::move(receiver);
}

std::vector<std::string> WatchFolders::tick(WatchClock::time_point now, const fs::path& vault) {
  if (folders.empty()) return {};
  if (events_) {
    for (const fs::path& folder : events_->drain()) debouncer.push(folder, now + kQuiet);
  }
  // Taken even when all folders are about to be scanned; otherwise those already due would be
  // scanned a second time at the next tick.
  std::vector<fs::path> due = debouncer.take_due(now);
  std::vector<fs::path> to_scan;
  if (!last_scan || now >= *last_scan + kLookThrough) {
    last_scan = now;
    to_scan = folders;
  } else {
    to_scan = std::move(due);
  }
  if (to_scan.empty()) return {};

  // The copy shows afterwards whether a scan changed the record, so an idle look writes nothing to
  // disk.
  const ImportRecord before = record;
  std::vector<std::string> imported;
  for (const fs::path& folder : to_scan) {
    for (const fs::path& file : scan(folder, record)) {
      auto script = import_file(vault, file, clock);
      if (script) {
        log::diagnostic(fmt::format("watch folders: imported {} as \"{}\"", project_folder::path_string(file),
                                    script->friendly_name));
        imported.push_back(script->friendly_name);
      } else {
        std::string sentence = fmt::format("Couldn't import {}: {}", project_folder::path_string(file), script.error());
        log::diagnostic(fmt::format("watch folders: {}", sentence));
        last_error = std::move(sentence);
      }
    }
  }
  if (record != before) {
    // If this fails, the record in memory still prevents repeats during this run; after a restart
    // the older file decides.
    if (auto saved = record.save(record_path); !saved) {
      log::diagnostic(fmt::format("watch folders: the record didn't save: {}", saved.error().message()));
    }
  }
  // Keeps the latest batch that imported something, so ticks without imports do not blank it for
  // describe.
  if (!imported.empty()) last_imported = imported;
  return imported;
}

std::string WatchFolders::describe() const {
  // The number after "imported" is the count of files in the record, not the size of the last
  // batch.
  return fmt::format("watch folders {} events {} imported {} last [{}] error {}", folders.size(),
                     watcher_ ? "true" : "false", record.files.size(), fmt::join(last_imported, "+"),
                     debug_optional(last_error));
}

}  // namespace corvelin::app::scripts
