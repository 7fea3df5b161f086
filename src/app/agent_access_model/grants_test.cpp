/*
 * Exercises the failure codes, the private file helpers and the grant store against real files, so
 * modes, links and FIFOs are judged by the file system and not by a mock. The tests that touch the
 * disk each work in a scratch folder of their own and share no state there. They prepare files by
 * hand or through a Store, act, then read the file back or open a second Store on the folder to
 * see what was really saved. The helpers at the top build grants.json text that loads unless a
 * test spoils one part of it.
 */
#include "app/agent_access_model/grants.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/agent_access_model/failure.h"
#include "app/agent_access_model/private_files.h"
#include "app/agent_model/testing/scratch.h"
#include "core/json/parse.h"

namespace corvelin::app::agent_access {
namespace {

namespace fs = std::filesystem;
using agent::testing::ScratchFolder;
using agent::testing::write_file;
using grants::Store;

// lstat reports on the name itself, so a link would show its own mode and not its target's. The
// mask drops the file type but keeps the setuid, setgid and sticky bits, so a comparison with 0700
// also notices those.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The digit must be a lower-case hexadecimal one for the result to look like a real token.
std::string token_of(char digit) { return std::string(grants::kTokenLength, digit); }

// One record of "grants.json" with the id numbered n.
std::string record(int n, std::string_view extra = R"("canRead":true,"canWrite":false,"name":"Agent")",
                   std::string_view token = {}) {
  // The number is padded to twelve digits, so record(1) ends in 000000000001. The extra text is
  // spliced in as it stands and must be whole members without a comma at either end. An empty
  // token stands for the default of 64 letters a.
  return fmt::format(R"({{"id":"00000000-0000-4000-8000-{:012}",{},"createdAt":1.5,"token":"{}"}})", n, extra,
                     token.empty() ? token_of('a') : std::string(token));
}

// Ids run from 0 to count - 1, so no two records share one, though all carry the same token.
std::string records(int count) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) out += (i ? "," : "") + record(i);
  return out + "]";
}

TEST(AgentAccessFailure, EveryCodeHasItsOwnLowerCaseWord) {
  std::set<std::string_view> words;
  // Counting up to StorageUnavailable works while it is the last code and the values run on from
  // 0. A new code has to go before it to be covered here, and the total below must rise with it.
  for (int i = 0; i <= static_cast<int>(Failure::StorageUnavailable); ++i) {
    const std::string_view word = code(static_cast<Failure>(i));
    EXPECT_TRUE(std::ranges::all_of(word, [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; })) << word;
    words.insert(word);
  }
  // The set folds equal words together, so two codes sharing a word would leave 13.
  EXPECT_EQ(words.size(), 14u);
  EXPECT_EQ(code(Failure::ConnectionDenied), "connection_denied");
  EXPECT_EQ(code(Failure::OperationIdReused), "operation_id_reused");
  EXPECT_EQ(code(Failure::StorageUnavailable), "storage_unavailable");
  EXPECT_EQ(debug_text(Failure::PrompterLiveConflict), "PrompterLiveConflict");
}

TEST(AgentAccessPrivateFiles, OnlyTheUsersOwnSmallRegularFilesAreRead) {
  ScratchFolder scratch;
  // Each name below breaks one rule: "shared" is readable by others, "big" is one byte over the
  // limit of 100, and the rest are not regular files under their own name.
  write_file(scratch / "private", "secret", 0600);
  write_file(scratch / "shared", "secret", 0644);
  write_file(scratch / "big", std::string(101, 'x'), 0600);
  fs::create_symlink(scratch / "private", scratch / "link");
  // Mode 0600 leaves the type as the only ground for refusal. With no writer at the other end, a
  // blocking open would hang the test here.
  ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0600), 0);
  fs::create_directory(scratch / "folder");
  fs::permissions(scratch / "folder", fs::perms::owner_all);

  EXPECT_EQ(files::read(scratch / "private", 100).value(), "secret");
  for (const char* name : {"shared", "big", "link", "fifo", "folder", "missing"})
    EXPECT_EQ(files::read(scratch / name, 100).error(), Failure::StorageUnavailable) << name;
  // The first check looks at the inner optional: a missing file is a success holding nothing. The
  // second looks at the result itself: a link is a failure, so it cannot pass for a missing file.
  EXPECT_FALSE(files::read_if_present(scratch / "missing", 100).value().has_value());
  EXPECT_FALSE(files::read_if_present(scratch / "link", 100).has_value());
}

