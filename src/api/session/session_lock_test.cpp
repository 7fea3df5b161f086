/*
 * Exercises claiming, reading, advertising and releasing a project's lock against real files,
 * because the results depend on flock, permissions and renames. The fixture gives each test its
 * own temporary folder and can plant a lock file that nobody holds, for stale or malformed
 * records. Claims come from this process, except where a child process plays the other holder. The
 * checks look both at what the lock functions return and at the file's own text, mode or
 * existence.
 */
#include "api/session/session_lock.h"

#include "api/testing/child_lock_holder.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "core/files/read_whole_file.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

class SessionLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps apart test programs running side by side, the counter the tests within
    // one program.
    root_ = fs::temp_directory_path() / fmt::format("corvelin-lock-{}-{}", ::getpid(), counter_++);
    fs::create_directories(root_ / "Talk");
    project_ = root_ / "Talk" / "Talk.vantle";
  }
  void TearDown() override { fs::remove_all(root_); }

  // Writes the file without taking a flock, so its record looks left behind by a holder that is
  // gone.
  void put_lock_file(const std::string& text, fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
    fs::create_directories(lock_url(project_).parent_path());
    std::ofstream(lock_url(project_), std::ios::binary) << text;
    fs::permissions(lock_url(project_), perms);
  }
  std::string lock_text() { return read_whole_file(lock_url(project_)).value_or("<none>"); }
  mode_t lock_mode() {
    // Zeroed so that a failed stat gives mode 0, which can't match the expected 0600.
    struct stat st {};
    ::stat(lock_url(project_).c_str(), &st);
    return st.st_mode & 0777;
  }

  // Static because googletest builds a new fixture object for each test; a plain member would
  // start at 0 each time.
  static inline int counter_ = 0;
  fs::path root_;
  fs::path project_;
};

TEST_F(SessionLockTest, LockFileLiesInTheStateFolder) {
  EXPECT_EQ(lock_url(project_), root_ / "Talk" / ".vantle" / "Talk.lock");
}

TEST_F(SessionLockTest, ClaimWritesTheRecordPrivatelyAndAdvertiseAddsPortAndToken) {
  auto handle = claim_lock(project_, SessionOwner::app);
  ASSERT_TRUE(handle) << handle.error().to_string();
  EXPECT_EQ(lock_mode(), 0600u);
  const SessionLock held = handle->lock();
  EXPECT_EQ(held.pid, ::getpid());
  const auto read = read_lock(project_);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->pid, held.pid);
  EXPECT_EQ(read->started.iso8601(), held.started.iso8601());  // the file keeps whole seconds

  ASSERT_TRUE(advertise(*handle, 4812, "a/b"));
  const std::string text = lock_text();
  // Doubled braces are fmt's escape for single ones. The exact match pins the key order and the
  // slash written as \/, which read_lock below must turn back into a/b.
  EXPECT_EQ(text, fmt::format(R"({{"owner":"app","pid":{},"port":4812,"started":"{}","token":"a\/b"}})", held.pid,
                              held.started.iso8601()));
  EXPECT_EQ(read_lock(project_)->token, "a/b");
}

TEST_F(SessionLockTest, StaleFileIsClaimedAgainAndMadePrivate) {
  put_lock_file(R"({"owner":"cli","pid":1,"port":9,"started":"2025-01-01T00:00:00Z","token":"t"})",
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(live_lock(project_), std::nullopt);  // pid 1 lives, but nobody holds the flock
  auto handle = claim_lock(project_, SessionOwner::app);
  ASSERT_TRUE(handle);
  EXPECT_EQ(lock_mode(), 0600u);
  // A claim replaces the whole record; a token left from the old one would pass for the new
  // holder's.
  EXPECT_EQ(lock_text().find("token"), std::string::npos);
}

TEST_F(SessionLockTest, SameProcessIsRefusedAndSeesNoLiveHolder) {
  auto first = claim_lock(project_, SessionOwner::app);
  ASSERT_TRUE(first);
  auto second = claim_lock(project_, SessionOwner::cli);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().to_string(), "Locked: Talk.vantle is already open in this process.");
  // The flock is held, but by this process, which live_lock leaves out.
  EXPECT_EQ(live_lock(project_), std::nullopt);
}

