/*
 * Lists, reads, creates and updates scripts for an agent, each call checking the caller's
 * permissions first. A write becomes a Request and is offered to resume, which answers a repeat
 * from the journal; a new one becomes a Record that commit journals and apply puts into the vault.
 * apply saves the entry both before and after it replaces the file, so the entry's two flags,
 * compared with the file's bytes, tell a later repeat how far the write came. The revision an
 * update must name is the hash of those same bytes.
 */
#include "app/agent_access_model/service.h"

#include <algorithm>
#include <limits>

#include "app/agent_access_model/private_files.h"
#include "core/files/atomic_write.h"
#include "core/hash/sha256.h"
#include "core/json/utf8.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::agent_access::service {

namespace fs = std::filesystem;

namespace {

// The line feeds on both sides are part of the match, so a --- on the first line splits nothing.
// The separator used for joining contains this one, and the trimming in chapters drops its two
// extra line feeds.
constexpr std::string_view kSplitSeparator = "\n---\n";
constexpr std::string_view kJoinSeparator = "\n\n---\n\n";

// The first failing test decides the answer: no live grant, then no read flag, then no write flag.
// A write needs the read flag too, so a grant with can_write alone gets ReadNotGranted even for a
// create.
Result<void, Failure> check_caller(const std::optional<Permissions>& permissions, bool writes) {
  if (!permissions) return unexpected(Failure::ConnectionDenied);
  if (!permissions->can_read) return unexpected(Failure::ReadNotGranted);
  if (writes && !permissions->can_write) return unexpected(Failure::WriteNotGranted);
  return {};
}

bool within(std::string_view text, std::size_t most) { return !text.empty() && text.size() <= most; }

bool blank(std::string_view text) { return trim_whitespace_and_newlines(text).empty(); }

bool valid_operation_id(std::string_view operation_id) {
  return !blank(operation_id) && operation_id.size() <= kMaxOperationIdBytes;
}

// The record of a file that must exist: a file that vanished since the ids were listed is ScriptNotFound.
Result<Record, Failure> record_of(const Vault& vault, const format::Uuid& id) {
  auto bytes = TRY(vault.bytes(id));
  if (!bytes) return unexpected(Failure::ScriptNotFound);
  return Record::from_bytes(*std::move(bytes), id);
}

// Whether the vault file stands as the entry found it before the write: the before text, or absent.
bool in_before_state(const Entry& entry, const std::optional<std::string>& file) {
  if (entry.before) return file && *file == *entry.before;
  return !file;
}

}  // namespace

Result<Record, Failure> Record::from_bytes(std::string bytes, const format::Uuid& id) {
  auto script = format::NativeScript::decode(bytes);
  // A script copied to another id's name decodes well but is refused here, since replace later
  // takes the file name from the id inside the script.
  if (!script || script->id != id) return unexpected(Failure::StorageUnavailable);
  return Record{std::move(bytes), *std::move(script)};
}

Record Record::from_native(format::NativeScript script) {
  std::string bytes = script.encode();
  return Record{std::move(bytes), std::move(script)};
}

std::string Record::revision() const { return sha256_hex(bytes); }

Snapshot Record::snapshot() const {
  return Snapshot{script.id, script.friendly_name, markdown_of(script.chapters), revision()};
}

fs::path Vault::file(const format::Uuid& id) const { return folder / (id.text() + ".json"); }

Result<std::vector<format::Uuid>, Failure> Vault::ids() const {
  std::vector<format::Uuid> found;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) {
    // A missing folder is an empty vault, as replace makes the folder with the first script. Other
    // errors must not look like an empty list, or create would start again at index 0.
    if (error == std::errc::no_such_file_or_directory) return found;
    return unexpected(Failure::StorageUnavailable);
  }
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return unexpected(Failure::StorageUnavailable);
    const fs::path& path = it->path();
    if (path.extension() != ".json") continue;
    const std::string stem = utf8::lossy(path.stem().native());
    // Files are found again by the id's own text, and names are case-sensitive here: only a name the
    // library itself would give counts, so a stray spelling can never break a whole listing.
    if (auto id = format::Uuid::parse(stem); id && id->text() == stem) found.push_back(*std::move(id));
  }
  // The folder gives its entries in no fixed order, while list cuts pages by comparing ids with
  // the cursor, so the order must be the same on each call.
  std::ranges::sort(found);
  return found;
}

Result<std::optional<std::string>, Failure> Vault::bytes(const format::Uuid& id) const {
  return files::read_plain_if_present(file(id), kVaultFileLimit);
}

Result<Record, Failure> Vault::record(const format::Uuid& id) const { return record_of(*this, id); }

Result<void, Failure> Vault::replace(const Record& record) const {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return unexpected(Failure::StorageUnavailable);
  if (!write_atomically(record.bytes, file(record.script.id))) return unexpected(Failure::StorageUnavailable);
  return {};
}