TEST(AgentAccessPrivateFiles, WritesAre0600AndNeverReplaceWhatCannotBeRead) {
  ScratchFolder scratch;
  // This mask would strip the owner's write bit too, turning a file created with 0600 into 0400.
  // It belongs to the whole process, so it is put back below.
  const mode_t mask = ::umask(0277);  // the mode must not depend on the process's mask
  ASSERT_TRUE(files::write("one", scratch / "new.json", 100));
  EXPECT_EQ(mode_of(scratch / "new.json"), 0600u);
  ASSERT_TRUE(files::write("two", scratch / "new.json", 100));
  EXPECT_EQ(files::read(scratch / "new.json", 100).value(), "two");
  ::umask(mask);

  write_file(scratch / "target", "kept", 0600);
  fs::create_symlink(scratch / "target", scratch / "link.json");
  write_file(scratch / "shared.json", "kept", 0644);
  // The new text of three bytes fits the limit of 10; the existing 11 bytes are what make the
  // write fail.
  write_file(scratch / "big.json", std::string(11, 'x'), 0600);
  for (const char* name : {"link.json", "shared.json", "big.json"})
    EXPECT_EQ(files::write("new", scratch / name, 10).error(), Failure::StorageUnavailable) << name;
  // Unchanged text here shows the write did not go through the link.
  EXPECT_EQ(files::read(scratch / "target", 100).value(), "kept");
  // A replacement would have been 0600 and readable, so a read that still fails shows the old 0644
  // file is in place.
  EXPECT_EQ(files::read(scratch / "shared.json", 100).error(), Failure::StorageUnavailable);
}

TEST(AgentAccessPrivateFiles, FoldersAreMadeOrTightenedTo0700AndLinksRefused) {
  ScratchFolder scratch;
  ASSERT_TRUE(files::directory(scratch / "a" / "b"));
  EXPECT_EQ(mode_of(scratch / "a" / "b"), 0700u);
  fs::create_directory(scratch / "open");
  fs::permissions(scratch / "open", fs::perms::all);
  ASSERT_TRUE(files::directory(scratch / "open"));
  EXPECT_EQ(mode_of(scratch / "open"), 0700u);
  // The target was tightened to 0700 just above and would pass by itself, so only the link is at
  // fault.
  fs::create_directory_symlink(scratch / "open", scratch / "link");
  EXPECT_EQ(files::directory(scratch / "link").error(), Failure::StorageUnavailable);
  write_file(scratch / "file", "x");
  EXPECT_EQ(files::directory(scratch / "file").error(), Failure::StorageUnavailable);
}

TEST(AgentAccessGrants, AMissingFolderIsAnEmptyStoreAndNothingIsMade) {
  ScratchFolder scratch;
  const Store store = Store::open(scratch / "Agent Connections");
  EXPECT_TRUE(store.connections().empty());
  EXPECT_FALSE(store.failure());
  EXPECT_FALSE(fs::exists(scratch / "Agent Connections"));
}

