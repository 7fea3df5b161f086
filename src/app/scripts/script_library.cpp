/*
 * Keeps two script lists in step with their folders, the person's own and the hub's, along with
 * the one open script and its unsaved text. Outside changes come in through `poll`, which compares
 * folder stamps and reloads; typed text goes out through `flush`, which the methods that switch,
 * delete or rename call first and whose failure stops them. `known_bytes` is the file content last
 * seen or written, so a difference from it means another program wrote the file. Successful writes
 * renew the stamps.
 */
#include "app/scripts/script_library.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "format/script/camera_hub_script_storage.h"
#include "format/script/chapter_parser.h"
#include "record/package/discard.h"

namespace corvelin::app::scripts {
namespace {

namespace fs = std::filesystem;
using format::Script;
using format::Uuid;

constexpr std::string_view kDeleted = "This script was deleted. Save your unsaved text as a new script or discard it.";
constexpr std::string_view kConflict =
    "This script was changed in another app while you were typing. Your text is kept here and will save over that "
    "change.";

// The entry with the GUID, const or not as the list is.
template <typename List>
auto find(List& list, std::string_view guid) -> decltype(&*list.begin()) {
  // Compares text exactly, so the GUID must be spelled as `Uuid::text()` spells it. The pointer
  // returned leads into the list and is no longer valid once the list is reloaded, grows or loses
  // entries.
  const auto it = std::find_if(list.begin(), list.end(), [&](const Script& s) { return s.id.text() == guid; });
  return it == list.end() ? nullptr : &*it;
}

// A stored link compares in canonical form when it reads as a UUID, else byte for byte.
std::string canonical_guid(std::string_view text) {
  const auto id = Uuid::parse(text);
  return id ? id->text() : std::string(text);
}

void add_stamp_entries(const fs::path& folder, std::vector<StampEntry>& entries) {
  for (const fs::path& path : format::json_files(folder)) {
    struct stat meta {};
    // A file that vanished between the listing and this call is left out. A symbolic link is
    // stamped itself, not its target.
    if (::lstat(path.c_str(), &meta) != 0) continue;
    // Seconds and nanoseconds are joined into one number: 2 s and 5 ns give 2,000,000,005.
    entries.push_back({project_folder::path_text(path), static_cast<std::uint64_t>(meta.st_size),
                       std::int64_t{meta.st_mtim.tv_sec} * 1'000'000'000 + meta.st_mtim.tv_nsec});
  }
}

}  // namespace

ScriptLibrary ScriptLibrary::create(fs::path vault, fs::path camera_hub, DateClock clock) {
  ScriptLibrary library;
  library.vault = std::move(vault);
  library.camera_hub = std::move(camera_hub);
  library.clock = std::move(clock);
  library.trash = record::replacement_trash();
  // Comes last because it reads both folders through the members set above.
  library.reload();
  return library;
}

format::LocalScriptStorage ScriptLibrary::storage() const { return {vault, clock}; }

std::optional<std::string> ScriptLibrary::read_file(const Uuid& id) const {
  auto bytes = read_whole_file(storage().file_url(id));
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

// One more than the largest index, whatever the list's order: 3, 7, 5 gives 8. An empty list
// starts at 1, and the largest possible value is returned as it is because adding one would
// overflow.
std::int64_t index_after_last(const std::vector<Script>& scripts) {
  if (scripts.empty()) return 1;
  const std::int64_t last = std::max_element(scripts.begin(), scripts.end(), [](const Script& a, const Script& b) {
                              return a.index < b.index;
                            })->index;
  return last == std::numeric_limits<std::int64_t>::max() ? last : last + 1;
}

// Reads a script back after a save so that the list holds what the storage now returns. If it
// can't be loaded, the list stays as it was.
void ScriptLibrary::take_back(const Uuid& id) {
  std::optional<Script> stored = storage().load(id);
  if (!stored) return;
  if (Script* entry = find(mine, id.text())) {
    *entry = std::move(*stored);
  } else {
    mine.push_back(std::move(*stored));
  }
}

void ScriptLibrary::reload() {
  if (auto loaded = storage().load_all()) {
    mine = std::move(*loaded);
  } else {
    // The previous list is kept when the folder can't be read; just the message changes.
    message = fmt::format("Couldn't read your scripts: {}", loaded.error().message());
  }
  hub = format::CameraHubScriptStorage{camera_hub}.load_all();
  stamps = stamp_now();
}

FolderStamp ScriptLibrary::stamp_now() const {
  FolderStamp stamp;
  add_stamp_entries(vault, stamp.entries);
  add_stamp_entries(camera_hub, stamp.entries);
  // Sorted so that two stamps compare equal whatever order the folders list their files in.
  std::sort(stamp.entries.begin(), stamp.entries.end());
  return stamp;
}

// Called after the library's own writes; otherwise the next `poll` would take them for changes
// from outside and reload.
void ScriptLibrary::after_own_write() { stamps = stamp_now(); }

// True means that the folders changed and the lists were reloaded, even if the open script is
// untouched.
bool ScriptLibrary::poll() {
  if (stamp_now() == stamps) return false;
  reload();
  // A draft has no file to compare yet, and a lost script's text must stay until it is dealt with.
  if (!open || open->draft_id || open->lost) return true;
  OpenScript& o = *open;
  if (o.from_camera_hub) {
    const Script* entry = find(hub, o.id.text());
    if (!entry) {
      // Nothing typed is lost by closing here, since `edit` turns a hub script into a local copy
      // before it accepts text.
      open.reset();
      return true;
    }
    std::string rendered = format::writer_text(entry->chapters);
    if (rendered != o.text) {
      o.text = std::move(rendered);
      o.notice = "Revazi Zav changed this script; showing its new version.";
    }
    return true;
  }
  std::optional<std::string> bytes = read_file(o.id);
  if (!bytes) {
    if (!o.dirty) {
      open.reset();
      return true;
    }
    // The unsaved text now exists nowhere else, so the script stays open and is marked lost
    // instead of being closed.
    o.lost = true;
    o.notice = std::string(kDeleted);
    return true;
  }
  if (o.known_bytes == bytes) return true;
  const std::optional<format::NativeScript> decoded = format::NativeScript::decode(*bytes);
  // Taken over even while there is unsaved text: the next `flush` then finds the bytes equal,
  // raises no second conflict and builds on the entry just reloaded. Moved after decoding, which
  // still needs them.
  o.known_bytes = std::move(bytes);
  if (o.dirty) {
    o.notice = std::string(kConflict);
  } else if (decoded) {
    std::string rendered = format::writer_text(decoded->chapters);
    // A change to other fields alone, such as the name, leaves the text equal and raises no
    // notice.
    if (rendered != o.text) {
      o.text = std::move(rendered);
      o.notice = "This script was changed in another app; showing the new version.";
    }
  }
  return true;
}

// True means that nothing unsaved stands in the way of leaving the open script; on false the
// caller must leave it open. A lost script gives false until `save_recovered_copy` clears the
// mark, and an untouched draft is let go without being written.
bool ScriptLibrary::flush() {
  if (!open) return true;
  OpenScript& o = *open;
  if (o.lost) return false;
  if (o.draft_id) return o.dirty ? commit_draft() : true;
  if (!o.dirty) return true;

  std::optional<Script> base;
  const std::optional<std::string> bytes = read_file(o.id);
  // A missing file counts as deleted just when its content was known before.
  if (!bytes && o.known_bytes) {
    o.lost = true;
    o.notice = std::string(kDeleted);
    return false;
  }
  if (bytes && o.known_bytes != bytes) {
    o.notice = std::string(kConflict);
    // A change `poll` hasn't handled yet: the file's current fields become the base, so the save
    // replaces its text but keeps, say, a new name. If it can't be decoded, the listed entry
    // serves instead.
    if (auto decoded = format::NativeScript::decode(*bytes)) base = decoded->to_script();
  }
  if (!base) {
    const Script* entry = find(mine, o.id.text());
    if (!entry) {
      message = "This script was removed. Your unsaved text is still here.";
      return false;
    }
    base = *entry;
  }
  // Only the text is the person's: a name or other field another program gave the file stays. The file
  // written is the open one, whatever GUID the other program put inside it.
  base->id = o.id;
  base->chapters = format::writer_chapters(o.text);
  auto written = storage().save(*base);
  if (!written) {
    message = fmt::format("Couldn't save \"{}\": {}. Your text is still here.", base->display_name(),
                          written.error().message());
    return false;
  }
  take_back(o.id);
  after_own_write();
  o.dirty = false;
  // Remembers exactly what was written, so the next comparison doesn't mistake this save for
  // another program's.
  o.known_bytes = std::move(*written);
  message.reset();
  return true;
}

bool ScriptLibrary::choose(std::string_view guid) {
  if (open && open->id.text() == guid && !open->draft_id) return true;
  // Comes before the lookup because saving can change the list that the found pointer leads into.
  if (!flush()) return false;
  const Script* entry = find(mine, guid);
  if (!entry) entry = find(hub, guid);
  if (!entry) {
    message = "This script is no longer available.";
    return false;
  }
  OpenScript chosen{.id = entry->id, .text = format::writer_text(entry->chapters)};
  chosen.from_camera_hub = entry->source == format::ScriptSource::cameraHub;
  // Hub scripts go without known bytes, as `poll` compares their rendered text instead.
  if (!chosen.from_camera_hub) chosen.known_bytes = read_file(entry->id);
  open = std::move(chosen);
  message.reset();
  return true;
}

bool ScriptLibrary::begin_draft() {
  // An empty draft is reused, so asking again doesn't replace it with another.
  if (open && open->draft_id && open->text.empty()) return true;
  if (!flush()) return false;
  const Uuid id = Uuid::new_v4();
  open = OpenScript{.id = id, .draft_id = id};
  message.reset();
  return true;
}

// Returns the id of a script this edit created, from a draft or as a copy of a hub script.
// Ordinary typing, refused edits and failed writes all give nothing.
std::optional<Uuid> ScriptLibrary::edit(std::string text, std::chrono::steady_clock::time_point now) {
  if (!open || open->lost || text == open->text) return std::nullopt;
  std::optional<Uuid> made;
  if (open->from_camera_hub) {
    // A hub script that already has a linked copy is not copied again, and the text is not taken.
    if (linked_copy(open->id.text())) return std::nullopt;
    const Script* source = find(hub, open->id.text());
    if (!source) return std::nullopt;
    Script copy = *source;
    copy.id = Uuid::new_v4();
    copy.index = index_after_last(mine);
    copy.folder.reset();
    copy.camera_hub_guid = source->id.text();
    copy.source = format::ScriptSource::local;
    auto written = storage().save_linked(copy, source->id.text());
    if (!written) {
      message = fmt::format("Couldn't copy \"{}\" from Revazi Zav, so it can't be edited: {}", source->display_name(),
                            written.error().message());
      return std::nullopt;
    }
    mine.push_back(storage().load(copy.id).value_or(copy));
    after_own_write();
    // From here the open script is the local copy, so the typed text below is saved to it and not
    // to the hub's script. A failed copy has returned earlier with the shown text unchanged.
    open->id = copy.id;
    open->from_camera_hub = false;
    open->known_bytes = read_file(copy.id);
    made = copy.id;
  }
  open->text = std::move(text);
  open->dirty = true;
  open->last_typed = now;
  if (open->draft_id) {
    // Copied first because `commit_draft` clears the optional when it succeeds.
    const Uuid draft = *open->draft_id;
    return commit_draft() ? std::optional<Uuid>(draft) : std::nullopt;
  }
  return made;
}

// Gives the draft its first file. On failure `draft_id` and `dirty` stay set, so the next edit or
// `flush` tries again.
bool ScriptLibrary::commit_draft() {
  if (!open || !open->draft_id) return true;
  const Script script{.id = *open->draft_id,
                      .friendly_name = fallback_name(mine),
                      .chapters = format::draft_chapters(open->text),
                      .index = index_after_last(mine)};
  auto written = storage().save(script);
  if (!written) {
    message = fmt::format("Couldn't create \"{}\": {}. Your text is still here; it will try again.",
                          script.display_name(), written.error().message());
    return false;
  }
  if (auto stored = storage().load(script.id)) mine.push_back(std::move(*stored));
  after_own_write();
  open->draft_id.reset();
  open->dirty = false;
  open->known_bytes = std::move(*written);
  message.reset();
  return true;
}

const Script* ScriptLibrary::linked_copy(std::string_view guid) const {
  // Both sides are brought to canonical form, so links that spell the same UUID differently still
  // match.
  const std::string wanted = canonical_guid(guid);
  for (const Script& script : mine) {
    if (script.camera_hub_guid && canonical_guid(*script.camera_hub_guid) == wanted) return &script;
  }
  return nullptr;
}

bool ScriptLibrary::save_recovered_copy(std::string_view name) {
  if (!open || !open->lost) return false;
  // Saved under a new id, leaving the deleted file's id unused; the name "Intro" becomes "Intro
  // (Recovered)".
  const Script script{.id = Uuid::new_v4(),
                      .friendly_name = fmt::format("{} (Recovered)", name),
                      .chapters = format::writer_chapters(open->text),
                      .index = index_after_last(mine)};
  auto written = storage().save(script);
  if (!written) {
    message = fmt::format("Couldn't save the recovered script: {}. Your text is still here; retry or discard it.",
                          written.error().message());
    return false;
  }
  if (auto stored = storage().load(script.id)) mine.push_back(std::move(*stored));
  after_own_write();
  open->id = script.id;
  open->dirty = false;
  open->lost = false;
  open->known_bytes = std::move(*written);
  open->notice.reset();
  return true;
}

bool ScriptLibrary::delete_script(std::string_view guid) {
  if (!find(mine, guid)) return false;
  if (!flush()) return false;
  // Looked up again because `flush` may have changed the list. The first lookup turns away unknown
  // and hub scripts before anything is saved.
  const Script* entry = find(mine, guid);
  if (!entry) return false;
  // Copied because the erase below moves or destroys the entry that the pointer leads to.
  const Uuid id = entry->id;
  if (auto moved = record::move_to_trash(storage().file_url(id), trash); !moved) {
    message = fmt::format("Couldn't move \"{}\" to the Trash: {}", entry->display_name(), moved.error().message);
    return false;
  }
  std::erase_if(mine, [&](const Script& s) { return s.id == id; });
  if (open && open->id == id) open.reset();
  after_own_write();
  return true;
}

bool ScriptLibrary::rename(std::string_view guid, std::string_view name) {
  const std::string_view trimmed = format::trim_whitespaces_and_newlines(name);
  if (trimmed.empty()) return false;
  // Pending text must reach the list first: the whole entry is written below, and an older one
  // would put its old chapters back into the file.
  if (!flush()) return false;
  Script* entry = find(mine, guid);
  if (!entry) return false;
  Script renamed = *entry;
  renamed.friendly_name = std::string(trimmed);
  auto written = storage().save(renamed);
  if (!written) {
    message = fmt::format("Couldn't rename the script: {}", written.error().message());
    return false;
  }
  take_back(renamed.id);
  // Without this the open script would later see the rename as a change from outside and report a
  // conflict.
  if (open && open->id == renamed.id) open->known_bytes = std::move(*written);
  after_own_write();
  return true;
}

const Script* ScriptLibrary::open_entry() const {
  if (!open || open->draft_id) return nullptr;
  return find(open->from_camera_hub ? hub : mine, open->id.text());
}

std::optional<std::string> ScriptLibrary::open_name() const {
  if (!open) return std::nullopt;
  // The name the draft would get if it were saved now, worked out just as `commit_draft` does.
  if (open->draft_id) return fallback_name(mine);
  const Script* entry = open_entry();
  return entry ? std::optional<std::string>(entry->display_name()) : std::nullopt;
}

// Returns a copy of the listed entry, so typed text is in it only after a successful save. A
// script whose chapters are all blank gives nothing, and so does one without chapters, since
// `all_of` is true for an empty list.
std::optional<Script> ScriptLibrary::chosen_script() const {
  const Script* entry = open_entry();
  if (!entry || std::all_of(entry->chapters.begin(), entry->chapters.end(),
                            [](const std::string& c) { return format::trim_whitespaces_and_newlines(c).empty(); })) {
    return std::nullopt;
  }
  return *entry;
}

std::string ScriptLibrary::fallback_name(const std::vector<Script>& scripts) {
  const auto taken = [&](std::string_view name) {
    return std::any_of(scripts.begin(), scripts.end(), [&](const Script& s) { return s.friendly_name == name; });
  };
  std::string name = "Untitled Script";
  // Takes the first free number from 2 up: with "Untitled Script" and "Untitled Script 3" taken,
  // the result is "Untitled Script 2".
  for (std::uint64_t n = 2; taken(name); ++n) name = fmt::format("Untitled Script {}", n);
  return name;
}

}  // namespace corvelin::app::scripts
