/*
 * Runs the service on a scratch vault and history folder, with a clock that stands at a set time
 * and ids handed out by number, so answers can be compared exactly. The fixture puts scripts into
 * the vault as files and reads them back without going through the service's own Vault. To reach
 * the states an interrupted write leaves behind, tests make a real write first, then edit the
 * journal entry or the vault file and repeat the call. The last ones fill or damage the history
 * itself.
 */
#include "app/agent_access_model/service.h"

#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/agent_access_model/private_files.h"
#include "app/agent_model/testing/scratch.h"
#include "core/hash/sha256.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::app::agent_access::service {
namespace {

namespace fs = std::filesystem;
using agent::testing::ScratchFolder;
using agent::testing::write_file;
using format::Uuid;

constexpr Permissions kReadWrite{true, true};
constexpr double kDay = 24 * 60 * 60;

// The number is padded to twelve digits, so ids sort in the order of their numbers, which the
// paging test relies on.
Uuid numbered(int n) { return Uuid::parse(fmt::format("00000000-0000-4000-8000-{:012}", n)).value(); }

class ScriptService : public ::testing::Test {
 protected:
  ScriptService()
      : service_(
            scratch_ / "vault", scratch_ / "Agent Connections" / "History", [this] { return now_; },
            [this] { return numbered(next_id_++); }) {}

  // A script of the library in the vault, as the library writes it.
  std::string put(const Uuid& id, std::int64_t index, std::string title = "Script",
                  std::vector<std::string> chapters = {"Text"}) {
    format::NativeScript script{.id = id,
                                .friendly_name = std::move(title),
                                .chapters = std::move(chapters),
                                .index = index,
                                .created_at = Date{0},
                                .modified_at = Date{0}};
    const std::string bytes = script.encode();
    // Mode 0644 lets others read the file, which is accepted for a vault file but makes a journal
    // entry unusable, as the last test shows.
    write_file(vault_file(id), bytes, 0644);
    return bytes;
  }
  fs::path vault_file(const Uuid& id) const { return scratch_ / "vault" / (id.text() + ".json"); }
  std::string vault_text(const Uuid& id) const {
    return files::read_plain_if_present(vault_file(id), kVaultFileLimit).value().value_or("<none>");
  }
  Result<Mutation, Failure> create(std::string_view operation, std::string_view title = "Draft",
                                   std::string_view markdown = "Hello", const Uuid& grant = numbered(900)) {
    return service_.create(grant, kReadWrite, busy_, operation, title, markdown);
  }
  Result<Mutation, Failure> update(std::string_view operation, const Uuid& id, std::string_view revision,
                                   std::string_view markdown = "New text", const Uuid& grant = numbered(900)) {
    return service_.update(grant, kReadWrite, busy_, operation, id, revision, markdown);
  }
  // Hashes the file on disk instead of asking the service, so a revision in an answer is checked
  // against what was really written.
  std::string revision_of(const Uuid& id) const { return sha256_hex(vault_text(id)); }

