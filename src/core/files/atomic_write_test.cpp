/*
 * Runs the atomic-write functions against real files in a folder made fresh for each test. Content
 * first goes to a hidden temporary beside the target and reaches the target's name by a commit or
 * publish step, so tests look both at what the target holds and at the exact names left in the
 * folder. Temporary names carry a process id, which the sweep uses to tell leftovers from work in
 * progress: tests take an ended id from a reaped child and a running one from themselves. Threads
 * and a forked child stand in for competing writers.
 */
#include "core/files/atomic_write.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder named for the process and the test, so that test processes
// running side by side don't meet and folder listings can be compared exactly.
class AtomicWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvelin-atomic-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A crashed run with the same process id may have left the folder filled; a missing one is no
    // error here.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A file that can't be opened reads as empty text, so a comparison with "" alone does not prove
  // that the file exists.
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
};

// Each version is shorter than the one before it, down to nothing, so bytes kept from an older
// version would show in the comparison.
TEST_F(AtomicWrite, ReplacesWholeAndLeavesNoTemporary) {
  const fs::path target = dir_ / "project.json";
  ASSERT_TRUE(write_atomically("first version, long", target));
  // A stale temporary of the same name from an earlier failure is simply reused.
  std::ofstream(atomic_temporary_path(target)) << "stale";
  ASSERT_TRUE(write_atomically("second", target));
  EXPECT_EQ(read(target), "second");
  ASSERT_TRUE(write_atomically("", target));
  EXPECT_EQ(read(target), "");
  EXPECT_FALSE(fs::exists(atomic_temporary_path(target)));
  // One entry is the target itself, so no helper file of any name remains.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(AtomicWrite, TemporaryIsHiddenBesideTheTarget) {
  const fs::path tmp = atomic_temporary_path(dir_ / "project.json");
  // A rename works only within one file system, which sharing the target's folder provides for.
  EXPECT_EQ(tmp.parent_path(), dir_);
  EXPECT_EQ(tmp.filename().string(), ".project.json.tmp-" + std::to_string(::getpid()));
}

TEST_F(AtomicWrite, MissingFolderFailsAndCreatesNothing) {
  auto r = write_atomically("x", dir_ / "missing" / "a.json");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), std::errc::no_such_file_or_directory);
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(AtomicWrite, FailedRenameKeepsTheTargetAndRemovesTheTemporary) {
  const fs::path target = dir_ / "taken";
  fs::create_directories(target / "inside");  // a non-empty folder cannot be replaced by a file
  auto r = write_atomically("x", target);
  ASSERT_FALSE(r);
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_FALSE(fs::exists(atomic_temporary_path(target)));
}

TEST_F(AtomicWrite, PrivateFilesAreOwnerOnly) {
  const fs::path target = dir_ / "tokens.json";
  ASSERT_TRUE(write_atomically("secret", target, kPrivateFileMode));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // st_mode also holds the file type; the mask leaves just the permission bits.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AtomicWrite, TemporaryNameForOddTargets) {
  const std::string pid = std::to_string(::getpid());
  struct Case {
    std::string target, temporary;
  } cases[] = {
      {"a/b/", "a/.b.tmp-" + pid},  // the folder's own name, beside it
      {"a/b/.", "a/.b.tmp-" + pid},
      {"b", ".b.tmp-" + pid},
      {"/", "/..tmp-" + pid},                              // no last name: the empty text
      {"a/\xFF.json", "a/.\xEF\xBF\xBD.json.tmp-" + pid},  // bad bytes read as U+FFFD
  };
  // Compares the native text, because path equality goes element by element and would take a
  // doubled separator for a single one.
  for (const Case& c : cases) EXPECT_EQ(atomic_temporary_path(c.target).native(), c.temporary) << c.target;
  // A caller-chosen fallback stands in for a missing or undecodable name.
  EXPECT_EQ(atomic_temporary_path("p/..", "project").native(), "p/../.project.tmp-" + pid);
  // The byte \xFF is not valid UTF-8. Without a fallback it turns into U+FFFD, as in the table
  // above; with one, the whole name gives way to "project".
  EXPECT_EQ(atomic_temporary_path("p/\xFF", "project").native(), "p/.project.tmp-" + pid);
  // A readable name wins over the fallback.
  EXPECT_EQ(atomic_temporary_path("p/t.json", "project").native(), "p/.t.json.tmp-" + pid);
}

