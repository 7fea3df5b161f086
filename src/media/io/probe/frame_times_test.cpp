/*
 * Runs the frame-time cache against real files in a scratch project, with movies made on the spot
 * by the ffmpeg command line tool. The tests cover how keys are formed, that a good cache file
 * stands in for the movie and a bad one is replaced, that failed reads leave nothing on disk, and
 * that concurrent saves of one file don't disturb each other.
 */
#include "media/io/probe/frame_times.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/files/testing/scratch_home.h"
#include "core/model/media_item.h"

namespace corvelin::av::frame_times {
namespace {

namespace fs = std::filesystem;
using project_folder::ProjectFolder;

// The id is the same for each item because neither the key nor the cache file's name depends on
// it.
MediaItem item(std::string path, std::optional<std::string> fingerprint = std::nullopt) {
  MediaItem m = MediaItem::with_id("med_abcdefgh", std::move(path), MediaKind::video, MediaRole::other);
  m.fingerprint = std::move(fingerprint);
  return m;
}

// Member order matters: home_ must be constructed before folder_, whose path lies under its root.
class FrameTimesFiles : public ::testing::Test {
 protected:
  FrameTimesFiles() : home_("frame-times"), folder_(ProjectFolder::create(home_.root() / "project")) {
    fs::create_directories(folder_.folder());
  }
  fs::path cache_file(const std::string& key) const { return folder_.cache_folder() / "frametimes" / (key + ".bin"); }
  // The arguments reach the shell unquoted so that they split into words; only the output path is
  // quoted. ASSERT_EQ leaves just this helper, so a failed command marks the test as failed but
  // its body goes on.
  void ffmpeg(const std::string& arguments, const std::string& name) const {
    const std::string command =
        fmt::format("ffmpeg -nostdin -v error -y {} '{}'", arguments, (folder_.folder() / name).string());
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  ScratchHome home_;
  ProjectFolder folder_;
};

TEST_F(FrameTimesFiles, Keys) {
  const fs::path file = folder_.folder() / "a";
  std::ofstream(file) << std::string(1000, 'x');
  // Pins the modification time so that the key can be written out: 1,700,000,000 s is
  // 1700000000000 in the key's milliseconds.
  const timespec when[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), when, 0), 0);

  EXPECT_EQ(FrameTimes::cache_key(item("a", "abc"), file), "v1-abc");
  // A missing file is no obstacle here, since the fingerprint alone makes the key.
  EXPECT_EQ(FrameTimes::cache_key(item("a", "abc"), folder_.folder() / "missing"), "v1-abc");
  // 2b606 is the hash of the stored path "a", not of the absolute path of the file.
  EXPECT_EQ(FrameTimes::cache_key(item("a"), file), "v1-1000-1700000000000-2b606");
  EXPECT_EQ(FrameTimes::cache_key(item("a", ""), file), "v1-1000-1700000000000-2b606");
  EXPECT_EQ(FrameTimes::cache_key(item("a"), folder_.folder() / "missing"), std::nullopt);
}

TEST_F(FrameTimesFiles, ReadsTheMovieOnceAndReplacesABadCacheFile) {
  ffmpeg("-f lavfi -i testsrc=size=64x48:rate=30:duration=0.2 -c:v libx264 -bf 0 -video_track_timescale 600",
         "clip.mov");
  const MediaItem clip = item("clip.mov", "fp");
  const fs::path cached = cache_file("v1-fp");
  fs::create_directories(cached.parent_path());
  // Twelve bytes aren't a whole number of 8-byte times, so load refuses the file and the movie
  // must be read.
  std::ofstream(cached) << std::string(12, 'x');

  // 0.2 s at 30 frames a second is 6 frames, each 1/30 s or 705,600,000 / 30 = 23,520,000 flicks
  // after the last. At 8 bytes a frame the cache file comes to 48 bytes.
  const std::vector<Time> want = {Time{0},          Time{23'520'000}, Time{47'040'000},
                                  Time{70'560'000}, Time{94'080'000}, Time{117'600'000}};
  EXPECT_EQ(FrameTimes::read_item(clip, folder_), want);
  EXPECT_EQ(FrameTimes::load(cached), want);
  EXPECT_EQ(read_whole_file(cached)->size(), 48u);

  // Later reads come from the cache file, whatever the movie has become.
  fs::remove(folder_.folder() / "clip.mov");
  // With the movie gone, only the cache can give this answer; the fingerprint keeps the key the
  // same.
  EXPECT_EQ(FrameTimes::read_item(clip, folder_), want);
  // Only the cache file is left in the folder: no temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(cached.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(FrameTimesFiles, MovieWithoutVideoWritesNothing) {
  ffmpeg("-f lavfi -i sine=duration=0.2 -c:a aac", "sound.m4a");
  EXPECT_EQ(FrameTimes::read_item(item("sound.m4a", "fp"), folder_), std::nullopt);
  EXPECT_EQ(FrameTimes::read_item(item("missing.mov", "fp"), folder_), std::nullopt);
  // The folder is made by save, which neither failed read reaches.
  EXPECT_FALSE(fs::exists(folder_.cache_folder() / "frametimes"));
}

TEST_F(FrameTimesFiles, LoadRefusesBadSizesAndSavesFromManyThreadsAgree) {
  const fs::path path = cache_file("k");
  for (const std::size_t size : {0, 7, 12}) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << std::string(size, '\1');
    EXPECT_EQ(FrameTimes::load(path), std::nullopt) << size;
  }
  // A folder in place of the file is also refused rather than read.
  EXPECT_EQ(FrameTimes::load(path.parent_path()), std::nullopt);

  // -1 tests that the sign survives the round trip, 2^40 that more than 32 bits are kept.
  const std::vector<Time> times = {Time{-1}, Time{0}, Time{std::int64_t{1} << 40}};
  std::vector<std::thread> savers;
  for (int i = 0; i < 8; ++i) savers.emplace_back([&] { FrameTimes::save(times, path); });
  for (auto& t : savers) t.join();
  // The threads write identical bytes, so the result is the same whichever finishes last.
  EXPECT_EQ(FrameTimes::load(path), times);
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
  // A folder in the way is no error the caller sees.
  FrameTimes::save(times, path / "below-a-file.bin");
}

}  // namespace
}  // namespace corvelin::av::frame_times