  // Stands before service_ because members are built in the order of their declaration and the
  // service's paths are made from it.
  ScratchFolder scratch_;
  Date now_{1000 * kDay};
  // A create draws two ids, the script's and its storage revision: the first create takes 100 and
  // 101, the second starts at 102.
  int next_id_ = 100;
  Busy busy_;
  Service service_;
};

TEST_F(ScriptService, ListsPageByPageInIdOrder) {
  EXPECT_TRUE(service_.list(kReadWrite, busy_, std::nullopt, 10)->scripts.empty());
  EXPECT_FALSE(service_.list(kReadWrite, busy_, std::nullopt, 10)->next_cursor);
  // Both the order of the puts and the indexes give Three, One, Two, so the expected pages come
  // about by sorting on the id.
  put(numbered(3), 0, "Three");
  put(numbered(1), 5, "One");
  put(numbered(2), 9, "Two");
  busy_ = Busy{numbered(2), true, numbered(3)};

  // With limit 1, the first page sends id 1 and its cursor is 1; then 2 and 3 are left, so 2 is
  // sent and the cursor is 2; then 3 alone is left, within the limit of 100, so there is no
  // cursor.
  const Page first = service_.list(kReadWrite, busy_, std::nullopt, 1).value();
  ASSERT_EQ(first.scripts.size(), 1u);
  EXPECT_EQ(first.scripts[0].id, numbered(1));
  EXPECT_EQ(first.scripts[0].title, "One");
  EXPECT_EQ(first.scripts[0].revision, revision_of(numbered(1)));
  EXPECT_EQ(first.next_cursor, numbered(1));
  const Page second = service_.list(kReadWrite, busy_, first.next_cursor, 1).value();
  ASSERT_EQ(second.scripts.size(), 1u);
  EXPECT_EQ(second.scripts[0].id, numbered(2));
  EXPECT_TRUE(second.scripts[0].writer_open && second.scripts[0].writer_dirty && !second.scripts[0].prompter_loaded);
  const Page rest = service_.list(kReadWrite, busy_, second.next_cursor, 100).value();
  ASSERT_EQ(rest.scripts.size(), 1u);
  EXPECT_TRUE(rest.scripts[0].prompter_loaded && !rest.scripts[0].writer_open);
  EXPECT_FALSE(rest.next_cursor);
  const Page past_end = service_.list(kReadWrite, busy_, numbered(3), 1).value();
  EXPECT_TRUE(past_end.scripts.empty());
  EXPECT_FALSE(past_end.next_cursor);

  EXPECT_EQ(service_.list(kReadWrite, busy_, std::nullopt, 0).error(), Failure::InvalidArguments);
  EXPECT_EQ(service_.list(kReadWrite, busy_, std::nullopt, 101).error(), Failure::InvalidArguments);
  EXPECT_EQ(service_.list(std::nullopt, busy_, std::nullopt, 1).error(), Failure::ConnectionDenied);
  EXPECT_EQ(service_.list(Permissions{false, false}, busy_, std::nullopt, 1).error(), Failure::ReadNotGranted);
  EXPECT_EQ(service_.read(Permissions{false, false}, numbered(1)).error(), Failure::ReadNotGranted);
}

TEST_F(ScriptService, StrayFilesAreIgnoredAndUntrustworthyOnesRefused) {
  const Uuid good = numbered(1);
  put(good, 0);
  // These three stay without effect for different reasons: a wrong extension, a stem that is no
  // id, and an id whose last extension is not .json.
  write_file(scratch_ / "vault" / "notes.txt", "x");
  write_file(scratch_ / "vault" / "settings.json", "{}");
  write_file(scratch_ / "vault" / (numbered(2).text() + ".json.unreadable"), "x");
  EXPECT_EQ(service_.vault().ids().value(), std::vector<Uuid>{good});
  EXPECT_EQ(service_.read(kReadWrite, numbered(7)).error(), Failure::ScriptNotFound);

  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
  };
  // Each case puts a file under a proper name that fails for one reason. The copy and the link
  // both lead to a well-formed script, so the id inside and the link itself are what is refused.
  const std::vector<Case> cases = {
      {"names another id", [&](const fs::path& p) { fs::copy_file(vault_file(good), p); }},
      {"2 MiB and a byte", [](const fs::path& p) { write_file(p, std::string(kVaultFileLimit + 1, ' ')); }},
      {"does not decode", [](const fs::path& p) { write_file(p, "{\"id\":1}"); }},
      {"a link", [&](const fs::path& p) { fs::create_symlink(vault_file(good), p); }},
  };
  for (const Case& c : cases) {
    const Uuid bad = numbered(50);
    // In the first round nothing is there to remove, which is no error; later this clears the file
    // of the case before, so copy_file and create_symlink find the name free.
    fs::remove(vault_file(bad));
    c.make(vault_file(bad));
    EXPECT_EQ(service_.read(kReadWrite, bad).error(), Failure::StorageUnavailable) << c.what;
    // Unlike the stray names above, a file with a proper name counts as a script, so the listing
    // fails rather than leaving it out.
    EXPECT_EQ(service_.list(kReadWrite, busy_, std::nullopt, 100).error(), Failure::StorageUnavailable) << c.what;
  }
}

