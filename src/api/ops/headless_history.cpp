/*
 * Stores undo steps, redo steps and remembered batch results as one JSON file, and converts each
 * of its parts to and from JSON. Every change loads the state, alters it in memory and saves it
 * whole; no state is held between calls beyond the path and file mode. Steps count only while the
 * stored revision equals the one the caller names, so callers must pass the project's revision
 * before and after each change. Remembered results are looked up by key, whatever the revision.
 */
#include "api/ops/headless_history.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include <fmt/format.h>

#include "api/codecs/service_json.h"
#include "core/files/atomic_write.h"
#include "core/files/linked_state_folder.h"
#include "core/files/package_modes.h"
#include "core/files/read_whole_file.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/project_store/project_file.h"

namespace corvelin {

Result<HeadlessHistoryEntry, DecodeError> JsonCodec<HeadlessHistoryEntry>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  const Json* project = o.raw("project");
  // A missing key and an explicit null give the same error, placed at "project" so that the
  // message points to the field.
  if (!project || project->is_null())
    return unexpected(DecodeError::create("no value for key \"project\"").at("project"));
  HeadlessHistoryEntry entry;
  auto read = service_json::read_project(*project);
  if (!read) return unexpected(std::move(read.error()).at("project"));
  entry.project = std::move(*read);
  entry.label = TRY(o.req<std::string>("label"));
  entry.author = TRY(o.req<std::string>("author"));
  entry.date = TRY(service_json::iso_date(o, "date"));
  entry.place = TRY(o.opt<EditPlace>("place"));
  return entry;
}

Json JsonCodec<HeadlessHistoryEntry>::write(const HeadlessHistoryEntry& entry) {
  return Json::from(ObjOut()
                        .put_json("project", service_json::project(entry.project))
                        .put("label", entry.label)
                        .put("author", entry.author)
                        .put_json("date", entry.date.to_iso_json())
                        .put_opt("place", entry.place));
}

Result<HeadlessHistory::Idempotent, DecodeError> JsonCodec<HeadlessHistory::Idempotent>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  HeadlessHistory::Idempotent idempotent;
  idempotent.key = TRY(o.req<std::string>("key"));
  idempotent.result = TRY(o.req<ApplyResult>("result"));
  return idempotent;
}

Json JsonCodec<HeadlessHistory::Idempotent>::write(const HeadlessHistory::Idempotent& idempotent) {
  return Json::from(ObjOut().put("key", idempotent.key).put("result", idempotent.result));
}

Result<HeadlessHistory::State, DecodeError> JsonCodec<HeadlessHistory::State>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  HeadlessHistory::State state;
  state.revision = TRY(o.req<std::int64_t>("revision"));
  state.undo = TRY(o.req<std::vector<HeadlessHistoryEntry>>("undo"));
  state.redo = TRY(o.req<std::vector<HeadlessHistoryEntry>>("redo"));
  state.idempotent = TRY(o.req<std::vector<HeadlessHistory::Idempotent>>("idempotent"));
  return state;
}

Json JsonCodec<HeadlessHistory::State>::write(const HeadlessHistory::State& state) {
  return Json::from(ObjOut()
                        .put("idempotent", state.idempotent)
                        .put("redo", state.redo)
                        .put("revision", state.revision)
                        .put("undo", state.undo));
}

namespace {

// Only the copy in memory is migrated; the file keeps the older form until the next save. One
// entry that can't be migrated doesn't cost the others.
void migrate_entries(std::vector<HeadlessHistoryEntry>& entries) {
  for (HeadlessHistoryEntry& entry : entries) {
    if (auto migrated = ProjectFile::migrate(entry.project, ProjectFile::newest_schema_version))
      entry.project = std::move(*migrated);
  }
}

// Label, author and place describe the edit and stay with the step as it moves between lists; the
// project to return to and the date are new.
HeadlessHistoryEntry entry_of(const Project& project, const HeadlessHistoryEntry& step) {
  return HeadlessHistoryEntry{project, step.label, step.author, Date::now(), step.place};
}

bool in_linked_folder(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path();
  // A bare file name has no parent folder to check and counts as not linked. A false result from
  // the check is what marks the folder as linked.
  return !folder.empty() && !refuse_linked_state_folder(folder);
}

}  // namespace

HeadlessHistory HeadlessHistory::for_project(const std::filesystem::path& project_file) {
  return HeadlessHistory(ProjectFile::undo_history_url(project_file), ProjectFile::sidecar_mode(project_file, 0644));
}

std::optional<HeadlessHistory::State> HeadlessHistory::load() const {
  if (in_linked_folder(path_)) return std::nullopt;
  auto bytes = read_file_within(path_, max_file_bytes);
  // Only the size refusal is reported, because the next edit will then replace an existing record;
  // the other failures return none silently.
  if (!bytes && bytes.error() == std::errc::file_too_large) {
    fmt::print(stderr, "The engine edit record {} is larger than {}; it is not read, and the next edit replaces it.\n",
               path_.string(), size_cap_text(max_file_bytes));
  }
  if (!bytes) return std::nullopt;
  auto parsed = parse(*bytes);
  if (!parsed) return std::nullopt;
  auto state = JsonCodec<State>::read(*parsed);
  // One malformed entry voids the whole record, remembered keys included, since the lists are
  // decoded as a unit.
  if (!state) return std::nullopt;
  migrate_entries(state->undo);
  migrate_entries(state->redo);
  return std::move(*state);
}