std::vector<std::string> chapters(std::string_view markdown) {
  std::size_t at = markdown.find(kSplitSeparator);
  if (at == std::string_view::npos) return {std::string(markdown)};
  std::vector<std::string> out;
  std::size_t start = 0;
  for (; at != std::string_view::npos; at = markdown.find(kSplitSeparator, start)) {
    out.emplace_back(trim_whitespace_and_newlines(markdown.substr(start, at - start)));
    // The search goes on behind the separator's last line feed, which cannot open the next one: in
    // "a\n---\n---\nb" the match is at 1, start becomes 6, and the rest "---\nb" stays one
    // chapter.
    start = at + kSplitSeparator.size();
  }
  out.emplace_back(trim_whitespace_and_newlines(markdown.substr(start)));
  return out;
}

std::string markdown_of(const std::vector<std::string>& chapters) {
  std::string out;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    if (i > 0) out += kJoinSeparator;
    out += chapters[i];
  }
  return out;
}

Result<void, Failure> protect(const Busy& busy, const format::Uuid& id) {
  if (busy.writer == id) return unexpected(Failure::WriterOpenConflict);
  if (busy.prompter == id) return unexpected(Failure::PrompterLiveConflict);
  return {};
}

Mutation result(const Entry& entry, bool replayed) {
  // The snapshot is the one stored with the entry, so a repeat gets the first answer even when the
  // script has been changed since.
  return Mutation{entry.result, entry.request.operation_id, replayed, entry.before.has_value()};
}

Service::Service(fs::path vault, fs::path history, DateClock clock, format::UuidMaker new_id)
    : vault_{std::move(vault)}, journal_{std::move(history)}, clock_(std::move(clock)), new_id_(std::move(new_id)) {}

Result<Page, Failure> Service::list(std::optional<Permissions> permissions, const Busy& busy,
                                    const std::optional<format::Uuid>& after, std::int64_t limit) const {
  TRY(check_caller(permissions, false));
  if (limit < 1 || limit > 100) return unexpected(Failure::InvalidArguments);
  std::vector<format::Uuid> ids = TRY(vault_.ids());
  // Compares order instead of looking the cursor up, so paging goes on when the script it names
  // has been deleted meanwhile.
  if (after) std::erase_if(ids, [&](const format::Uuid& id) { return id <= *after; });
  Page page;
  const auto wanted = static_cast<std::size_t>(limit);
  for (std::size_t i = 0; i < ids.size() && i < wanted; ++i) {
    const Record record = TRY(record_of(vault_, ids[i]));
    const bool in_writer = busy.writer == ids[i];
    page.scripts.push_back(Summary{
        .id = ids[i],
        .title = record.script.friendly_name,
        .revision = record.revision(),
        .writer_open = in_writer,
        .writer_dirty = in_writer && busy.writer_dirty,
        .prompter_loaded = busy.prompter == ids[i],
    });
  }
  // The cursor is the last id sent, as the next call drops ids up to and including it. More ids
  // than wanted, with a limit of at least 1, means the page has a last element.
  if (ids.size() > wanted) page.next_cursor = page.scripts.back().id;
  return page;
}

Result<Snapshot, Failure> Service::read(std::optional<Permissions> permissions, const format::Uuid& id) const {
  TRY(check_caller(permissions, false));
  const Record record = TRY(vault_.record(id));
  return record.snapshot();
}

Result<Mutation, Failure> Service::create(const format::Uuid& grant, std::optional<Permissions> permissions,
                                          const Busy& busy, std::string_view operation_id, std::string_view title,
                                          std::string_view markdown) const {
  TRY(check_caller(permissions, true));
  if (!valid_operation_id(operation_id) || !within(markdown, kMaxMarkdownBytes) || blank(title) ||
      title.size() > kMaxTitleBytes)
    return unexpected(Failure::InvalidArguments);
  const Request request{
      .kind = "create",
      .connection = grant,
      .operation_id = std::string(operation_id),
      .title = std::string(title),
      .script_id = std::nullopt,
      .expected_revision = std::nullopt,
      .markdown = std::string(markdown),
  };
  // Must come before the scan and the new ids: a repeat then keeps the id of its first call and is
  // answered even when some other script cannot be read.
  if (auto replayed = TRY(resume(request, busy))) return *std::move(replayed);

  // The next index is one above the largest anywhere in the vault, so every script is read.
  std::int64_t largest = -1;
  const std::vector<format::Uuid> ids = TRY(vault_.ids());
  // From -1 an empty vault gives index 0, and a largest index of 41 gives 42. One script that
  // cannot be read stops the create, as its index would be unknown.
  for (const format::Uuid& id : ids) {
    const Record record = TRY(record_of(vault_, id));
    largest = std::max(largest, record.script.index);
  }
  if (largest == std::numeric_limits<std::int64_t>::max()) return unexpected(Failure::StorageUnavailable);

  const Date now = clock_();
  format::NativeScript script{
      .id = new_id_(),
      .friendly_name = std::string(trim_whitespace_and_newlines(title)),
      .chapters = chapters(markdown),
      .index = largest + 1,
      .created_at = now,
      .modified_at = now,
      .source_file = std::nullopt,
      .tags = {},
      .notes = {},
      .storage_revision = new_id_(),
      .folder = std::nullopt,
      .camera_hub_guid = std::nullopt,
  };
  return commit(request, std::nullopt, Record::from_native(std::move(script)), busy);
}