// A process that has ended, by its id: it is no longer running.
pid_t ended_process() {
  const pid_t child = ::fork();
  // _Exit skips the exit handlers and stream flushing that the child inherited from the test
  // process.
  if (child == 0) std::_Exit(0);
  // Waiting also reaps the child: as a zombie it would still occupy its id. Once reaped, the id is
  // free, so callers count on the system not giving it out again during the test.
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST_F(AtomicWrite, StreamedWritesKeepTheExtensionAndPublishOnlyWhenCommitted) {
  struct Case {
    std::string target, name, extension;
  } cases[] = {
      {"cut.mp4", "cut", "mp4"},                 // an encoder that picks the format by name still can
      {"archive.tar-gz", "archive.tar-gz", ""},  // an extension the sweep would not know stays inside
      {"notes", "notes", ""},
  };
  for (const Case& c : cases) {
    // Dropped uncommitted at the end of each turn, so these three targets add nothing to the final
    // count of the folder.
    const StreamedWrite write(dir_ / c.target);
    EXPECT_EQ(write.temporary().parent_path(), dir_) << c.target;
    const std::string name = write.temporary().filename().native();
    // Splits the temporary's name back into its parts: cut.mp4 gives "cut" and "mp4", while
    // archive.tar-gz stays whole with an empty extension.
    const std::optional<MarkedTemporary> parts = marked_temporary_parts(name);
    ASSERT_TRUE(parts) << write.temporary();
    EXPECT_EQ(parts->name, c.name) << c.target;
    EXPECT_EQ(parts->extension, c.extension) << c.target;
  }

  const fs::path target = dir_ / "movie.mov";
  std::ofstream(target) << "the previous movie";
  {
    // Leaves its scope without commit(), which must discard the half-written file and not touch
    // the target.
    StreamedWrite dropped(target);
    std::ofstream(dropped.temporary()) << "half a movie";
  }
  EXPECT_EQ(read(target), "the previous movie");
  {
    StreamedWrite out(target);
    // The unnamed stream is flushed and closed at the end of this statement, so the content is
    // complete before commit().
    std::ofstream(out.temporary()) << "the new movie";
    ASSERT_TRUE(out.commit());
  }
  EXPECT_EQ(read(target), "the new movie");
  {
    StreamedWrite empty(dir_ / "never.mov");
    // Nothing was ever written at the temporary path, so there is no file to publish and commit()
    // has to say so.
    EXPECT_EQ(empty.commit().error(), std::errc::no_such_file_or_directory);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "no temporary, no lock";
}

// What writes killed in ended processes left is swept whatever its name; what running processes are writing,
// a writer's locked file whose process id names no process here (one of another process-id namespace), what is
// not named as a temporary and what is no file stay.
TEST_F(AtomicWrite, TheSweepRemovesOnlyTemporariesOfEndedProcesses) {
  const std::string ended = std::to_string(ended_process());
  const std::string running = std::to_string(::getpid());
  // The last name is a temporary made for a file that itself had a temporary's name: a dot, then
  // .cut.tmp-N.mp4, then .tmp-N and the extension mdat.
  const std::vector<std::string> gone = {".settings.json.tmp-" + ended, ".cut.tmp-" + ended + ".mp4",
                                         "..cut.tmp-" + ended + ".mp4.tmp-" + ended + ".mdat"};
  // Each name misses one condition: the process is running, the leading dot is absent, the id
  // starts with a letter, the extension is not one the sweep knows, or the name has no mark at
  // all.
  std::vector<std::string> kept = {".cut.tmp-" + running + ".mp4", "cut.tmp-" + ended, ".cut.tmp-x" + ended,
                                   ".cut.tmp-" + ended + ".tar-gz", "movie.mp4"};
  for (const std::string& name : gone) std::ofstream(dir_ / name) << "x";
  for (const std::string& name : kept) std::ofstream(dir_ / name) << "x";
  // Well named and of an ended process, but a folder, so it is expected to stay.
  fs::create_directory(dir_ / (".folder.tmp-" + ended));
  // Written by a process that holds its file's lock, under an id that is no process here.
  const std::string held = ".project.json.tmp-" + ended;
  // The pipe lets the parent wait until the child holds its lock; otherwise the sweep could run
  // before the file exists.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t writer = ::fork();
  if (writer == 0) {
    // O_EXCL makes the open fail if the name is taken, so the child locks a file that it made
    // itself.
    const int fd = ::open((dir_ / held).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    // The byte is sent only after the lock is held. On a failure the child exits, which closes its
    // end of the pipe.
    if (fd < 0 || !hold_new_file(fd, dir_ / held) || ::write(ready[1], "w", 1) != 1) std::_Exit(1);
    for (;;) ::pause();
  }
  const auto stop = [writer] {
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
  };
  ::close(ready[1]);
  char said = 0;
  // The parent has closed its own writing end by now, so a child that died gives end of file and a
  // read of 0 instead of a wait without end.
  const bool holding = ::read(ready[0], &said, 1) == 1;
  ::close(ready[0]);
  // A failing ASSERT_TRUE returns from the test at once, so the child has to be stopped before it.
  if (!holding) stop();
  ASSERT_TRUE(holding);
  // Added only now because the loop above creates every name in kept, and this file had to be made
  // by the child.
  kept.push_back(held);
  remove_stale_temporaries_in(dir_);
  // The child must outlive the sweep: its lock goes when it dies.
  stop();
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir_)) left.push_back(entry.path().filename());
  std::vector<std::string> expected = kept;
  expected.push_back(".folder.tmp-" + ended);
  // Directory iteration has no fixed order, so both lists are sorted before they are compared.
  std::sort(left.begin(), left.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

// The names in a folder, sorted.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(AtomicWrite, NoReplacePublishWritesANewFileAndNeverTakesOverAName) {
  const fs::path target = dir_ / "copy.vantle";
  ASSERT_TRUE(publish_new_file("the copy", target, kPrivateFileMode));
  EXPECT_EQ(read(target), "the copy");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"copy.vantle"});

  // Whatever stands at the name stays as it was, a folder (which a plain rename replaces when empty) and a
  // link to nowhere included, and no temporary is left.
  struct Taken {
    std::string name;
    // Puts something at the name. The first case does nothing, since copy.vantle already stands
    // there from the publish above.
    void (*make)(const fs::path&);
  } taken[] = {
      {"copy.vantle", [](const fs::path&) {}},
      {"empty", [](const fs::path& p) { fs::create_directory(p); }},
      {"dangling", [](const fs::path& p) { fs::create_symlink("nowhere", p); }},
  };
  for (const Taken& t : taken) {
    t.make(dir_ / t.name);
    // Taken after make and before the publish, so an equal listing afterwards shows that no
    // temporary was left.
    const std::vector<std::string> before = names_in(dir_);
    const auto refused = publish_new_file("another copy", dir_ / t.name);
    ASSERT_FALSE(refused) << t.name;
    EXPECT_TRUE(already_exists(refused.error())) << t.name << ": " << refused.error().message();
    EXPECT_EQ(names_in(dir_), before) << t.name;
  }
  EXPECT_EQ(read(target), "the copy");
  EXPECT_TRUE(fs::is_empty(dir_ / "empty"));
  // Reads the link itself; a check that follows links would find nothing, as its target does not
  // exist.
  EXPECT_EQ(fs::read_symlink(dir_ / "dangling"), "nowhere");
  EXPECT_FALSE(publish_new_file("x", dir_ / "missing" / "file"));
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(AtomicWrite, NoReplacePublishOfAFolderPublishesOnlyWhenAsked) {
  const fs::path target = dir_ / "quote";
  const auto fill = [](const NoReplacePublish& publish, const std::string& text) {
    // The publish object makes nothing at its temporary path, as nothing_made below shows, so this
    // call creates the folder as well as "inner".
    fs::create_directories(publish.temporary() / "inner");
    std::ofstream(publish.temporary() / "graphic.json") << text;
    std::ofstream(publish.temporary() / "inner" / "poster.png") << "png";
  };
  {
    NoReplacePublish dropped(target);
    EXPECT_EQ(dropped.temporary(), atomic_temporary_path(target));
    fill(dropped, "dropped");
  }
  EXPECT_TRUE(fs::is_empty(dir_)) << "a publish dropped unpublished leaves nothing";
  {
    NoReplacePublish publish(target);
    fill(publish, "first");
    ASSERT_TRUE(publish.publish());
  }
  {
    NoReplacePublish second(target);
    fill(second, "second");
    const auto refused = second.publish();
    ASSERT_FALSE(refused);
    EXPECT_TRUE(already_exists(refused.error()));
    EXPECT_FALSE(fs::exists(second.temporary())) << "removed at once, not only when dropped";
  }
  EXPECT_EQ(read(target / "graphic.json"), "first");
  EXPECT_EQ(read(target / "inner" / "poster.png"), "png");
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"quote"});

  NoReplacePublish nothing_made(dir_ / "never");
  EXPECT_EQ(nothing_made.publish().error(), std::errc::no_such_file_or_directory);
}

