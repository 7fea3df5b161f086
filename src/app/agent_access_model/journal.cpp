/*
 * Turns journal entries into JSON and back, and keeps each in a private file named by a hash of
 * its grant and operation ids. Saving runs from the entry to compact text to a private write;
 * loading runs back through the file checks, the parser and the decoder, then compares the ids
 * inside with those asked for. Nothing is cached: the folder is the only state, and counting and
 * pruning list it afresh.
 */
#include "app/agent_access_model/journal.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/agent_access_model/private_files.h"
#include "core/hash/sha256.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::app::agent_access::service {

namespace fs = std::filesystem;

namespace {

// Decoding demands exactly this number, so raising it makes entries already on disk unreadable to
// load and keeps prune from removing them.
constexpr std::int64_t kFormatVersion = 1;

// Asked only while decoding. An entry saved with another kind would not load again, so a new kind
// must be added here first.
bool known_kind(std::string_view kind) { return kind == "create" || kind == "update" || kind == "restore"; }

Json request_json(const Request& r) {
  return Json::from(ObjOut()
                        .put("kind", r.kind)
                        .put("connection", r.connection)
                        .put("operationID", r.operation_id)
                        .put_opt("title", r.title)
                        .put_opt("scriptID", r.script_id)
                        .put_opt("expectedRevision", r.expected_revision)
                        .put_opt("markdown", r.markdown));
}

Result<Request, DecodeError> request_from_json(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  auto kind = TRY(o.req<std::string>("kind"));
  auto connection = TRY(o.req<format::Uuid>("connection"));
  auto operation_id = TRY(o.req<std::string>("operationID"));
  auto title = TRY(o.opt<std::string>("title"));
  auto script_id = TRY(o.opt<format::Uuid>("scriptID"));
  auto expected_revision = TRY(o.opt<std::string>("expectedRevision"));
  auto markdown = TRY(o.opt<std::string>("markdown"));
  if (!known_kind(kind)) return unexpected(DecodeError::create("unknown kind").at("kind"));
  // Filled by position, so the order must follow the struct. Several neighbours share a type, and
  // swapping them would still compile.
  return Request{std::move(kind),      std::move(connection),        std::move(operation_id), std::move(title),
                 std::move(script_id), std::move(expected_revision), std::move(markdown)};
}

Json snapshot_json(const Snapshot& s) {
  return Json::from(
      ObjOut().put("id", s.id).put("title", s.title).put("markdown", s.markdown).put("revision", s.revision));
}

Result<Snapshot, DecodeError> snapshot_from_json(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  auto id = TRY(o.req<format::Uuid>("id"));
  auto title = TRY(o.req<std::string>("title"));
  auto markdown = TRY(o.req<std::string>("markdown"));
  auto revision = TRY(o.req<std::string>("revision"));
  return Snapshot{std::move(id), std::move(title), std::move(markdown), std::move(revision)};
}

// Parse and decode errors both become one failure, and their details are dropped.
Result<Entry, Failure> entry_of_bytes(std::string_view bytes) {
  auto parsed = parse_bytes(bytes);
  if (!parsed) return unexpected(Failure::HistoryUnavailable);
  auto entry = Entry::from_json(*parsed);
  if (!entry) return unexpected(Failure::HistoryUnavailable);
  return *std::move(entry);
}

}  // namespace

Json Entry::to_json() const {
  return Json::from(ObjOut()
                        .put_json("formatVersion", Json(kFormatVersion))
                        .put_json("request", request_json(request))
                        .put_opt("before", before)
                        .put("after", after)
                        .put("scriptID", script_id)
                        .put_json("result", snapshot_json(result))
                        .put("completed", completed)
                        .put("applicationStarted", application_started)
                        .put("createdAt", created_at));
}

