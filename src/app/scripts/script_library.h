#pragma once
// The application's model of the person's teleprompter scripts: the vault's, which it writes, and the
// earlier product's texts, which it only reads, with the one script open in the script editor. Typed text
// stays in memory until the editor's timer writes it a second after the last keystroke; other programs'
// changes are noticed through a stamp of the two folders. Typed text is never dropped: when its file is
// deleted meanwhile the script is "lost" and every operation that would close it is refused.

#include <chrono>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/time/date.h"
#include "format/script/local_script_storage.h"
#include "format/script/script.h"
#include "format/values/uuid.h"

namespace corvelin::app::scripts {

// One ".json" entry of a folder as its own metadata describes it (links not followed).
struct StampEntry {
  std::string path;
  std::uint64_t size = 0;
  std::optional<std::int64_t> modified_ns;  // since 1970; absent when unreadable

  friend auto operator<=>(const StampEntry&, const StampEntry&) = default;
};

// Every ".json" entry of the vault and of the earlier product's folder, sorted.
struct FolderStamp {
  std::vector<StampEntry> entries;

  friend bool operator==(const FolderStamp&, const FolderStamp&) = default;
};

struct OpenScript {
  format::Uuid id;
  std::string text{};                        // as shown and typed
  std::optional<std::string> known_bytes{};  // the file as last read or written here
  std::optional<format::Uuid> draft_id{};    // equal to id while the draft has no file
  std::optional<std::string> notice{};       // about an outside change
  std::optional<std::chrono::steady_clock::time_point> last_typed{};
  bool from_camera_hub = false;  // read only: the first keystroke makes a vault copy
  bool dirty = false;            // text not written yet
  bool lost = false;             // the file went while dirty; text is the only copy

  friend bool operator==(const OpenScript&, const OpenScript&) = default;
};

// One more than the largest index of the list (kept at the largest there is), or 1 for an empty list.
std::int64_t index_after_last(const std::vector<format::Script>& scripts);

class ScriptLibrary {
 public:
  std::filesystem::path vault;
  std::filesystem::path camera_hub;
  DateClock clock = Date::clock();  // dates of the scripts written
  std::vector<format::Script> mine;
  std::vector<format::Script> hub;
  FolderStamp stamps;
  std::optional<OpenScript> open;
  std::optional<std::string> message;          // the latest failure or refusal, for the vault editor
  std::optional<std::filesystem::path> trash;  // deleted scripts go here instead of the Trash

  ScriptLibrary() = default;
  // Lists both folders; the trash folder comes from CORVELIN_TRASH.
  static ScriptLibrary create(std::filesystem::path vault, std::filesystem::path camera_hub,
                              DateClock clock = Date::clock());

  void reload();
  FolderStamp stamp_now() const;
  void after_own_write();
  // Whether the folders changed since the last stamp; the lists and the open script follow the change.
  bool poll();
  // Whether nothing is pending any more.
  bool flush();
  bool choose(std::string_view guid);
  bool begin_draft();
  // The GUID of a script this keystroke brought into being (a committed draft, a new linked copy).
  std::optional<format::Uuid> edit(std::string text, std::chrono::steady_clock::time_point now);
  bool commit_draft();
  // The vault copy of the earlier product's script `guid`.
  const format::Script* linked_copy(std::string_view guid) const;
  bool save_recovered_copy(std::string_view name);
  bool delete_script(std::string_view guid);
  bool rename(std::string_view guid, std::string_view name);
  // The name shown for the open script; for a draft, the name it will receive.
  std::optional<std::string> open_name() const;
  // The open script's entry in its list, when it is no draft and has text: what a new take records.
  std::optional<format::Script> chosen_script() const;
  // The entry of the open script in its own list, written text only.
  const format::Script* open_entry() const;

  static std::string fallback_name(const std::vector<format::Script>& scripts);

 private:
  format::LocalScriptStorage storage() const;
  std::optional<std::string> read_file(const format::Uuid& id) const;
  // The script as stored now, in place of the entry with its GUID or appended; the list stays when it
  // does not read back.
  void take_back(const format::Uuid& id);
};

}  // namespace corvelin::app::scripts