// A kill between making the temporary and publishing it leaves a temporary named for the target: the sweep
// knows it, and the next publish of the target clears a folder one too. A living process's one stays.
TEST_F(AtomicWrite, TemporariesOfAKilledPublishAreSwept) {
  const std::string ended = std::to_string(ended_process());
  const fs::path file_target = dir_ / "short.vantle";
  const fs::path stale_file = dir_ / (".short.vantle.tmp-" + ended);
  std::ofstream(stale_file) << "half a project";
  // The path passed in carries this process's id and the stale file another, so the sweep has to
  // look past the id to the target's name.
  remove_stale_temporaries(atomic_temporary_path(file_target));
  EXPECT_FALSE(fs::exists(stale_file));

  const fs::path folder_target = dir_ / "quote";
  const fs::path stale_folder = dir_ / (".quote.tmp-" + ended);
  const fs::path living = dir_ / ".quote.tmp-1";  // the init process: running, and not ours to touch
  fs::create_directories(stale_folder / "inner");
  std::ofstream(stale_folder / "inner" / "graphic.json") << "{";
  fs::create_directory(living);
  remove_stale_temporaries(atomic_temporary_path(folder_target));
  EXPECT_TRUE(fs::exists(stale_folder)) << "the general sweep leaves folders";
  // A plain file is published here, yet the ended process's folder of that name is cleared with
  // its contents.
  ASSERT_TRUE(publish_new_file("{}", folder_target));
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{".quote.tmp-1", "quote"}));
}