Result<Entry, DecodeError> Entry::from_json(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  // Checked before the other fields, so an entry of another format is reported as such and not as
  // a missing key.
  if (TRY(o.req<std::int64_t>("formatVersion")) != kFormatVersion)
    return unexpected(DecodeError::create("unknown format version").at("formatVersion"));
  const Json* request = o.raw("request");
  const Json* result = o.raw("result");
  if (!request) return unexpected(DecodeError::create("no value for key \"request\""));
  if (!result) return unexpected(DecodeError::create("no value for key \"result\""));
  // The helper knows only its own keys; adding the outer one makes the error point to the full
  // place, such as "kind" inside "request".
  auto read_request = TRY(request_from_json(*request).transform_error([](DecodeError e) { return e.at("request"); }));
  auto before = TRY(o.opt<std::string>("before"));
  auto after = TRY(o.req<std::string>("after"));
  auto script_id = TRY(o.req<format::Uuid>("scriptID"));
  auto read_result = TRY(snapshot_from_json(*result).transform_error([](DecodeError e) { return e.at("result"); }));
  // An entry without a date gets the default Date, and prune compares and sorts it by that.
  const Date created_at = TRY(o.opt<Date>("createdAt")).value_or(Date{});
  // No default here: a file without this key does not decode, so prune leaves it alone.
  const bool completed = TRY(o.req<bool>("completed"));
  const bool application_started = TRY(o.opt<bool>("applicationStarted")).value_or(false);
  return Entry{std::move(read_request), std::move(before), std::move(after), std::move(script_id),
               std::move(read_result),  created_at,        completed,        application_started};
}

std::optional<Entry> decode_entry(std::string_view bytes) {
  auto entry = entry_of_bytes(bytes);
  if (!entry) return std::nullopt;
  return *std::move(entry);
}

fs::path Journal::path(const format::Uuid& grant, std::string_view operation_id) const {
  std::string key = grant.text();
  // Added as a single char, because a "\0" literal would end at once and add nothing. Changing how
  // the key is built would leave saved entries under names load no longer looks for.
  key += '\0';
  key += operation_id;
  return history / (sha256_hex(key) + ".json");
}

Result<std::optional<Entry>, Failure> Journal::load(const format::Uuid& grant, std::string_view operation_id) const {
  auto bytes = files::read_if_present(path(grant, operation_id), files::kJournalEntryLimit);
  // The outer check is for a file that could not be read, the next for one that is not there. Only
  // the second may count as no entry, or a damaged record would look like a request never seen.
  if (!bytes) return unexpected(Failure::HistoryUnavailable);
  if (!*bytes) return std::optional<Entry>();
  Entry entry = TRY(entry_of_bytes(**bytes));
  // The name is only a hash, so a file copied or renamed onto it would otherwise answer for the
  // wrong request.
  if (entry.request.connection != grant || entry.request.operation_id != operation_id)
    return unexpected(Failure::HistoryUnavailable);
  return std::optional<Entry>(std::move(entry));
}

Result<void, Failure> Journal::save(const Entry& entry) const {
  // The name comes from the entry's own ids, so a later save of the same operation replaces the
  // earlier state. If the file already there cannot be read, it stays and the save fails.
  const fs::path target = path(entry.request.connection, entry.request.operation_id);
  if (!files::write(to_compact(entry.to_json()), target, files::kJournalEntryLimit))
    return unexpected(Failure::HistoryUnavailable);
  return {};
}

namespace {

// The ".json" entries of the folder; empty when it cannot be listed.
std::vector<fs::path> entry_files(const fs::path& history) {
  std::vector<fs::path> found;
  std::error_code error;
  fs::directory_iterator it(history, error);
  if (error) return found;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    // Judged by name alone, so damaged and unfinished entries are listed and counted too.
    if (it->path().extension() == ".json") found.push_back(it->path());
  }
  return found;
}

}  // namespace

std::size_t Journal::count() const { return entry_files(history).size(); }

void Journal::prune(Date cutoff, std::size_t limit) const {
  std::vector<fs::path> entries = entry_files(history);
  // Below the limit no file is opened at all.
  if (entries.size() < limit) return;
  // Holds just what sorting and removal need, so the entries' texts are not all kept in memory.
  struct Old {
    Date created_at;
    fs::path file;
  };
  std::vector<Old> removable;
  for (fs::path& file : entries) {
    auto bytes = files::read(file, files::kJournalEntryLimit);
    if (!bytes) continue;
    auto entry = entry_of_bytes(*bytes);
    if (entry && entry->completed && entry->created_at < cutoff)
      removable.push_back({entry->created_at, std::move(file)});
  }
  // Entries of equal date stay in the order the folder listed them.
  std::ranges::stable_sort(removable, {}, &Old::created_at);
  // Counts every listed file, including those that may not be removed. With 103 files and a limit
  // of 100, four removals reach 99 and stop; if only two qualify, 101 stay.
  std::size_t remaining = entries.size();
  for (const Old& old : removable) {
    if (remaining < limit) break;
    std::error_code error;
    // A file that could not be removed still counts, so the loop goes on to the next oldest.
    if (fs::remove(old.file, error)) --remaining;
  }
}

}  // namespace corvelin::app::agent_access::service
