/*
 * Runs the thumbnail job on small media files and checks the pictures, the stored strip and the
 * errors. Each test gives the job its own scratch folder and a recording context, which shows how
 * often the job asked about cancellation or reported progress. The movie tests rely on the strip's
 * order of work: a check before each picture, progress after every sixteenth, and "strip.json" at
 * the end.
 */
#include "media/analysis/thumbnail_job.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/files/media_io.h"
#include "core/testing/checkout.h"
#include "media/analysis/thumbnails.h"
#include "media/io/stills/still_decoder.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/jobs/job_context.h"
#include "media/jobs/testing/recording_job_context.h"

namespace corvelin {
namespace {

using testing::RecordingJobContext;
using testing_support::ScratchFolder;

const std::string kThumbnailMedia = checkout::testdata().string() + "/media/";

// Reads with the same CacheJSON type the job writes with, so the stored form is tested along with
// the strip.
std::optional<ThumbnailStrip> stored_strip(const ScratchFolder& folder) {
  return media_io::CacheJSON<ThumbnailStrip>::read(folder / "strip.json");
}

TEST(ThumbnailJob, AStillGetsOnePictureWithoutTheContext) {
  const ScratchFolder folder("thumbnail-still");
  RecordingJobContext context;
  // The interval and range mean nothing for a still; they are passed to show that they change
  // neither the single picture nor the context.
  const auto ran = ThumbnailJob::run(kThumbnailMedia + "still.jpg", MediaKind::image, 32, folder.path(), context, 2.0,
                                     TimeRange{Time::from_seconds(1), Time::from_seconds(1)});
  ASSERT_TRUE(ran) << ran.error().text();
  EXPECT_TRUE(context.untouched());
  const std::optional<ThumbnailStrip> strip = stored_strip(folder);
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->files, std::vector<std::string>{"t00000.jpg"});
  EXPECT_EQ(strip->width, 32);
  EXPECT_TRUE(std::filesystem::exists(folder / "t00000.jpg"));
}

// strip_10s.mp4 is 64 x 32 at two frames a second; frame N has video-range luma 16 + 18 (N mod 12).
TEST(ThumbnailJob, AMovieRangeReachesTheStripInSeconds) {
  const ScratchFolder folder("thumbnail-range");
  RecordingJobContext context;
  // 7,056,000,000 and 1,411,200,000 flicks: from 10 s for 2 s would be past the movie, so 2 s for 3 s.
  const auto ran = ThumbnailJob::run(kThumbnailMedia + "strip_10s.mp4", MediaKind::video, 64, folder.path(), context,
                                     1.0, TimeRange{Time::from_seconds(2), Time::from_seconds(3)});
  ASSERT_TRUE(ran) << ran.error().text();
  const std::optional<ThumbnailStrip> strip = stored_strip(folder);
  ASSERT_TRUE(strip);
  // Three seconds at one picture a second is three slots, at 2, 3 and 4 s. Names count from the
  // start of the range, not from the start of the movie.
  EXPECT_EQ(strip->files, (std::vector<std::string>{"t00000.jpg", "t00001.jpg", "t00002.jpg"}));
  EXPECT_EQ(strip->interval, 1.0);
  const auto first = av::platform::decode_still(folder / "t00000.jpg");
  ASSERT_TRUE(first);
  // Red of the centre pixel, row 16 and column 32. Frame 4 has luma 16 + 72 = 88, which is 72 /
  // 219 or about 0.33 in full range. Neighbouring frames differ by 18 / 219, about 0.08, so the
  // 0.03 allowed for JPEG loss still tells them apart.
  EXPECT_NEAR(first->pixels[(16 * 64 + 32) * 4], 18.0 * 4 / 219.0, 0.03);  // frame 4, at 2 s
  EXPECT_EQ(context.checks, 3);                                            // one before each picture
}

TEST(ThumbnailJob, ACancelledStripLeavesNoStripFile) {
  const ScratchFolder folder("thumbnail-cancel");
  RecordingJobContext context(2);
  const auto ran = ThumbnailJob::run(kThumbnailMedia + "strip_10s.mp4", MediaKind::video, 64, folder.path(), context,
                                     1.0, std::nullopt);
  ASSERT_FALSE(ran);
  // The error from the check comes through the picture maker and the job unchanged.
  EXPECT_EQ(ran.error(), cancellation_error());
  EXPECT_FALSE(std::filesystem::exists(folder / "strip.json"));
}

TEST(ThumbnailJob, AFolderRemovedDuringTheStripFailsTheLastWrite) {
  const ScratchFolder scratch("thumbnail-vanished");
  const std::filesystem::path folder = scratch / "entry";
  std::filesystem::create_directories(folder);
  RecordingJobContext context;
  // Sixteen pictures: the one progress report comes after the last of them.
  context.on_progress = [&](double) { std::filesystem::remove_all(folder); };
  const auto ran =
      ThumbnailJob::run(kThumbnailMedia + "strip_10s.mp4", MediaKind::video, 64, folder, context, 0.625, std::nullopt);
  ASSERT_EQ(context.fractions.size(), 1u);
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error(), MediaError::failed("No such file or directory"));
}

TEST(ThumbnailJob, ThePictureMakersErrorsPassThrough) {
  const ScratchFolder folder("thumbnail-errors");
  RecordingJobContext context;
  const auto sound = ThumbnailJob::run(checkout::testdata().string() + "/media/sound_s24.wav", MediaKind::audio, 64,
                                       folder.path(), context, 1.0, std::nullopt);
  ASSERT_FALSE(sound);
  EXPECT_EQ(sound.error(), MediaError::not_applicable("sound_s24.wav has no video"));
  // The kind decides how a file is read, not its contents, so a sound passed as an image goes to
  // the still decoder and fails there.
  const auto still = ThumbnailJob::run(kThumbnailMedia + "sound_s24.wav", MediaKind::image, 64, folder.path(), context,
                                       1.0, std::nullopt);
  ASSERT_FALSE(still);
  EXPECT_FALSE(std::filesystem::exists(folder / "strip.json"));
}

}  // namespace
}  // namespace corvelin