TEST(AgentAccessGrants, AGrantsFileThatCannotBeTrustedTurnsAccessOff) {
  struct Case {
    const char* what;
    std::string text;
    // Private by default, so in every case but the first the text alone is what gets refused.
    mode_t mode = 0600;
  };
  // The oversized case pads this text with spaces before the closing bracket, which JSON allows:
  // size - 1, plus 65,537 - size, plus 1 makes 65,537 bytes. Only the length is wrong.
  const std::string big = records(1);
  const std::vector<Case> cases = {
      {"mode 0644", records(1), 0644},
      {"65,537 bytes", big.substr(0, big.size() - 1) + std::string(65'537 - big.size(), ' ') + "]"},
      {"not JSON", "[{"},
      {"not an array", record(1)},
      {"a record that does not decode", R"([{"id":"nope"}])"},
      {"duplicate ids", "[" + record(1) + "," + record(1) + "]"},
      {"101 records", records(101)},
      {"a 63-character token",
       "[" + record(1, R"("canRead":true,"canWrite":false,"name":"A")", token_of('a').substr(1)) + "]"},
      {"an empty name", "[" + record(1, R"("canRead":true,"canWrite":false,"name":"")") + "]"},
      {"writing without reading", "[" + record(1, R"("canRead":false,"canWrite":true,"name":"A")") + "]"},
  };
  for (const Case& c : cases) {
    ScratchFolder scratch;
    write_file(scratch / "grants.json", c.text, c.mode);
    const Store store = Store::open(scratch.path());
    EXPECT_EQ(store.failure(), std::string(grants::kLoadFailure)) << c.what;
    EXPECT_TRUE(store.connections().empty()) << c.what;
  }
  {
    ScratchFolder scratch;
    write_file(scratch / "real" / "grants.json", records(1));
    // The target holds a list that would load under its own name, so the link alone turns access
    // off.
    fs::create_symlink(scratch / "real" / "grants.json", scratch / "grants.json");
    EXPECT_TRUE(Store::open(scratch.path()).failure()) << "a link";
  }
  {
    ScratchFolder scratch;
    write_file(scratch / "real" / "grants.json", records(1));
    fs::create_directory_symlink(scratch / "real", scratch / "linked");
    EXPECT_TRUE(Store::open(scratch / "linked").failure()) << "a linked folder";
  }
  {
    ScratchFolder scratch;  // exactly at the limit still loads
    write_file(scratch / "grants.json", big.substr(0, big.size() - 1) + std::string(65'536 - big.size(), ' ') + "]");
    EXPECT_FALSE(Store::open(scratch.path()).failure());
  }
}

TEST(AgentAccessGrants, OptionalKeysReadAsDefaultsAndAreWrittenBackAsTheyStand) {
  ScratchFolder scratch;
  write_file(scratch / "grants.json", "[" + record(1) + "]");
  Store store = Store::open(scratch.path());
  ASSERT_FALSE(store.failure());
  ASSERT_EQ(store.live().size(), 1u);
  EXPECT_FALSE(store.connections()[0].client);
  // persist takes its list by value, so the store's own list can be handed back to it.
  ASSERT_TRUE(store.persist(store.connections()));
  // Keys come out in alphabetical order. The missing "revoked" is written as false, while the
  // missing "client" stays out and does not become null.
  EXPECT_EQ(files::read(scratch / "grants.json", 65'536).value(),
            R"([{"canRead":true,"canWrite":false,"createdAt":1.5,"id":"00000000-0000-4000-8000-000000000001",)"
            R"("name":"Agent","revoked":false,"token":")" +
                token_of('a') + R"("}])");
  EXPECT_EQ(mode_of(scratch / "grants.json"), 0600u);
  EXPECT_EQ(mode_of(scratch.path()), 0700u);
}

TEST(AgentAccessGrants, AddTrimsTheNameMakesAFreshTokenAndKeepsTheCaps) {
  ScratchFolder scratch;
  // A fixed clock lets the creation date be compared exactly.
  Store store = Store::open(scratch / "Agent Connections", [] { return Date{42}; });
  auto first = store.add("  Claude Code  ", true, true, "claudeCode");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name, "Claude Code");
  EXPECT_EQ(first->client, "claudeCode");
  EXPECT_EQ(first->created_at, Date{42});
  EXPECT_TRUE(first->can_read && first->can_write && !first->revoked);
  EXPECT_EQ(first->token.size(), 64u);
  EXPECT_TRUE(
      std::ranges::all_of(first->token, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }));
  EXPECT_NE(store.add("Other", true, false, std::nullopt)->token, first->token);
  EXPECT_EQ(mode_of(scratch / "Agent Connections"), 0700u);
  EXPECT_EQ(mode_of(scratch / "Agent Connections" / "grants.json"), 0600u);
  // Equality covers every field, tokens and dates included, so this proves the whole list survives
  // the trip to disk.
  EXPECT_EQ(Store::open(scratch / "Agent Connections").connections(), store.connections());

  // One byte over the limit, then a name that trimming empties, then an empty one; 80 bytes
  // exactly is accepted below.
  for (const std::string& name : {std::string(81, 'n'), std::string("   "), std::string()})
    EXPECT_EQ(store.add(name, true, false, std::nullopt).error(), Failure::InvalidArguments) << name.size();
  EXPECT_TRUE(store.add(std::string(80, 'n'), true, false, std::nullopt));
  EXPECT_EQ(store.add("No reading", false, false, std::nullopt).error(), Failure::InvalidArguments);

  // Ten live grants are the most, revoked ones aside; a hundred in all, live or not.
  ASSERT_TRUE(store.revoke(first->id));
  while (store.live().size() < grants::kMaxLiveGrants) ASSERT_TRUE(store.add("More", true, false, std::nullopt));
  // Three grants were made and the first revoked, so eight more brought the live ones to ten and
  // the list to eleven.
  EXPECT_EQ(store.add("Eleventh", true, false, std::nullopt).error(), Failure::InvalidArguments);
  // Each turn revokes one grant and adds one, so ten stay live while the list grows by one, from
  // 11 to 100.
  while (store.connections().size() < grants::kMaxGrants) {
    ASSERT_TRUE(store.revoke(store.live().front().id));
    ASSERT_TRUE(store.add("More", true, false, std::nullopt));
  }
  // With nobody live, only the cap on the whole list can refuse the next add. live() returns a
  // vector of its own, so revoking does not disturb the loop.
  for (const auto& grant : store.live()) ASSERT_TRUE(store.revoke(grant.id));
  EXPECT_EQ(store.add("Hundred and first", true, false, std::nullopt).error(), Failure::InvalidArguments);
  EXPECT_EQ(Store::open(scratch / "Agent Connections").connections().size(), grants::kMaxGrants);
}