void HeadlessHistory::save(const State& state) const {
  if (in_linked_folder(path_)) return;
  const std::string text = service_json::encode(state);
  std::error_code ignored;
  // The error is dropped because a missing folder makes the write below fail as well, and that
  // failure is ignored too.
  if (const auto folder = path_.parent_path(); !folder.empty()) make_package_folders(folder, ignored);
  (void)write_atomically(text, path_, mode_);
}

HeadlessHistory::State HeadlessHistory::current(std::int64_t revision) const {
  std::optional<State> loaded = load();
  // The test is for equality, so an older revision lapses the steps just as a newer one does. With
  // 22 stored and 23 asked for, the result has revision 23, empty lists and the stored keys; the
  // file is not touched.
  if (loaded && loaded->revision == revision) return std::move(*loaded);
  State state;
  state.revision = revision;
  if (loaded) state.idempotent = std::move(loaded->idempotent);
  return state;
}

void HeadlessHistory::record_edit(const std::string& label, const std::string& author, const Project& before,
                                  const Project* after, std::int64_t revision_before, std::int64_t revision_after,
                                  const Idempotent* remembered) const {
  State state = current(revision_before);
  std::optional<EditPlace> place;
  if (after) place = EditPlace::between(before, *after);
  state.undo.push_back(HeadlessHistoryEntry{before, label, author, Date::now(), std::move(place)});
  // The oldest steps are at the front: with 21 entries the range from begin to end minus 20 holds
  // one, the oldest.
  if (state.undo.size() > undo_limit)
    state.undo.erase(state.undo.begin(), state.undo.end() - static_cast<std::ptrdiff_t>(undo_limit));
  // Redo steps lead on from the project as it was before this edit, so they no longer apply once
  // it is made.
  state.redo.clear();
  state.revision = revision_after;
  // Kept before the single save, so the step and its key reach the file together or not at all.
  if (remembered) keep(state, remembered->key, remembered->result);
  save(state);
}

std::vector<HeadlessHistoryEntry> HeadlessHistory::undo_entries(std::int64_t revision) const {
  std::vector<HeadlessHistoryEntry> entries = current(revision).undo;
  std::reverse(entries.begin(), entries.end());
  return entries;
}

// Takes the newest step from one list and adds its counterpart to the other. Undoing at revision 6
// pops the step holding the old project, pushes one holding `project` onto redo and stores
// revision 7. No trimming is needed, since a move leaves the total number of steps unchanged.
void HeadlessHistory::moved(std::int64_t revision, const Project& project, std::int64_t new_revision,
                            bool undoing) const {
  State state = current(revision);
  std::vector<HeadlessHistoryEntry>& from = undoing ? state.undo : state.redo;
  std::vector<HeadlessHistoryEntry>& to = undoing ? state.redo : state.undo;
  // Returns before saving, so a lapsed or empty record keeps its stored revision and steps instead
  // of being overwritten with empty lists.
  if (from.empty()) return;
  HeadlessHistoryEntry step = std::move(from.back());
  from.pop_back();
  to.push_back(entry_of(project, step));
  state.revision = new_revision;
  save(state);
}

void HeadlessHistory::did_undo(std::int64_t revision, const Project& project, std::int64_t new_revision) const {
  moved(revision, project, new_revision, true);
}

void HeadlessHistory::did_redo(std::int64_t revision, const Project& project, std::int64_t new_revision) const {
  moved(revision, project, new_revision, false);
}

std::optional<ApplyResult> HeadlessHistory::result(const std::string& key) const {
  std::optional<State> state = load();
  if (!state) return std::nullopt;
  // Searched from the newest end; the revision plays no part, so a key is found even after the
  // steps have lapsed.
  for (auto it = state->idempotent.rbegin(); it != state->idempotent.rend(); ++it)
    if (it->key == key) return it->result;
  return std::nullopt;
}

void HeadlessHistory::remember(const std::string& key, const ApplyResult& result) const {
  // Uses load rather than current, because a result may carry another revision than the record,
  // and matching on it would throw away the stored steps.
  std::optional<State> loaded = load();
  State state;
  if (loaded) {
    state = std::move(*loaded);
  } else {
    // With no record to go by, the result's own revision is the one that the empty lists belong
    // to.
    state.revision = result.revision;
  }
  keep(state, key, result);
  save(state);
}

void HeadlessHistory::keep(State& state, const std::string& key, const ApplyResult& result) {
  // Erasing first keeps keys unique and moves a repeated key to the newest end, so the cap drops
  // it later. With 101 keys, the trim below removes one from the front.
  std::erase_if(state.idempotent, [&](const Idempotent& kept) { return kept.key == key; });
  state.idempotent.push_back(Idempotent{key, result});
  if (state.idempotent.size() > key_limit)
    state.idempotent.erase(state.idempotent.begin(), state.idempotent.end() - static_cast<std::ptrdiff_t>(key_limit));
}

}  // namespace corvelin