TEST(ScriptMarkdown, SplitsAtSeparatorLinesAndJoinsWithBlankLines) {
  struct Case {
    std::string_view markdown;
    std::vector<std::string> chapters;
  };
  // Without a separator the text keeps its whitespace; with one, each piece is trimmed. In the
  // fourth case the separators start at 3 and 8, so the pieces are " a ", an empty one and " b\n".
  // The last case has --- with no line feed before it, which is no separator.
  const std::vector<Case> cases = {
      {"Intro\n---\nMain", {"Intro", "Main"}},      {"One line\n", {"One line\n"}},
      {"  kept as it is  ", {"  kept as it is  "}}, {" a \n---\n\n---\n b\n", {"a", "", "b"}},
      {"a\n---\n---\nb", {"a", "---\nb"}},          {"---\nno leading line feed", {"---\nno leading line feed"}},
  };
  for (const Case& c : cases) EXPECT_EQ(chapters(c.markdown), c.chapters) << c.markdown;
  EXPECT_EQ(markdown_of({"Intro", "Main"}), "Intro\n\n---\n\nMain");
  // In the joined text the separator is found at 6, leaving "Intro\n" and "\nMain", and trimming
  // gives the first chapters back.
  EXPECT_EQ(chapters(markdown_of({"Intro", "Main"})), (std::vector<std::string>{"Intro", "Main"}));
}

