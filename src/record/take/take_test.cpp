/*
 * Checks the handle that controls a take, the file that keeps disk space in reserve, and the
 * recognition of a full disk. The handle tests run without an engine: the fixture keeps the far
 * ends of the channels, so a test reads what a verb sent and supplies the take's end itself. Time
 * comes from a clock moved by hand, so the moments compared are exact. The reserve tests use real
 * files in a temporary folder named by process id, which keeps parallel runs apart.
 */
#include "record/take/take.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "core/files/atomic_write.h"
#include "record/take/disk_full.h"
#include "record/take/disk_reserve.h"
#include "record/take/testing/manual_take_clock.h"

namespace corvelin::record {
namespace {

namespace fs = std::filesystem;

// Plays the engine's side: the take gets the sending end of the inbox and the receiving ends of
// events and end, and the opposite ends stay here. The clock and queues are shared with the take,
// so a test can move time or push items directly.
struct Handle {
  std::shared_ptr<ManualTakeClock> clock = std::make_shared<ManualTakeClock>(Time{1000});
  std::shared_ptr<MovieQueue> camera = std::make_shared<MovieQueue>(clock, 120, 192'000);
  std::shared_ptr<CursorQueue> cursor = std::make_shared<CursorQueue>();
  std::optional<ChannelReceiver<Msg>> inbox;
  std::optional<ChannelSender<TakeEvent>> events;
  std::optional<ChannelSender<TakeEnd>> end;
  std::unique_ptr<Take> take;

  Handle() {
    auto [inbox_send, inbox_receive] = make_unbounded_channel<Msg>();
    auto [event_send, event_receive] = make_unbounded_channel<TakeEvent>();
    auto [end_send, end_receive] = make_unbounded_channel<TakeEnd>();
    inbox.emplace(std::move(inbox_receive));
    events.emplace(std::move(event_send));
    end.emplace(std::move(end_send));
    take = std::make_unique<Take>(std::make_shared<Inbox>(std::move(inbox_send)), std::move(event_receive),
                                  std::move(end_receive), clock, std::make_shared<PrompterSlot>(), camera, nullptr,
                                  cursor);
  }

  std::vector<AppCommand> sent() {
    std::vector<AppCommand> out;
    for (auto& message : inbox->drain()) out.push_back(std::get<take_message::App>(message).command);
    return out;
  }
};

TEST(TakeHandle, VerbsHoldEveryQueueFromTheirMomentBeforeTheySend) {
  Handle handle;
  handle.take->pause();
  handle.clock->advance(Time{500});
  handle.take->chapter(4);
  handle.take->marker("Intro", format::RecordingMarkerType::manual);
  const auto sent = handle.sent();
  ASSERT_EQ(sent.size(), 3u);
  const auto& pause = std::get<app_command::Pause>(sent[0]);
  const auto& chapter = std::get<app_command::Chapter>(sent[1]);
  // Holds are numbered from 1 in the order of the presses, and a command carries the clock's time
  // at its press: 1000 for the pause, 1500 after the advance.
  EXPECT_EQ(pause.hold, 1u);
  EXPECT_EQ(pause.at, Time{1000});
  EXPECT_EQ(chapter.hold, 2u);
  EXPECT_EQ(chapter.at, Time{1500});
  EXPECT_EQ(chapter.index, 4);
  EXPECT_EQ(std::get<app_command::Marker>(sent[2]).at, Time{1500});

  // The pointer queue holds from the earlier press until both holds are released.
  handle.cursor->push(cursor_item::Position{Time{1200}, 0.5, 0.5, {}, {}, false});
  // The item at 1200 lies between the holds made at 1000 and 1500. Releasing the later hold first
  // leaves hold 1 in force, so the item must stay back.
  handle.take->cursor_queue()->release(2);
  EXPECT_TRUE(handle.cursor->take_until(Time{5000}).empty());
  handle.take->cursor_queue()->release(1);
  EXPECT_EQ(handle.cursor->take_until(Time{5000}).size(), 1u);
}

TEST(TakeHandle, AnEndedEngineIgnoresVerbsAndTheEndArrivesOnce) {
  Handle handle;
  TakeEnd report;
  report.ending = TakeEnding::disk_full;
  handle.end->send(report);
  // Destroying the receiver closes the inbox, as an engine that has ended would.
  handle.inbox.reset();
  handle.take->retake();  // nobody listens: no crash, no report
  const auto end = handle.take->wait_for_end(0);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->ending, TakeEnding::disk_full);
  EXPECT_FALSE(handle.take->wait_for_end(0));
}

TEST(DiskReserve, HoldsItsBytesOnTheDiskAndIsRemovedWhenDropped) {
  const fs::path folder = fs::temp_directory_path() / ("disk-reserve-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  auto reserve = make_disk_reserve(folder, 32'000'000);
  ASSERT_TRUE(reserve);
  EXPECT_EQ(reserve->path.filename(), ".disk-reserve.tmp-" + std::to_string(::getpid()));
  struct stat info {};
  ASSERT_EQ(::stat(reserve->path.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 32'000'000);
  // st_blocks counts units of 512 bytes, so 32,000,000 bytes need at least 62,500 of them; a
  // sparse file would pass the size check and fail here.
  EXPECT_GE(static_cast<std::int64_t>(info.st_blocks) * 512, 32'000'000) << "the space is allocated, not sparse";
  drop_disk_reserve(reserve);
  EXPECT_FALSE(reserve);
  EXPECT_TRUE(fs::is_empty(folder));

  EXPECT_FALSE(make_disk_reserve(folder, 0));
  EXPECT_FALSE(make_disk_reserve(folder / "missing", 1000)) << "no folder, no reserve";
  EXPECT_TRUE(fs::is_empty(folder));
  fs::remove_all(folder);
}

// Another copy of the program in a process-id namespace of its own names its reserve with an id that may mean
// no process here: a sweep of the package leaves it while its take holds it, and takes it once nobody does.
TEST(DiskReserve, ASweepLeavesAHeldReserveWhateverItsProcessIdAndTakesAKilledTakes) {
  const fs::path folder = fs::temp_directory_path() / ("disk-reserve-sweep-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  // A child that has exited and been waited for supplies an id that no running process is expected
  // to have.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const fs::path elsewhere = folder / (".disk-reserve.tmp-" + std::to_string(child));

  auto reserve = make_disk_reserve(folder, 1'000'000);
  ASSERT_TRUE(reserve);
  // Renaming changes the name and not the open file, so the reserve stays held under the dead id.
  fs::rename(reserve->path, elsewhere);
  remove_stale_temporaries_in(folder);
  EXPECT_TRUE(fs::exists(elsewhere)) << "held by a live take";
  reserve.reset();  // the take killed: its lock goes with the process
  remove_stale_temporaries_in(folder);
  EXPECT_FALSE(fs::exists(elsewhere));

  // A killed take's reserve under this process's own name is taken over, not refused.
  const fs::path own = folder / (".disk-reserve.tmp-" + std::to_string(::getpid()));
  { std::ofstream(own) << "left"; }
  reserve = make_disk_reserve(folder, 4096);
  ASSERT_TRUE(reserve);
  EXPECT_EQ(fs::file_size(own), 4096u);
  drop_disk_reserve(reserve);
  EXPECT_TRUE(fs::is_empty(folder));
  fs::remove_all(folder);
}

TEST(DiskFull, ErrorsAndWordsThatMeanAFullDisk) {
  struct Case {
    std::string_view text;
    bool full;
  };
  // The phrases match in either case and inside a longer text; other failures and an empty text
  // must not pass for a full disk.
  const Case cases[] = {
      {"No space left on device", true},
      {"The movie writer failed: NOT ENOUGH SPACE on the volume", true},
      {"DISK FULL", true},
      {"Not enough disk to go on", true},
      // How a writer passes on EFBIG (a file size limit) and EDQUOT.
      {"The movie couldn't be written: File too large", true},
      {"Disk quota exceeded", true},
      {"Permission denied", false},
      {"The movie writer stuck.", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(says_disk_full(c.text), c.full) << c.text;
  EXPECT_TRUE(is_disk_full(std::error_code(ENOSPC, std::generic_category())));
  EXPECT_TRUE(is_disk_full(std::error_code(EDQUOT, std::system_category())));
  EXPECT_TRUE(is_disk_full(std::error_code(EFBIG, std::generic_category())));
  EXPECT_FALSE(is_disk_full(std::error_code(EACCES, std::generic_category())));
  EXPECT_FALSE(is_disk_full(std::error_code()));
}

}  // namespace
}  // namespace corvelin::record