TEST_F(SessionLockTest, HolderInAnotherProcess) {
  auto holder = test_lock_holder::hold_in_child(project_, SessionOwner::cli);
  ASSERT_TRUE(holder.holding);
  const pid_t child = holder.pid;
  auto refused = claim_lock(project_, SessionOwner::app);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(),
            fmt::format("Locked: Talk.vantle is open in the app (cli, pid {}). Use its API instead.", child));
  const auto live = live_lock(project_);
  ASSERT_TRUE(live);
  EXPECT_EQ(live->pid, child);

  // A record that can't be read names no holder.
  std::ofstream(lock_url(project_), std::ios::binary | std::ios::trunc) << "garbage";
  // The garbage was written into the same file, not a new one, so the child's flock still refuses
  // the claim; only the owner and pid drop out of the message.
  EXPECT_EQ(claim_lock(project_, SessionOwner::app).error().to_string(),
            "Locked: Talk.vantle is open in the app. Use its API instead.");
  EXPECT_EQ(live_lock(project_), std::nullopt);

  // Waits until the child has exited, and its flock with it, so the next claim can't race against
  // it. The child ends without releasing its handle, so that claim takes over the garbage file.
  holder.release();
  EXPECT_TRUE(claim_lock(project_, SessionOwner::app));
}

// In turn: text that isn't JSON, an unknown owner word, a pid of 2^32 (one past what 32 bits hold,
// and 0 if it were cut down), a missing start time, and a long run of open braces.
TEST_F(SessionLockTest, BadRecordsGiveNone) {
  for (const std::string& text :
       {std::string("garbage"), std::string(R"({"owner":"tv","pid":1,"started":"2025-01-01T00:00:00Z"})"),
        std::string(R"({"owner":"app","pid":4294967296,"started":"2025-01-01T00:00:00Z"})"),
        std::string(R"({"owner":"app","pid":1})"), std::string(100000, '{')}) {
    put_lock_file(text);
    EXPECT_EQ(read_lock(project_), std::nullopt) << text.substr(0, 60);
  }
  put_lock_file(R"({"owner":"app","pid":7,"started":"2025-01-01T00:00:00Z","extra":[1]})");
  ASSERT_TRUE(read_lock(project_));
  EXPECT_EQ(read_lock(project_)->pid, 7);
}

TEST_F(SessionLockTest, ReleaseIsIdempotentAndFollowsARenamedFolder) {
  auto handle = claim_lock(project_, SessionOwner::app);
  ASSERT_TRUE(handle);
  const LockHandle other = handle->borrowed();
  // The path known at claim time is now wrong, so release has to find the file where it lies.
  fs::rename(root_ / "Talk", root_ / "Moved");
  // Borrowing only gives up the release on drop; an explicit release through a borrowed handle
  // ends the claim for both.
  other.release();
  EXPECT_FALSE(fs::exists(root_ / "Moved" / ".vantle" / "Talk.lock"));
  handle->release();
  EXPECT_TRUE(handle->write(handle->lock()));  // no effect after release
  EXPECT_FALSE(fs::exists(root_ / "Moved" / ".vantle" / "Talk.lock"));
}

TEST_F(SessionLockTest, ReleaseLeavesAReplacingFileAlone) {
  {
    auto handle = claim_lock(project_, SessionOwner::app);
    ASSERT_TRUE(handle);
    // Unlinks the held file while its flock lives on through the open descriptor; the file planted
    // next has the same path but is a different file.
    fs::remove(lock_url(project_));
    put_lock_file("theirs");
  }  // dropping the claiming handle releases
  EXPECT_EQ(lock_text(), "theirs");
}

}  // namespace
}  // namespace corvelin
