// A sitting killed with SIGKILL while it records loses at most the fragment being written: the helper program
// records a camera movie with sound in real time and is killed about 5.3 s after it started; recovery then seals
// what it left and reads it back.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/testing/checkout.h"
#include "format/package/package_layout.h"
#include "format/package/prompter_project.h"
#include "media/io/ffmpeg/locate.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "record/package/recovery.h"
#include "record/package/testing/test_movies.h"

namespace corvelin::record {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The helper with its standard output on a pipe.
struct Helper {
  // Both stay -1 when the pipe can't be made, and a failed fork also gives a pid of -1, so a pid
  // above 0 is the sign of a started child.
  pid_t pid = -1;
  int output = -1;
};

// Runs the helper with the folder as its one argument. The parent closes its own copy of the write
// end; while it stayed open, a read would never report the end of the pipe after the helper is
// gone. The caller has to reap the pid and close the descriptor.
Helper start_helper(const fs::path& folder) {
  // Built before the fork, so the child has nothing to allocate between fork and exec.
  const std::string program = (checkout::build() / "record_kill_helper").string();
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  const pid_t pid = ::fork();
  // If execl fails, _exit ends the child without running the exit handlers it inherited from the
  // test program.
  if (pid == 0) {
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    ::execl(program.c_str(), program.c_str(), folder.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  return Helper{pid, pipe_ends[0]};
}

// Waits at most `limit` for the line to come on the pipe.
bool wait_for_line(int fd, const std::string& line, std::chrono::seconds limit) {
  // Keeps what has come so far, as a line may arrive split over several reads.
  std::string seen;
  const auto until = Clock::now() + limit;
  while (Clock::now() < until) {
    pollfd ready{fd, POLLIN, 0};
    // Waiting in steps of 100 ms lets the loop look at its deadline while the helper is silent; an
    // interrupted poll is simply tried again.
    if (::poll(&ready, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // At the end of the pipe no further line can come, so this gives up before the limit.
    if (got <= 0) return false;
    seen.append(buffer, static_cast<std::size_t>(got));
    // The newline keeps "segment 2" from matching the start of "segment 20".
    if (seen.find(line + "\n") != std::string::npos) return true;
  }
  return false;
}

// Searches subfolders too, for names such as ".manifest.json.tmp-123".
std::vector<fs::path> hidden_temporaries(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with('.') && name.find(".tmp-") != std::string::npos) found.push_back(entry.path());
  }
  return found;
}

TEST(RecoveryAfterAKill, TheKilledSegmentIsSealedWithAllButItsLastFragment) {
  const auto probe = test_ffprobe();
  if (!probe) {
    if (std::getenv("CI")) FAIL() << "ffprobe is missing";
    GTEST_SKIP() << "no ffprobe to read the movies back with";
  }
  testing_support::ScratchFolder scratch("recovery-kill");
  const Clock::time_point started = Clock::now();
  Helper helper = start_helper(scratch.path());
  ASSERT_GT(helper.pid, 0);
  const bool rolled = wait_for_line(helper.output, "segment 2", std::chrono::seconds(20));
  const Clock::time_point second_began = Clock::now();
  // Counted from the helper's start, not from the second segment, so a slow start shortens that
  // segment instead of delaying the kill.
  if (rolled) std::this_thread::sleep_until(started + std::chrono::milliseconds(5'300));
  ::kill(helper.pid, SIGKILL);
  const Clock::time_point killed = Clock::now();
  int status = 0;
  ::waitpid(helper.pid, &status, 0);  // reaped, so its temporaries count as a gone writer's
  ::close(helper.output);
  // Checked after the kill and the reaping, because a failed assertion returns at once and would
  // leave the helper recording.
  ASSERT_TRUE(rolled) << "the helper never began its second segment";
  ASSERT_TRUE(WIFSIGNALED(status));

  fs::path package;
  for (const auto& entry : fs::directory_iterator(scratch.path())) package = entry.path();
  ASSERT_TRUE(format::PrompterProjectLayout::is_project_package_url(package)) << package;

  const auto offered = interrupted_sittings(package);
  ASSERT_EQ(offered.size(), 1u);
  // Segment 1 was closed and listed before the kill; segment 2 is on the disk but unlisted.
  EXPECT_EQ(offered[0].closed_segments, 1u);
  EXPECT_TRUE(offered[0].unfinished_seconds);

  auto recovered = recover_package(package, Date::now());
  ASSERT_TRUE(recovered) << recovered.error().message;
  ASSERT_EQ(recovered->size(), 1u);
  const Recovered& sitting = recovered->front().second;
  EXPECT_EQ(sitting.recovered_segments, std::vector<std::int64_t>{2});
  const fs::path folder = recovered->front().first;
  EXPECT_EQ(sitting.sealed, std::vector<fs::path>{folder / "camera/seg-002.mov"});
  ASSERT_EQ(sitting.manifest.segments.size(), 2u);

  // At most the fragment being written (2 s) and the picture being taken are lost.
  const double recorded = std::chrono::duration<double>(killed - second_began).count();
  // If the second segment began 1.3 s after the start, about 4.0 s were recorded, and at least 4.0
  // - 2.0 - 0.033 = 1.967 s must be there.
  EXPECT_GE(sitting.manifest.segments[1].duration, recorded - 2.0 - 1.0 / 30) << "recorded " << recorded << " s";
  EXPECT_NEAR(sitting.manifest.segments[0].duration, 1.0, 0.1);

  for (const char* file : {"camera/seg-001.mov", "camera/seg-002.mov"}) {
    const auto streams = av::ffmpeg::execute(
        *probe, {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", (folder / file).string()});
    ASSERT_TRUE(streams) << file << ": " << streams.error().text();
    EXPECT_EQ(*streams, "h264\naac\n") << file;
    // Counting frames makes ffprobe decode the movie instead of reading its headers alone. The
    // count itself isn't compared.
    const auto decoded =
        av::ffmpeg::execute(*probe, {"-v", "error", "-count_frames", "-show_entries", "stream=nb_read_frames", "-of",
                                     "csv=p=0", (folder / file).string()});
    ASSERT_TRUE(decoded) << file;
  }
  EXPECT_TRUE(hidden_temporaries(package).empty());
  EXPECT_EQ(format::PrompterProjectStore::load_metadata(package)->state,
            format::PrompterProjectMetadataState::recovered);

  // The manifest is finished by now, so a second run has no sitting to report.
  auto again = recover_package(package, Date::now());
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_TRUE(again->empty());
}

}  // namespace
}  // namespace corvelin::record
