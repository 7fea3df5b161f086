#pragma once
// Folders whose plain-text and Markdown files become vault scripts. A file is imported half a second
// after its folder goes quiet (file-system events) or at the look-through every 3 seconds, which is the
// only way in when no events can be had. A record file remembers each imported file with its
// modification time, so a file is imported again only once it changed.

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/scripts/folder_watcher.h"
#include "core/result.h"
#include "core/time/date.h"
#include "core/unbounded_channel.h"
#include "format/script/script.h"

namespace corvelin::app::scripts {

using WatchClock = std::chrono::steady_clock;

// The imported files by path text, each with its modification time in seconds since 1970.
struct ImportRecord {
  std::map<std::string, double> files;

  // Any bytes give a record: members that are not numbers are dropped, and anything that is no JSON
  // object is the empty record.
  static ImportRecord parse(std::string_view bytes);
  // A missing or unreadable file is the empty record.
  static ImportRecord load(const std::filesystem::path& path);
  std::string encode() const;
  // Written atomically, the folders above made first.
  Result<void, std::error_code> save(const std::filesystem::path& path) const;

  friend bool operator==(const ImportRecord&, const ImportRecord&) = default;
};

// When each watched folder is due for a look, moved on by every event of that folder.
struct Debouncer {
  std::map<std::filesystem::path, WatchClock::time_point> due;

  void push(const std::filesystem::path& folder, WatchClock::time_point deadline);
  // The folders due at `now`, in path order, taken out.
  std::vector<std::filesystem::path> take_due(WatchClock::time_point now);
};

// A name ending in ".txt", ".md" or ".markdown", in any case.
bool is_script_file(const std::filesystem::path& path);
// The modification time (links followed) in seconds since 1970; none when unreadable or earlier.
std::optional<double> modified_seconds(const std::filesystem::path& path);
// The folder's script files that are new or changed since the record saw them, in path order; the
// record takes their times first, so a file whose import fails waits until it changes again.
std::vector<std::filesystem::path> scan(const std::filesystem::path& folder, ImportRecord& record);
// The file as the vault script of its name (rewritten in place when one unfiled script has that name);
// the error's description on failure.
Result<format::Script, std::string> import_file(const std::filesystem::path& vault, const std::filesystem::path& file,
                                                const DateClock& clock);

class WatchFolders {
 public:
  std::vector<std::filesystem::path> folders;
  std::filesystem::path record_path;
  std::vector<std::string> last_imported;
  std::optional<std::string> last_error;
  std::optional<WatchClock::time_point> last_scan;
  ImportRecord record;
  Debouncer debouncer;
  DateClock clock = Date::clock();  // dates of the scripts written

  WatchFolders() = default;
  // Nothing watched yet; the record read from "imported-files.json" in the data folder `support`.
  static WatchFolders create(const std::filesystem::path& support);

  void set_folders(std::vector<std::filesystem::path> list);
  // The names of the scripts this call imported, in import order.
  std::vector<std::string> tick(WatchClock::time_point now, const std::filesystem::path& vault);
  bool watching() const { return watcher_ != nullptr; }
  std::string describe() const;

 private:
  std::optional<ChannelReceiver<std::filesystem::path>> events_;
  std::unique_ptr<FolderWatcher> watcher_;
};

}  // namespace corvelin::app::scripts