TEST_F(AtomicWrite, OfRacingPublishesOfOneNameExactlyOneWins) {
  const fs::path target = dir_ / "race.vantle";
  constexpr int kThreads = 8;
  std::vector<int> outcome(kThreads, -1);  // 1 published, 0 refused as taken, -1 failed otherwise
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Even threads go through an extra "." in the path: two spellings of one file must still
      // compete for one name.
      const fs::path through = t % 2 ? target : dir_ / "." / "race.vantle";
      const auto published = publish_new_file(std::string(32 * 1024, static_cast<char>('a' + t)), through);
      // Each thread writes only its own element, so no lock is needed, and the joins come before
      // the results are read.
      outcome[static_cast<std::size_t>(t)] = published ? 1 : already_exists(published.error()) ? 0 : -1;
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(std::count(outcome.begin(), outcome.end(), 1), 1);
  // Seven zeros beside the single 1 also rule out a -1, a thread that failed for another reason.
  EXPECT_EQ(std::count(outcome.begin(), outcome.end(), 0), kThreads - 1);
  EXPECT_EQ(read(target).size(), 32u * 1024u);
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"race.vantle"});
}

TEST_F(AtomicWrite, PublishingWithoutReplacingMovesOnlyToAFreeName) {
  fs::create_directories(dir_ / "made" / "inside");
  std::ofstream(dir_ / "made" / "inside" / "file") << "made";
  fs::create_directory(dir_ / "taken");
  const auto refused = publish_without_replacing(dir_ / "made", dir_ / "taken");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(already_exists(refused.error()));
  EXPECT_EQ(read(dir_ / "made" / "inside" / "file"), "made") << "left where it was";
  ASSERT_TRUE(publish_without_replacing(dir_ / "made", dir_ / "free"));
  EXPECT_EQ(read(dir_ / "free" / "inside" / "file"), "made");
  // The name "made" is gone, so the folder was moved and not copied.
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"free", "taken"}));
  // A missing source is an error too, but must not be reported as a taken name.
  EXPECT_FALSE(already_exists(publish_without_replacing(dir_ / "gone", dir_ / "other").error()));
}