TEST_F(ScriptService, CreateWritesTheNextIndexAndAnswersTheSnapshot) {
  const Mutation first = create("op-1", "  Draft  ", "Intro\n---\nMain").value();
  const Uuid id = first.snapshot.id;
  EXPECT_EQ(first.snapshot.title, "Draft");
  EXPECT_EQ(first.snapshot.markdown, "Intro\n\n---\n\nMain");
  // The snapshot is made before the file is written, so this shows that the bytes hashed are the
  // bytes stored.
  EXPECT_EQ(first.snapshot.revision, revision_of(id));
  EXPECT_EQ(first.operation_id, "op-1");
  EXPECT_FALSE(first.replayed);
  EXPECT_FALSE(first.previous_version_available);
  const auto stored = format::NativeScript::decode(vault_text(id)).value();
  EXPECT_EQ(stored.index, 0);
  EXPECT_EQ(stored.chapters, (std::vector<std::string>{"Intro", "Main"}));
  EXPECT_TRUE(stored.storage_revision);
  EXPECT_TRUE(stored.tags.empty());
  EXPECT_EQ(service_.read(kReadWrite, id).value(), first.snapshot);

  put(numbered(1), 41);
  const Uuid next = create("op-2").value().snapshot.id;
  EXPECT_EQ(format::NativeScript::decode(vault_text(next))->index, 42);

  put(numbered(2), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(create("op-3").error(), Failure::StorageUnavailable);
}

TEST_F(ScriptService, WritesCheckTheGrantAndTheirArguments) {
  EXPECT_EQ(service_.create(numbered(900), std::nullopt, busy_, "op", "T", "M").error(), Failure::ConnectionDenied);
  EXPECT_EQ(service_.create(numbered(900), Permissions{true, false}, busy_, "op", "T", "M").error(),
            Failure::WriteNotGranted);
  EXPECT_EQ(service_.update(numbered(900), Permissions{true, false}, busy_, "op", numbered(1), "r", "M").error(),
            Failure::WriteNotGranted);
  struct Case {
    std::string operation, title, markdown;
    bool accepted;
  };
  // Limits are tried on both sides: 128 and 129 bytes of operation id, 200 and 201 of title,
  // 65'536 and 65'537 of Markdown. The refused calls leave no journal entry, so the accepted call
  // after them can use the same id.
  const std::vector<Case> cases = {
      {"", "T", "M", false},
      {" \t", "T", "M", false},
      {std::string(129, 'o'), "T", "M", false},
      {std::string(128, 'o'), "T", "M", true},
      {"op-title", "   ", "M", false},
      {"op-title", std::string(201, 't'), "M", false},
      {"op-title", std::string(200, 't'), "M", true},
      {"op-markdown", "T", "", false},
      {"op-markdown", "T", std::string(65'537, 'm'), false},
      {"op-markdown", "T", std::string(65'536, 'm'), true},
  };
  for (const Case& c : cases) {
    auto made = create(c.operation, c.title, c.markdown);
    EXPECT_EQ(made.has_value(), c.accepted) << c.operation.size() << " " << c.title.size() << " " << c.markdown.size();
    if (!c.accepted) {
      EXPECT_EQ(made.error(), Failure::InvalidArguments);
    }
  }
  const Uuid id = numbered(1);
  put(id, 0);
  EXPECT_EQ(update("u", id, "").error(), Failure::InvalidArguments);
  EXPECT_EQ(update("u", id, std::string(129, 'r')).error(), Failure::InvalidArguments);
  EXPECT_EQ(update("u", id, revision_of(id), "").error(), Failure::InvalidArguments);
  EXPECT_EQ(update("u", numbered(2), "r").error(), Failure::ScriptNotFound);
}

TEST_F(ScriptService, ARepeatReplaysAndAReusedIdIsRefused) {
  const Mutation first = create("op", "Draft").value();
  const Mutation again = create("op", "Draft").value();
  EXPECT_TRUE(again.replayed);
  EXPECT_EQ(again.snapshot, first.snapshot);
  EXPECT_EQ(service_.vault().ids()->size(), 1u);
  EXPECT_EQ(create("op", "Another title").error(), Failure::OperationIdReused);
  // Id and revision fit the script, so nothing but the used operation id can refuse this update.
  EXPECT_EQ(update("op", first.snapshot.id, first.snapshot.revision).error(), Failure::OperationIdReused);

  const Mutation other = create("op", "Draft", "Hello", numbered(901)).value();
  EXPECT_FALSE(other.replayed);
  EXPECT_NE(other.snapshot.id, first.snapshot.id);
  EXPECT_EQ(service_.vault().ids()->size(), 2u);
  EXPECT_EQ(service_.journal().count(), 2u);
}

TEST_F(ScriptService, UpdateNeedsTheCurrentRevisionAndAScriptThePersonIsNotUsing) {
  const Uuid id = numbered(1);
  const std::string original = put(id, 3, "Kept title", {"Old"});
  const std::string revision = revision_of(id);
  busy_.writer = id;
  EXPECT_EQ(update("u1", id, revision).error(), Failure::WriterOpenConflict);
  busy_ = Busy{std::nullopt, false, id};
  EXPECT_EQ(update("u2", id, revision).error(), Failure::PrompterLiveConflict);
  busy_ = Busy{};
  // As long as a SHA-256 in hex, so it passes the length check and is refused by the comparison.
  EXPECT_EQ(update("u3", id, std::string(64, '0')).error(), Failure::RevisionConflict);
  EXPECT_EQ(vault_text(id), original);

  const Mutation done = update("u4", id, revision, "A\n---\nB").value();
  EXPECT_TRUE(done.previous_version_available);
  EXPECT_EQ(done.snapshot.title, "Kept title");
  EXPECT_EQ(done.snapshot.markdown, "A\n\n---\n\nB");
  const auto stored = format::NativeScript::decode(vault_text(id)).value();
  EXPECT_EQ(stored.index, 3);
  EXPECT_EQ(stored.modified_at.seconds, now_.seconds);
  // Someone else's save came first: the old revision no longer fits.
  EXPECT_EQ(update("u5", id, revision).error(), Failure::RevisionConflict);
}

TEST_F(ScriptService, AnInterruptedWriteIsFinishedOnlyWhenTheVaultShowsWhereItStopped) {
  // How far the write had come when it stopped: written has the entry saved with both flags false,
  // started adds application_started, completed has both set.
  enum class Stage { written, started, completed };
  // What the script file holds when the request is repeated. The order must match texts below,
  // which is indexed by these values; within this test the name hides the service's Vault.
  enum class Vault { before, after, other };
  struct Case {
    Stage stage;
    Vault vault;
    bool replays;  // otherwise in doubt
    Vault ends;
  };
  // The after text confirms the write at every stage. The before text leads to a write if
  // application had not started, and to doubt if it had. Another text is in doubt until the entry
  // is completed; a completed one is answered without touching the vault, so there the file ends
  // as it was.
  const std::vector<Case> cases = {
      {Stage::written, Vault::before, true, Vault::after},    {Stage::written, Vault::after, true, Vault::after},
      {Stage::written, Vault::other, false, Vault::other},    {Stage::started, Vault::before, false, Vault::before},
      {Stage::started, Vault::after, true, Vault::after},     {Stage::started, Vault::other, false, Vault::other},
      {Stage::completed, Vault::before, true, Vault::before}, {Stage::completed, Vault::other, true, Vault::other},
  };
  int n = 0;
  for (const Case& c : cases) {
    const Uuid id = numbered(++n);
    const std::string before = put(id, 0, "S", {"Before"});
    const std::string operation = fmt::format("op-{}", n);
    const Mutation done = update(operation, id, revision_of(id)).value();
    const std::string after = vault_text(id);
    const std::string other = put(id, 0, "S", {"Someone else"});
    const std::string texts[] = {before, after, other};

    Entry entry = service_.journal().load(numbered(900), operation).value().value();
    EXPECT_TRUE(entry.completed && entry.application_started);
    // Turns the finished entry back to the stage; the texts and the request in it stay those of a
    // real write.
    entry.completed = c.stage == Stage::completed;
    entry.application_started = c.stage != Stage::written;
    ASSERT_TRUE(service_.journal().save(entry));
    write_file(vault_file(id), texts[static_cast<int>(c.vault)]);

    // The same request again, with the revision it was first sent with.
    const auto again = update(operation, id, sha256_hex(before));
    if (c.replays) {
      ASSERT_TRUE(again) << n << " " << debug_text(again.error());
      EXPECT_TRUE(again->replayed);
      EXPECT_EQ(again->snapshot, done.snapshot);
      EXPECT_EQ(service_.journal().load(numbered(900), operation).value()->completed, true) << n;
    } else {
      ASSERT_FALSE(again) << n;
      EXPECT_EQ(again.error(), Failure::OperationInDoubt) << n;
    }
    EXPECT_EQ(vault_text(id), texts[static_cast<int>(c.ends)]) << n;
  }
}

TEST_F(ScriptService, AWriteNeverLandsOnAFileTheLibraryChangedMeanwhile) {
  // The library may save a script between the service's read and its write: the entry's before state is
  // compared again at the moment of writing.
  const Uuid id = numbered(1);
  put(id, 0, "S", {"Before"});
  update("op", id, revision_of(id)).value();
  Entry entry = service_.journal().load(numbered(900), "op").value().value();
  // Changes this copy alone; the journal keeps its completed entry. apply is called directly
  // because resume would already notice the changed file and not reach apply's own comparison.
  entry.completed = entry.application_started = false;
  const std::string other = put(id, 0, "S", {"Saved by the library"});
  EXPECT_EQ(service_.apply(entry, busy_).error(), Failure::OperationInDoubt);
  EXPECT_EQ(vault_text(id), other);

  // A create's script must not exist yet.
  const Mutation made = create("new").value();
  Entry created = service_.journal().load(numbered(900), "new").value().value();
  created.completed = created.application_started = false;
  const std::string taken = put(made.snapshot.id, 0, "Taken");
  EXPECT_EQ(service_.apply(created, busy_).error(), Failure::OperationInDoubt);
  EXPECT_EQ(vault_text(made.snapshot.id), taken);
  busy_.prompter = made.snapshot.id;
  // The file is still the wrong one, so this answer shows that protect is asked before the file is
  // compared.
  EXPECT_EQ(service_.apply(created, busy_).error(), Failure::PrompterLiveConflict);
}

TEST_F(ScriptService, AFullHistoryRefusesNewWritesUntilOldCompletedEntriesCanGo) {
  const Mutation kept = create("kept").value();
  const std::string sample =
      files::read(service_.journal().path(numbered(900), "kept"), files::kJournalEntryLimit).value();
  // Fill the history with copies of one entry, dated as asked.
  const auto fill = [&](double age_days, bool completed) {
    Json entry = parse(sample).value();
    entry.as_object()->set("createdAt", Json(now_.seconds - age_days * kDay));
    entry.as_object()->set("completed", Json(completed));
    const std::string text = to_compact(entry);
    // Starts at the present count: the first fill adds 999 files to the one of "kept"; the later
    // ones, with the folder emptied, add 1000.
    for (std::size_t i = service_.journal().count(); i < kHistoryLimit; ++i)
      write_file(scratch_ / "Agent Connections" / "History" / fmt::format("{:064}.json", i), text);
  };
  const fs::path history = scratch_ / "Agent Connections" / "History";

  // One day is less than the 30 a completed entry is kept, so prune makes no room.
  fill(1, true);
  EXPECT_EQ(create("new").error(), Failure::HistoryFull);
  EXPECT_TRUE(create("kept")->replayed);  // repeats still answer

  fs::remove_all(history);
  ASSERT_TRUE(files::directory(history));
  fill(31, false);
  EXPECT_EQ(create("new").error(), Failure::HistoryFull);

  fs::remove_all(history);
  ASSERT_TRUE(files::directory(history));
  fill(31, true);
  const Mutation made = create("new").value();
  EXPECT_FALSE(made.replayed);
  // 1000 before and 1000 after the new entry was added: exactly one old entry made room.
  EXPECT_EQ(service_.journal().count(), kHistoryLimit);
  EXPECT_NE(made.snapshot.id, kept.snapshot.id);
}

TEST_F(ScriptService, JournalEntriesThatCannotBeTrustedAreHistoryUnavailable) {
  ASSERT_TRUE(create("op").has_value());
  const fs::path path = service_.journal().path(numbered(900), "op");
  const std::string good = files::read(path, files::kJournalEntryLimit).value();
  const auto edited = [&](std::string_view key, Json value) {
    Json entry = parse(good).value();
    entry.as_object()->set(std::string(key), std::move(value));
    return to_compact(entry);
  };
  const Json request = *parse(good)->as_object()->find("request");
  const auto request_with = [&](std::string_view key, Json value) {
    Json changed = request;
    changed.as_object()->set(std::string(key), std::move(value));
    return changed;
  };

  // The two foreign ones are well formed but name another grant or operation than the path they
  // lie at. In the last, spaces go before the closing brace: (size - 1) + (limit + 1 - size) + 1
  // is 8'388'609 bytes, still valid JSON, so the size alone is what is refused.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"format version 2", edited("formatVersion", Json(2))},
      {"an unknown kind", edited("request", request_with("kind", Json("delete")))},
      {"a foreign grant", edited("request", request_with("connection", Json(numbered(901).text())))},
      {"a foreign operation", edited("request", request_with("operationID", Json("other")))},
      {"no result",
       [&] {
         Json entry = parse(good).value();
         entry.as_object()->erase("result");
         return to_compact(entry);
       }()},
      {"not JSON", "{"},
      {"8 MiB and a byte",
       good.substr(0, good.size() - 1) + std::string(files::kJournalEntryLimit + 1 - good.size(), ' ') + "}"},
  };
  for (const auto& [what, text] : cases) {
    write_file(path, text);
    EXPECT_EQ(service_.journal().load(numbered(900), "op").error(), Failure::HistoryUnavailable) << what;
    // Without the damage this call would be a plain repeat; the entry must neither be answered
    // from nor overwritten by a new write.
    EXPECT_EQ(create("op").error(), Failure::HistoryUnavailable) << what;
  }
  // The content is the good one again, so the refusal comes from mode 0644 alone.
  write_file(path, good, 0644);
  EXPECT_EQ(create("op").error(), Failure::HistoryUnavailable) << "readable by others";
}

}  // namespace
}  // namespace corvelin::app::agent_access::service