Result<Mutation, Failure> Service::update(const format::Uuid& grant, std::optional<Permissions> permissions,
                                          const Busy& busy, std::string_view operation_id, const format::Uuid& id,
                                          std::string_view expected_revision, std::string_view markdown) const {
  TRY(check_caller(permissions, true));
  if (!valid_operation_id(operation_id) || !within(markdown, kMaxMarkdownBytes) ||
      !within(expected_revision, kMaxRevisionBytes))
    return unexpected(Failure::InvalidArguments);
  const Request request{
      .kind = "update",
      .connection = grant,
      .operation_id = std::string(operation_id),
      .title = std::nullopt,
      .script_id = id,
      .expected_revision = std::string(expected_revision),
      .markdown = std::string(markdown),
  };
  // Must come before the revision check: after a finished write the file has a new revision, and a
  // repeat with the old one would get RevisionConflict instead of its answer.
  if (auto replayed = TRY(resume(request, busy))) return *std::move(replayed);

  Record previous = TRY(vault_.record(id));
  // The revision is of the same bytes that become the entry's before text, so a save by the
  // library after this point is found by apply's comparison.
  if (previous.revision() != expected_revision) return unexpected(Failure::RevisionConflict);
  // apply checks this again, but a refusal here comes before the entry is journalled and leaves
  // the operation id unused.
  TRY(protect(busy, id));
  format::NativeScript script = previous.script;
  script.chapters = chapters(markdown);
  script.modified_at = clock_();
  script.storage_revision = new_id_();
  return commit(request, std::move(previous), Record::from_native(std::move(script)), busy);
}

Result<std::optional<Mutation>, Failure> Service::resume(const Request& request, const Busy& busy) const {
  std::optional<Entry> found = TRY(journal_.load(request.connection, request.operation_id));
  if (!found) return std::optional<Mutation>();
  Entry& entry = *found;
  // The lookup goes by grant and operation id alone, so the same id with other arguments must be
  // refused, not answered with another write's result.
  if (entry.request != request) return unexpected(Failure::OperationIdReused);
  if (!entry.completed) {
    const std::optional<std::string> file = TRY(vault_.bytes(entry.script_id));
    if (file && *file == entry.after) {
      // The write happened and only its confirmation was lost.
      entry.completed = true;
      TRY(journal_.save(entry));
    } else {
      // Begun and not confirmed: the vault may hold anything, so only a person can tell.
      if (!in_before_state(entry, file) || entry.application_started) return unexpected(Failure::OperationInDoubt);
      // apply asks protect first, so the repeat may get a busy conflict; the entry is then
      // unchanged and a later repeat can still finish it.
      TRY(apply(entry, busy));
    }
  }
  return std::optional<Mutation>(result(entry, true));
}

Result<Mutation, Failure> Service::commit(const Request& request, const std::optional<Record>& previous,
                                          const Record& next, const Busy& busy) const {
  Entry entry{
      .request = request,
      .before = previous ? std::optional<std::string>(utf8::lossy(previous->bytes)) : std::nullopt,
      .after = utf8::lossy(next.bytes),
      .script_id = next.script.id,
      .result = next.snapshot(),
      .created_at = clock_(),
      .completed = false,
      .application_started = false,
  };
  if (!files::directory(journal_.history)) return unexpected(Failure::HistoryUnavailable);
  if (TRY(journal_.load(request.connection, request.operation_id))) return unexpected(Failure::OperationIdReused);
  if (journal_.count() >= history_limit) {
    // Make room from completed entries old enough that no agent still repeats them; never from unfinished ones.
    journal_.prune(Date{entry.created_at.seconds - retention_seconds}, history_limit);
    // Counted again because prune may find nothing old enough: for a write at day 1000 with the
    // standard 30 days, the cutoff is day 970.
    if (journal_.count() >= history_limit) return unexpected(Failure::HistoryFull);
  }
  // From here on an interruption leaves a trace: with both flags false and the vault untouched, a
  // repeat can carry the write out.
  TRY(journal_.save(entry));
  TRY(apply(entry, busy));
  return result(entry, false);
}

Result<void, Failure> Service::apply(Entry& entry, const Busy& busy) const {
  TRY(protect(busy, entry.script_id));
  const std::optional<std::string> file = TRY(vault_.bytes(entry.script_id));
  if (!in_before_state(entry, file)) return unexpected(Failure::OperationInDoubt);
  const Record next = TRY(Record::from_bytes(entry.after, entry.script_id));
  entry.application_started = true;
  // Once this is saved, resume no longer writes the file: it confirms the after text if it finds
  // it and answers OperationInDoubt otherwise.
  TRY(journal_.save(entry));
  TRY(vault_.replace(next));
  // When the save that follows fails, the caller gets the failure although the file is written; a
  // repeat finds the after text and completes the entry.
  entry.completed = true;
  return journal_.save(entry);
}

}  // namespace corvelin::app::agent_access::service