TEST(AgentAccessGrants, ChangeAndRevoke) {
  ScratchFolder scratch;
  Store store = Store::open(scratch.path());
  const auto grant = store.add("Agent", true, false, std::nullopt).value();
  ASSERT_TRUE(store.change(grant.id, true, true));
  EXPECT_TRUE(Store::open(scratch.path()).connections()[0].can_write);
  EXPECT_EQ(store.change(grant.id, false, true).error(), Failure::ConnectionDenied);
  EXPECT_EQ(store.change(format::Uuid::new_v4(), true, true).error(), Failure::ConnectionDenied);

  const std::string before = files::read(scratch / "grants.json", 65'536).value();
  EXPECT_TRUE(store.revoke(format::Uuid::new_v4()));
  EXPECT_EQ(files::read(scratch / "grants.json", 65'536).value(), before);

  ASSERT_TRUE(store.revoke(grant.id));
  // Revoking again succeeds and adds no second record, as the size check after reopening shows.
  ASSERT_TRUE(store.revoke(grant.id));
  EXPECT_EQ(store.change(grant.id, true, false).error(), Failure::ConnectionDenied);
  const Store reopened = Store::open(scratch.path());
  ASSERT_EQ(reopened.connections().size(), 1u);
  EXPECT_TRUE(reopened.connections()[0].revoked);
  EXPECT_TRUE(reopened.live().empty());
}

TEST(AgentAccessGrants, ARevocationThatCannotBeSavedStillHoldsAndTurnsAccessOff) {
  ScratchFolder scratch;
  Store store = Store::open(scratch.path());
  const auto grant = store.add("Agent", true, false, std::nullopt).value();
  // Published first, so that there is a connection file whose removal by the failed revocation can
  // be seen.
  ASSERT_TRUE(store.publish(4242));
  // The file turns into something it must not replace.
  fs::remove(scratch / "grants.json");
  // A folder is not a regular file, so the write refuses to replace it whatever rights the test
  // runs with.
  fs::create_directory(scratch / "grants.json");

  EXPECT_EQ(store.revoke(grant.id).error(), Failure::StorageUnavailable);
  EXPECT_TRUE(store.live().empty());
  EXPECT_EQ(store.failure(), std::string(grants::kRevokeFailure));
  EXPECT_FALSE(fs::exists(store.connection_file(grant.id)));
  // A failed store answers add and publish with different failures, though the cause is the same.
  EXPECT_EQ(store.add("Other", true, false, std::nullopt).error(), Failure::InvalidArguments);
  EXPECT_EQ(store.publish(4242).error(), Failure::StorageUnavailable);

  // A later good save clears it.
  fs::remove(scratch / "grants.json");
  // The list in memory already has the grant revoked, so this also puts the lost revocation on
  // disk.
  ASSERT_TRUE(store.persist(store.connections()));
  EXPECT_FALSE(store.failure());
}

TEST(AgentAccessGrants, PublishWritesLiveGrantsOnlyAndUnpublishRemovesEveryone) {
  ScratchFolder scratch;
  Store store = Store::open(scratch.path());
  const auto kept = store.add("Kept", true, true, std::nullopt).value();
  const auto gone = store.add("Gone", true, false, std::nullopt).value();
  ASSERT_TRUE(store.revoke(gone.id));
  ASSERT_TRUE(store.publish(54321));
  // The file names neither the grant nor its rights; the id appears only in the file's name.
  EXPECT_EQ(files::read(store.connection_file(kept.id), 65'536).value(),
            R"({"port":54321,"token":")" + kept.token + R"(","version":1})");
  EXPECT_EQ(mode_of(store.connection_file(kept.id)), 0600u);
  EXPECT_FALSE(fs::exists(store.connection_file(gone.id)));

  // publish skips revoked grants, so the file is planted by hand to show that unpublish goes
  // through the whole list.
  write_file(store.connection_file(gone.id), "left by an earlier run");
  store.unpublish();
  EXPECT_FALSE(fs::exists(store.connection_file(kept.id)));
  EXPECT_FALSE(fs::exists(store.connection_file(gone.id)));
  // Removal goes by grant id and not by extension, so the list itself survives.
  EXPECT_TRUE(fs::exists(scratch / "grants.json"));
  EXPECT_EQ(grants::label(kept), "Kept (read and write)");
  EXPECT_EQ(grants::label(gone), "Gone (read)");
}

}  // namespace
}  // namespace corvelin::app::agent_access
