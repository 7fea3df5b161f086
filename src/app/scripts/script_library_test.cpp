/*
 * Runs ScriptLibrary against real folders below the temporary directory and checks both its public
 * state and the files on disk. The fixture gives each test a root of its own, with paths for the
 * vault, the earlier product's texts and the trash. Files are put first, because library() lists
 * the folders as it builds the object; files put later are noticed through poll(), reload() or the
 * next write. No timer or thread runs here: a test plays the other program by writing files
 * itself, and passes keystroke times in as values.
 */
#include "app/scripts/script_library.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/files/read_whole_file.h"
#include "format/script/native_script.h"

namespace corvelin::app::scripts {
namespace {

namespace fs = std::filesystem;
using format::Script;
using format::Uuid;
using Clock = std::chrono::steady_clock;

// Fixed ids make the file names predictable. Both hold hexadecimal letters in upper case, so a
// lookup with the lower-case form tests that case is ignored.
const Uuid kHubA = *Uuid::parse("AAAAAAAA-0000-4000-8000-00000000000A");
const Uuid kMineB = *Uuid::parse("BBBBBBBB-0000-4000-8000-00000000000B");

// The notices are compared whole, so a change of wording in the library has to be made here as
// well.
constexpr std::string_view kDeleted = "This script was deleted. Save your unsaved text as a new script or discard it.";
constexpr std::string_view kConflict =
    "This script was changed in another app while you were typing. Your text is kept here and will save over that "
    "change.";

// Another program writes a file: its time is moved on a second so the stamp sees it even when the size
// stays and the file system's clock is coarse.
void outside_write(const fs::path& path, std::string_view bytes) {
  // The old time is read before the file is truncated. For a file that does not exist yet this
  // sets ec, and the new file then keeps the time its writing gave it.
  std::error_code ec;
  const auto before = fs::last_write_time(path, ec);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  // Counted from the old time, not from now: a file stamped 10:00:00 and rewritten 2 ms later gets
  // 10:00:01, and a further rewrite gets 10:00:02.
  if (!ec) fs::last_write_time(path, before + std::chrono::seconds(1));
}

class ScriptLibraryTest : public ::testing::Test {
 protected:
  // The process id and the test's name keep test programs running side by side out of each other's
  // folders, and the removal clears what an earlier run with the same id left. The texts folder is
  // made here because put_hub writes straight into it; the vault is not.
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("corvelin-library-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(hub_folder());
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path vault() const { return root_ / "Scripts"; }
  fs::path hub_folder() const { return root_ / "Texts"; }
  fs::path trash() const { return root_ / "Trash"; }
  fs::path file(const Uuid& id) const { return vault() / (id.text() + ".json"); }

  // A storage apart from the library's own, so that checks read what is on disk and not the
  // library's lists. Its clock stands still at the same date as the one library() passes.
  format::LocalScriptStorage storage() const {
    return {vault(), [] { return Date{800'000'000.0}; }};
  }
  // A failed ASSERT in a helper leaves the helper and not the test, which then goes on without the
  // file.
  void put_mine(const Uuid& id, std::string name, std::vector<std::string> chapters, std::int64_t index = 1) {
    ASSERT_TRUE(storage().save(
        Script{.id = id, .friendly_name = std::move(name), .chapters = std::move(chapters), .index = index}));
  }
  // The JSON is put together without escaping, so name and chapter must hold no quotes,
  // backslashes or line breaks.
  void put_hub(const Uuid& id, std::string_view name, std::string_view chapter) {
    std::ofstream(hub_folder() / (id.text() + ".json"))
        << fmt::format(R"({{"GUID":"{}","friendlyName":"{}","chapters":["{}"],"index":4}})", id.text(), name, chapter);
  }
  // Lists the folders as they are at this moment. The trash is set afterwards, over whatever
  // CORVELIN_TRASH gave, so that a deletion in a test stays below root_.
  ScriptLibrary library() {
    ScriptLibrary made = ScriptLibrary::create(vault(), hub_folder(), [] { return Date{800'000'000.0}; });
    made.trash = trash();
    return made;
  }

  fs::path root_;
  // A made-up moment that keystroke times are counted from, so no test depends on how fast it
  // runs.
  const Clock::time_point t0_ = Clock::time_point{} + std::chrono::hours(1);
};

TEST_F(ScriptLibraryTest, DraftsAreNamedWithTheSmallestFreeNumber) {
  struct Case {
    std::vector<std::string> taken;
    std::string expected;
  };
  // The third case fills a gap: 2 is free although 3 is taken. In the fourth, "untitled script 3"
  // differs in case from the candidate, so 3 still counts as free.
  const Case cases[] = {
      {{}, "Untitled Script"},
      {{"Untitled Script"}, "Untitled Script 2"},
      {{"Untitled Script", "Untitled Script 3"}, "Untitled Script 2"},
      {{"Untitled Script", "Untitled Script 2", "untitled script 3"}, "Untitled Script 3"},
      {{"Untitled_Script"}, "Untitled Script"},  // stored names are compared, not shown ones
  };
  for (const Case& c : cases) {
    std::vector<Script> list;
    for (const std::string& name : c.taken) list.push_back(Script::create(name, {}));
    EXPECT_EQ(ScriptLibrary::fallback_name(list), c.expected);
  }
}

TEST_F(ScriptLibraryTest, TheFirstKeystrokeWritesADraftUnderItsShownName) {
  // The taken name pushes the draft to number 2, and index 7, the largest in the list, makes the
  // draft's index 8.
  put_mine(kMineB, "Untitled Script", {"old"}, 7);
  ScriptLibrary lib = library();
  ASSERT_TRUE(lib.begin_draft());
  const Uuid draft = lib.open->id;
  EXPECT_EQ(lib.open_name(), "Untitled Script 2");
  // Beginning a draft writes nothing; the file comes with the first text.
  EXPECT_FALSE(fs::exists(file(draft)));

  // An empty draft is kept as it is by another begin_draft.
  ASSERT_TRUE(lib.begin_draft());
  EXPECT_EQ(lib.open->id, draft);

  // The id comes back because this keystroke created the script. A draft is written at once
  // instead of waiting for the timer, which is why dirty is already false below.
  EXPECT_EQ(lib.edit("Hello there", t0_), draft);
  ASSERT_TRUE(fs::exists(file(draft)));
  EXPECT_FALSE(lib.open->draft_id);
  EXPECT_FALSE(lib.open->dirty);
  ASSERT_EQ(lib.mine.size(), 2u);
  EXPECT_EQ(lib.mine.back().friendly_name, "Untitled Script 2");
  EXPECT_EQ(lib.mine.back().index, 8);
  EXPECT_EQ(lib.mine.back().chapters, std::vector<std::string>{"Hello there"});
  // The remembered bytes must equal the file, since a difference is what tells a later write that
  // another program was there.
  EXPECT_EQ(lib.open->known_bytes, read_whole_file(file(draft)).value());
  EXPECT_FALSE(lib.poll());  // our own write is in the stamp
}

// A failed first write must leave the draft as it was, with its text, its draft_id and its dirty
// mark, so that a later flush can try again.
TEST_F(ScriptLibraryTest, ADraftThatCannotBeWrittenKeepsItsText) {
  ScriptLibrary lib = library();
  ASSERT_TRUE(lib.begin_draft());
  // The vault's place is taken by a file, so nothing can be written into it.
  fs::remove_all(vault());
  std::ofstream(vault()) << "not a folder";
  EXPECT_EQ(lib.edit("keep me", t0_), std::nullopt);
  ASSERT_TRUE(lib.open);
  EXPECT_TRUE(lib.open->dirty);
  EXPECT_TRUE(lib.open->draft_id);
  EXPECT_EQ(lib.open->text, "keep me");
  ASSERT_TRUE(lib.message);
  EXPECT_TRUE(lib.message->starts_with("Couldn't create \"Untitled Script\": ")) << *lib.message;
  EXPECT_TRUE(lib.message->ends_with(". Your text is still here; it will try again.")) << *lib.message;
  const Uuid draft = lib.open->id;
  // A new draft would replace the one open, so it is refused while the pending text cannot be
  // written.
  EXPECT_FALSE(lib.begin_draft());
  EXPECT_EQ(lib.open->id, draft);

  // With the obstacle gone, flush writes the draft under the id it had from the start and clears
  // the failure message.
  fs::remove(vault());
  EXPECT_TRUE(lib.flush());
  EXPECT_TRUE(fs::exists(file(draft)));
  EXPECT_FALSE(lib.message);
}

TEST_F(ScriptLibraryTest, ChoosingTheOpenScriptOrAnUnknownOne) {
  put_mine(kMineB, "Mine", {"one", "two"});
  ScriptLibrary lib = library();
  ASSERT_TRUE(lib.choose(kMineB.text()));
  // Chapters are joined for the editor with a rule line between blank lines, so the two chapters
  // appear as one text.
  EXPECT_EQ(lib.open->text, "one\n\n---\n\ntwo");
  EXPECT_EQ(lib.open->known_bytes, read_whole_file(file(kMineB)).value());
  const auto written = fs::last_write_time(file(kMineB));

  // Choosing the script that is already open must not write it again; the unchanged file time
  // shows that.
  ASSERT_TRUE(lib.choose(kMineB.text()));
  EXPECT_EQ(fs::last_write_time(file(kMineB)), written);

  // A refused choice sets the message and leaves the open script in place.
  EXPECT_FALSE(lib.choose("CCCCCCCC-0000-4000-8000-00000000000C"));
  EXPECT_EQ(lib.message, "This script is no longer available.");
  EXPECT_EQ(lib.open->id, kMineB);
}

TEST_F(ScriptLibraryTest, TypingIntoAnEarlierProductScriptMakesOneLinkedCopy) {
  put_mine(kMineB, "Mine", {"x"}, 5);
  put_hub(kHubA, "Their_Script", "From the hub");
  ScriptLibrary lib = library();
  ASSERT_TRUE(lib.choose(kHubA.text()));
  EXPECT_TRUE(lib.open->from_camera_hub);
  // There are no remembered bytes for a script of the earlier product, as the library does not
  // write that file.
  EXPECT_FALSE(lib.open->known_bytes);

  // The first keystroke stores a copy holding the original text and makes that copy the open
  // script. The typed text stays pending, so dirty is true although a file was just written.
  const std::optional<Uuid> copy = lib.edit("From the hub, edited", t0_);
  ASSERT_TRUE(copy);
  EXPECT_NE(*copy, kHubA);
  EXPECT_EQ(lib.open->id, *copy);
  EXPECT_FALSE(lib.open->from_camera_hub);
  EXPECT_TRUE(lib.open->dirty);
  const format::NativeScript stored = *storage().load_native(*copy);
  EXPECT_EQ(stored.friendly_name, "Their_Script");
  EXPECT_EQ(stored.chapters, std::vector<std::string>{"From the hub"});  // the text waits for the timer
  // One more than the vault's largest index, 5, and not derived from the 4 that put_hub writes.
  EXPECT_EQ(stored.index, 6);
  EXPECT_EQ(stored.camera_hub_guid, kHubA.text());
  ASSERT_NE(lib.linked_copy(kHubA.text()), nullptr);
  // The link is found whatever the case of the GUID's letters.
  EXPECT_EQ(lib.linked_copy("aaaaaaaa-0000-4000-8000-00000000000a")->id, *copy);

  ASSERT_TRUE(lib.flush());
  EXPECT_EQ(storage().load(*copy)->chapters, std::vector<std::string>{"From the hub, edited"});

  // The earlier product's script now has its copy: typing into it again is refused.
  ASSERT_TRUE(lib.choose(kHubA.text()));
  EXPECT_EQ(lib.edit("again", t0_), std::nullopt);
  // The refused keystroke leaves the shown text alone, and the count of two below shows that no
  // second copy was made.
  EXPECT_EQ(lib.open->text, "From the hub");
  EXPECT_FALSE(lib.open->dirty);
  EXPECT_EQ(lib.mine.size(), 2u);
}

TEST_F(ScriptLibraryTest, OutsideRewritesShowOrAreWrittenOverKeepingTheirName) {
  put_mine(kMineB, "Mine", {"first"});
  ScriptLibrary lib = library();
  ASSERT_TRUE(lib.choose(kMineB.text()));

  // While clean: the other program's text is shown.
  format::NativeScript theirs = *storage().load_native(kMineB);
  theirs.chapters = {"theirs, longer"};
  outside_write(file(kMineB), theirs.encode());
  EXPECT_TRUE(lib.poll());
  EXPECT_EQ(lib.open->text, "theirs, longer");
  EXPECT_EQ(lib.open->notice, "This script was changed in another app; showing the new version.");
  // The first poll took the new stamp, so the same change is not reported twice.
  EXPECT_FALSE(lib.poll());

  // While typing: the typed text stays and goes over the change, under the name they gave it.
  EXPECT_EQ(lib.edit("mine, typed", t0_), std::nullopt);
  theirs.friendly_name = "Renamed Elsewhere";
  theirs.chapters = {"theirs again, even longer"};
  outside_write(file(kMineB), theirs.encode());
  EXPECT_TRUE(lib.poll());
  EXPECT_EQ(lib.open->text, "mine, typed");
  EXPECT_EQ(lib.open->notice, kConflict);
  // The write joins both sides: the name comes from the file as it now stands, the chapters from
  // the typed text.
  ASSERT_TRUE(lib.flush());
  const Script stored = *storage().load(kMineB);
  EXPECT_EQ(stored.friendly_name, "Renamed Elsewhere");
  EXPECT_EQ(stored.chapters, std::vector<std::string>{"mine, typed"});
  EXPECT_EQ(lib.open_name(), "Renamed Elsewhere");
  EXPECT_EQ(lib.open->notice, kConflict);  // the notice outlives the write
}

// No poll runs between the outside rewrite and the flush, so the write has to compare the file
// with the remembered bytes by itself. Here the other program changed the name alone, and that is
// enough for the notice.
TEST_F(ScriptLibraryTest, ARewriteBetweenChecksIsNoticedByTheWrite) {
  put_mine(kMineB, "Mine", {"first"});
  ScriptLibrary lib = library();
  ASSERT_TRUE(lib.choose(kMineB.text()));
  lib.edit("typed", t0_);
  format::NativeScript theirs = *storage().load_native(kMineB);
  theirs.friendly_name = "Theirs";
  outside_write(file(kMineB), theirs.encode());
  ASSERT_TRUE(lib.flush());
  EXPECT_EQ(lib.open->notice, kConflict);
  EXPECT_EQ(storage().load(kMineB)->friendly_name, "Theirs");
}

TEST_F(ScriptLibraryTest, ADeletedFileClosesACleanScriptAndLosesADirtyOne) {
  put_mine(kMineB, "Mine", {"first"});
  {
    // The first library lives in this block only; the second half puts the file back and starts
    // with a fresh one.
    ScriptLibrary lib = library();
    ASSERT_TRUE(lib.choose(kMineB.text()));
    fs::remove(file(kMineB));
    EXPECT_TRUE(lib.poll());
    // With nothing unsaved, the open script is closed along with its file.
    EXPECT_FALSE(lib.open);
  }
  put_mine(kMineB, "Mine", {"first"});
  const Uuid other = Uuid::new_v4();
  put_mine(other, "Other", {"second"});
  ScriptLibrary lib = library();
  ASSERT_TRUE(lib.choose(kMineB.text()));
  lib.edit("only copy", t0_);
  fs::remove(file(kMineB));
  // The same deletion with text pending keeps the script open and marks it lost, as its text now
  // exists in memory alone.
  EXPECT_TRUE(lib.poll());
  ASSERT_TRUE(lib.open);
  EXPECT_TRUE(lib.open->lost);
  EXPECT_EQ(lib.open->notice, kDeleted);

  // Nothing that would close it goes through, and typing is refused.
  EXPECT_FALSE(lib.flush());
  EXPECT_FALSE(lib.choose(other.text()));
  EXPECT_FALSE(lib.begin_draft());
  EXPECT_FALSE(lib.rename(other.text(), "New"));
  // Even deleting another script is refused while the open one is lost, and that script's file
  // must still be there.
  EXPECT_FALSE(lib.delete_script(other.text()));
  EXPECT_TRUE(fs::exists(file(other)));
  EXPECT_EQ(lib.edit("more", t0_), std::nullopt);
  EXPECT_EQ(lib.open->text, "only copy");

  // The text goes into a new script with a new id and " (Recovered)" after the given name. This
  // ends the lost state, so a second call is refused.
  ASSERT_TRUE(lib.save_recovered_copy("Mine"));
  EXPECT_NE(lib.open->id, kMineB);
  EXPECT_FALSE(lib.open->lost);
  EXPECT_FALSE(lib.open->dirty);
  EXPECT_FALSE(lib.open->notice);
  const Script recovered = *storage().load(lib.open->id);
  EXPECT_EQ(recovered.friendly_name, "Mine (Recovered)");
  EXPECT_EQ(recovered.chapters, std::vector<std::string>{"only copy"});
  EXPECT_EQ(lib.open_name(), "Mine (Recovered)");
  EXPECT_FALSE(lib.save_recovered_copy("Mine"));  // only while lost
}

// The flush itself finds the file gone, without a poll before it. It must not create the file
// again, which would undo the deletion.
TEST_F(ScriptLibraryTest, AFileDeletedBetweenChecksIsLostAtTheWrite) {
  put_mine(kMineB, "Mine", {"first"});
  ScriptLibrary lib = library();
  ASSERT_TRUE(lib.choose(kMineB.text()));
  lib.edit("typed", t0_);
  fs::remove(file(kMineB));
  EXPECT_FALSE(lib.flush());
  EXPECT_TRUE(lib.open->lost);
  EXPECT_EQ(lib.open->notice, kDeleted);
  EXPECT_FALSE(fs::exists(file(kMineB)));
}

TEST_F(ScriptLibraryTest, DeletingMovesTheFileToTheTrash) {
  // The underscore matters for the message further down: the stored name "My_Script" is shown as
  // "My Script".
  put_mine(kMineB, "My_Script", {"first"});
  put_hub(kHubA, "Theirs", "x");
  ScriptLibrary lib = library();
  ASSERT_TRUE(lib.choose(kMineB.text()));
  lib.edit("typed first", t0_);
  EXPECT_FALSE(lib.delete_script(kHubA.text()));  // the earlier product's scripts stay
  EXPECT_FALSE(lib.rename(kHubA.text(), "x"));

  ASSERT_TRUE(lib.delete_script(kMineB.text()));
  EXPECT_FALSE(lib.open);
  EXPECT_TRUE(lib.mine.empty());
  EXPECT_FALSE(fs::exists(file(kMineB)));
  const fs::path trashed = trash() / (kMineB.text() + ".json");
  ASSERT_TRUE(fs::exists(trashed));
  // The pending text was written before the move.
  EXPECT_EQ(format::NativeScript::decode(read_whole_file(trashed).value())->chapters,
            std::vector<std::string>{"typed first"});
  // The library's own move is already in the stamp, so it does not count as an outside change.
  EXPECT_FALSE(lib.poll());

  // A trash that cannot take it: a file stands where its folder should be.
  put_mine(kMineB, "My_Script", {"again"});
  // The file was put back behind the library's back, so the list has to be read again before the
  // script can be deleted.
  lib.reload();
  fs::remove_all(trash());
  std::ofstream(trash()) << "x";
  EXPECT_FALSE(lib.delete_script(kMineB.text()));
  ASSERT_TRUE(lib.message);
  EXPECT_TRUE(lib.message->starts_with("Couldn't move \"My Script\" to the Trash: ")) << *lib.message;
  // When the move fails the file stays where it was; it is not deleted outright instead.
  EXPECT_TRUE(fs::exists(file(kMineB)));
}

TEST_F(ScriptLibraryTest, RenamingTrimsAndRefusesBlankNames) {
  put_mine(kMineB, "Old", {"text"});
  ScriptLibrary lib = library();
  ASSERT_TRUE(lib.choose(kMineB.text()));
  const std::string before = read_whole_file(file(kMineB)).value();
  // The no-break space counts as blank too, so trimming leaves nothing. The refusal must not touch
  // the file, not even to write the same name with a new date.
  EXPECT_FALSE(lib.rename(kMineB.text(), " \t\n\u00a0"));
  EXPECT_EQ(read_whole_file(file(kMineB)).value(), before);

  ASSERT_TRUE(lib.rename(kMineB.text(), "  New name\n"));
  EXPECT_EQ(lib.mine.front().friendly_name, "New name");
  // A rename rewrites the open script's file, so the remembered bytes must follow; otherwise the
  // next write would take the rename for another program's change.
  EXPECT_EQ(lib.open->known_bytes, read_whole_file(file(kMineB)).value());
  EXPECT_FALSE(lib.poll());
}

TEST_F(ScriptLibraryTest, AnUnreadableVaultKeepsTheListAndStillRefreshesTheHub) {
  put_mine(kMineB, "Mine", {"text"});
  ScriptLibrary lib = library();
  ASSERT_EQ(lib.mine.size(), 1u);
  // Put after the library was built, so one poll meets both a new text in one folder and a vault
  // that cannot be read.
  put_hub(kHubA, "Theirs", "x");
  // The vault's folder replaced by a file: it can be neither listed nor made.
  fs::remove_all(vault());
  std::ofstream(vault()) << "in the way";
  EXPECT_TRUE(lib.poll());
  ASSERT_TRUE(lib.message);
  EXPECT_TRUE(lib.message->starts_with("Couldn't read your scripts: ")) << *lib.message;
  // The old vault list stays, because a failed listing does not mean that the scripts are gone.
  EXPECT_EQ(lib.mine.size(), 1u);
  EXPECT_EQ(lib.hub.size(), 1u);
}

TEST_F(ScriptLibraryTest, OnlyJsonEntriesAreStampedAndListed) {
  put_mine(kMineB, "Mine", {"text"});
  ScriptLibrary lib = library();
  std::ofstream(vault() / "notes.txt") << "not a script";
  std::ofstream(vault() / (kMineB.text() + ".json.unreadable")) << "kept aside";
  // Neither name ends in ".json", so the stamp does not move although the vault now holds two more
  // files.
  EXPECT_FALSE(lib.poll());
  EXPECT_EQ(lib.stamp_now().entries.size(), 1u);
  std::ofstream(vault() / "broken.json") << "{";
  // A broken file still changes the stamp, so poll reports it, but it does not decode and
  // therefore never enters the list.
  EXPECT_TRUE(lib.poll());
  EXPECT_EQ(lib.mine.size(), 1u);
  // A link is stamped as itself: what it points at may change without the stamp moving.
  fs::create_symlink(vault() / "notes.txt", vault() / "link.json");
  const FolderStamp stamp = lib.stamp_now();
  // The target grows while the link's own size and time stay the same.
  std::ofstream(vault() / "notes.txt", std::ios::app) << " grown";
  EXPECT_EQ(lib.stamp_now(), stamp);
}

TEST_F(ScriptLibraryTest, PendingTextIsWrittenOnlyByTheTimerAfterASecondsPause) {
  // The editor's 250 ms task: write when a whole second has passed since the last keystroke.
  put_mine(kMineB, "Mine", {"start"});
  ScriptLibrary lib = library();
  ASSERT_TRUE(lib.choose(kMineB.text()));
  // Repeats the editor's condition for writing, with the time handed in so that no real waiting is
  // needed.
  const auto tick = [&](Clock::time_point now) {
    const OpenScript& o = *lib.open;
    if (o.dirty && !o.lost && o.last_typed && now - *o.last_typed >= std::chrono::seconds(1)) lib.flush();
  };
  const auto stored = [&] { return storage().load(kMineB)->chapters.front(); };
  using std::chrono::milliseconds;
  Clock::time_point now = t0_;
  std::string text = "start";
  // Six keystrokes 0.9 s apart, the last at 4.5 s. Were the pause counted from the first
  // keystroke, the tick at 1.15 s would already write and the check after the loop would fail.
  for (int key = 0; key < 6; ++key) {
    text += "!";
    lib.edit(text, now);
    for (int quarter = 0; quarter < 3; ++quarter) {  // 0.9 s pauses: ticks at 0.25, 0.5, 0.75 s
      tick(now + milliseconds(250 * (quarter + 1)));
    }
    now += milliseconds(900);
  }
  EXPECT_EQ(stored(), "start");
  // The loop leaves now at 5.4 s, so this tick falls at 5.5 s, exactly one second after the last
  // keystroke; the limit itself counts as passed.
  tick(now + milliseconds(100));  // 1.0 s after the last keystroke
  EXPECT_EQ(stored(), text);
  EXPECT_FALSE(lib.open->dirty);
}

}  // namespace
}  // namespace corvelin::app::scripts
