#include "media/io/probe/scanner_probe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/files/fingerprint.h"
#include "core/testing/checkout.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

const std::string kMedia = checkout::testdata().string() + "/media/";

TEST(MediaProbeEntry, KindIsTestedBeforeExistence) {
  EXPECT_EQ(media_probe::probe("/nonexistent/take.mov").error(),
            MediaError::unreadable("take.mov", "the file is missing"));
  EXPECT_EQ(media_probe::probe("/nonexistent/notes.txt").error(),
            MediaError::unreadable("notes.txt", "not a media file"));
  EXPECT_EQ(media_probe::probe(kMedia + "still_alpha.png")->kind, MediaKind::image);
  EXPECT_EQ(media_probe::probe(kMedia + "sound_aac.m4a")->kind, MediaKind::audio);
}

TEST(MediaProbeEntry, ApplyCopiesTheProbedFieldsOnly) {
  MediaItem item = MediaItem::with_id("med_00000001", "a.mov", MediaKind::video, MediaRole::camera);
  item.frameRate = FrameRate{25, 1};
  item.sourceEncoding = SourceEncoding::bt709;
  item.pictureDelayCorrected = Time{5};
  item.fingerprint = "1-2-abc";
  MediaProbe probe;
  probe.kind = MediaKind::audio;
  probe.duration = Time{1000};
  probe.width = 10;
  probe.has_audio = true;
  probe.has_alpha = true;
  probe.variable_frame_rate = true;
  probe.frame_count = 7;
  probe.from_camera = true;
  probe.created = Date{100};
  media_probe::apply(probe, item);

  MediaItem expected = MediaItem::with_id("med_00000001", "a.mov", MediaKind::audio, MediaRole::camera);
  expected.duration = Time{1000};
  expected.width = 10;
  expected.hasAudio = true;
  expected.hasAlpha = true;
  expected.variableFrameRate = true;
  expected.sourceEncoding = SourceEncoding::bt709;  // kept: the probe has none
  expected.fingerprint = "1-2-abc";
  EXPECT_EQ(item, expected);

  probe.source_encoding = SourceEncoding::srgb;
  probe.camera_delay = Time{88'200'000};
  media_probe::apply(probe, item);
  EXPECT_EQ(item.sourceEncoding, SourceEncoding::srgb);
  EXPECT_EQ(item.pictureDelayCorrected, Time{88'200'000});
}

TEST(ScannerProbe, NewItemWithStoredPathAndFingerprint) {
  const fs::path folder = fs::temp_directory_path() / ("scanner_probe_test_" + std::to_string(::getpid()));
  fs::create_directories(folder / "media");
  fs::copy_file(kMedia + "frame_index_h264.mp4", folder / "media" / "clip.mp4");
  const auto project = project_folder::ProjectFolder::create(folder);
  const auto item =
      av::scanner_probe::probe_with_role(folder / "media" / "clip.mp4", project, "med_12345678", MediaRole::screen);
  ASSERT_TRUE(item) << item.error().text();
  EXPECT_EQ(item->id, "med_12345678");
  EXPECT_EQ(item->path, "media/clip.mp4");
  EXPECT_EQ(item->role, MediaRole::screen);
  EXPECT_EQ(item->kind, MediaKind::video);
  EXPECT_EQ(item->width, 64);
  EXPECT_EQ(item->frameRate, (FrameRate{30, 1}));
  EXPECT_FALSE(item->hasAudio);
  ASSERT_TRUE(item->fingerprint);
  EXPECT_TRUE(fingerprint::Fingerprint::parse(*item->fingerprint));
  EXPECT_EQ(item->fingerprint->substr(0, 5), "2187-");

  const auto missing =
      av::scanner_probe::probe_with_role(folder / "gone.mov", project, "med_12345679", MediaRole::camera);
  EXPECT_EQ(missing.error(), MediaError::unreadable("gone.mov", "the file is missing"));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace corvelin