TEST_F(AtomicWrite, StaleTemporaryLinkIsNeverWrittenThrough) {
  const fs::path target = dir_ / "project.json";
  const fs::path outside = dir_ / "outside.txt";
  std::ofstream(outside) << "keep me";
  // Opening this name for writing in the usual way would follow the link and empty outside.txt.
  fs::create_symlink(outside, atomic_temporary_path(target));
  ASSERT_TRUE(write_atomically("new", target));
  EXPECT_EQ(read(outside), "keep me");
  EXPECT_EQ(read(target), "new");
  // Renaming the stale link into place would have made the target a link.
  EXPECT_FALSE(fs::is_symlink(target));

  // A hard link left at the temporary name must not be truncated either.
  fs::create_hard_link(outside, atomic_temporary_path(target));
  // The hard link shares its inode with outside.txt, so the write needs a new file, not the one
  // found at the name.
  ASSERT_TRUE(write_atomically("newer", target));
  EXPECT_EQ(read(outside), "keep me");
  EXPECT_EQ(read(target), "newer");
}

TEST_F(AtomicWrite, PrivateFileDoesNotInheritAStaleTemporarysMode) {
  const fs::path target = dir_ / "tokens.json";
  const fs::path stale = atomic_temporary_path(target);
  std::ofstream(stale) << "stale";
  // The mode passed to open counts only when the file is created, so reusing this one would
  // publish the text with 0777.
  fs::permissions(stale, fs::perms::all);
  ASSERT_TRUE(write_atomically("secret", target, kPrivateFileMode));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AtomicWrite, ConcurrentWritesOfOneTargetLeaveOneCompleteVersion) {
  const fs::path target = dir_ / "shared.json";
  constexpr int kThreads = 4;
  constexpr int kRounds = 50;
  std::vector<std::string> versions;
  // Versions differ in letter and in length, from 65536 to 65539 bytes, so a cut or mixed file
  // matches none of them.
  for (int t = 0; t < kThreads; ++t) versions.push_back(std::string(64 * 1024 + t, static_cast<char>('a' + t)));
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Half the writers name the target through a different but equal path.
      const fs::path through = t % 2 ? target : dir_ / "." / "shared.json";
      for (int i = 0; i < kRounds; ++i)
        if (!write_atomically(versions[static_cast<std::size_t>(t)], through)) ++failures[static_cast<std::size_t>(t)];
    });
  }
  for (auto& th : threads) th.join();
  // The temporary's name holds the process id and nothing of the thread, so all four writers share
  // it; one that lost it to another would be counted here.
  for (int f : failures) EXPECT_EQ(f, 0);
  const std::string content = read(target);
  // Any complete version will do, since the order in which the threads finish is open.
  EXPECT_NE(std::find(versions.begin(), versions.end(), content), versions.end());
  EXPECT_FALSE(fs::exists(atomic_temporary_path(target)));
}

}  // namespace
}  // namespace corvelin
