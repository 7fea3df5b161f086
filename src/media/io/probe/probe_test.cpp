#include "media/io/probe/probe.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/testing/checkout.h"
#include "media/io/testing/box_builder.h"

namespace corvelin::av::platform {
namespace {

using quicktime::testing::ByteVector;
using quicktime::testing::file_bytes;
using quicktime::testing::TempFile;

const std::string kProbeMedia = checkout::testdata().string() + "/media/";

// The position of the first `text` in `bytes`.
std::size_t find(const ByteVector& bytes, std::string_view text) {
  const auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
  EXPECT_NE(at, bytes.end()) << text;
  return static_cast<std::size_t>(at - bytes.begin());
}

Time seconds(double s) { return Time::from_seconds(s); }

TEST(ProbeAudioVisual, FixturesOfEachKind) {
  struct Case {
    const char* file;
    MediaKind kind;
    bool has_video, has_audio;
    std::optional<std::int64_t> width, height, frame_count;
    std::optional<FrameRate> rate;
    bool from_camera;
  };
  const Case cases[] = {
      {"frame_index_h264.mp4", MediaKind::video, true, false, 64, 32, 12, FrameRate{30, 1}, false},
      {"frame_index_hevc.mp4", MediaKind::video, true, false, 64, 32, 6, FrameRate{25, 1}, false},
      {"frame_index_prores.mov", MediaKind::video, true, false, 64, 32, 3, FrameRate{24, 1}, false},
      {"fragmented.mp4", MediaKind::video, true, true, 64, 32, 12, FrameRate{30, 1}, false},
      {"timecode.mov", MediaKind::video, true, false, 64, 32, 3, FrameRate{30, 1}, true},
      {"camera_delay.mov", MediaKind::video, true, false, 64, 32, 2, FrameRate{30, 1}, true},
      {"sound_aac.m4a", MediaKind::audio, false, true, {}, {}, {}, {}, false},
      {"sound_s16.mov", MediaKind::audio, false, true, {}, {}, {}, {}, false},
      // Through libavformat: no sample table, so no frame count; the nominal rate.
      {"probe.webm", MediaKind::video, true, true, 64, 32, {}, FrameRate{25, 1}, false},
      {"sound.mp3", MediaKind::audio, false, true, {}, {}, {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto probe = probe_audio_visual(kProbeMedia + c.file);
    ASSERT_TRUE(probe) << probe.error().text();
    EXPECT_EQ(probe->kind, c.kind);
    EXPECT_EQ(probe->has_video, c.has_video);
    EXPECT_EQ(probe->has_audio, c.has_audio);
    EXPECT_EQ(probe->width, c.width);
    EXPECT_EQ(probe->height, c.height);
    EXPECT_EQ(probe->frame_count, c.frame_count);
    EXPECT_EQ(probe->frame_rate, c.rate);
    EXPECT_EQ(probe->from_camera, c.from_camera);
    EXPECT_FALSE(probe->has_alpha);
    EXPECT_FALSE(probe->variable_frame_rate);
    EXPECT_EQ(probe->undecodable_codec, std::nullopt);
    ASSERT_TRUE(probe->duration);
    EXPECT_GT(probe->duration->flicks, 0);
  }
  EXPECT_EQ(probe_audio_visual(kProbeMedia + "frame_index_h264.mp4")->duration, seconds(0.4));
}

TEST(ProbeAudioVisual, CameraFactsFromMetadata) {
  const std::string path = kProbeMedia + "camera_delay.mov";
  // 0.125 s: 6,000 samples at 48 kHz.
  EXPECT_EQ(probe_audio_visual(path)->camera_delay, Time{88'200'000});
  EXPECT_EQ(camera_make_and_model(path), (MakeAndModel{"Canon", "EOS R5"}));
  EXPECT_EQ(movie_content_identifier(path), "8C1F3E2A-FIXTURE");
  EXPECT_EQ(probe_audio_visual(kProbeMedia + "frame_index_h264.mp4")->camera_delay, std::nullopt);
  EXPECT_EQ(movie_content_identifier(kProbeMedia + "frame_index_h264.mp4"), std::nullopt);

  ByteVector not_a_number = file_bytes(path);
  const std::size_t value = find(not_a_number, "0.125");
  not_a_number[value + 1] = 'x';
  TempFile patched(not_a_number);
  EXPECT_EQ(probe_audio_visual(patched.path())->camera_delay, std::nullopt);
}

TEST(ProbeAudioVisual, RotatedAndUndecodableTracks) {
  ByteVector rotated = file_bytes(kProbeMedia + "frame_index_h264.mp4");
  const std::size_t matrix = find(rotated, "tkhd") + 4 + 40;
  for (const auto& [i, v] : {std::pair{0, 0u}, {1, 0x10000u}, {3, 0xFFFF0000u}, {4, 0u}}) {
    for (int k = 0; k < 4; ++k) rotated[matrix + 4 * i + k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
  }
  TempFile turned(rotated);
  const auto portrait = probe_audio_visual(turned.path());
  ASSERT_TRUE(portrait);
  EXPECT_EQ(portrait->width, 32);
  EXPECT_EQ(portrait->height, 64);

  ByteVector unknown = file_bytes(kProbeMedia + "frame_index_h264.mp4");
  // The sample entry's type, not the brand of the same name in `ftyp`.
  const std::size_t entry = find(unknown, "stsd") + 12 + 4;
  ASSERT_EQ(std::string(unknown.begin() + static_cast<std::ptrdiff_t>(entry),
                        unknown.begin() + static_cast<std::ptrdiff_t>(entry) + 4),
            "avc1");
  std::copy_n("xyz1", 4, unknown.begin() + static_cast<std::ptrdiff_t>(entry));
  TempFile undecodable(unknown);
  const auto probe = probe_audio_visual(undecodable.path());
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->undecodable_codec, "xyz1");
  EXPECT_FALSE(is_decodable(undecodable.path()));

  EXPECT_TRUE(is_decodable(kProbeMedia + "frame_index_h264.mp4"));
  EXPECT_TRUE(is_decodable(kProbeMedia + "frame_index_hevc.mp4"));
  EXPECT_TRUE(is_decodable(kProbeMedia + "sound_aac.m4a"));
  EXPECT_TRUE(is_decodable("/nonexistent/movie.mov"));
}

TEST(ProbeAudioVisual, FilesWithNothingToPlayOrThatDoNotOpen) {
  using namespace quicktime::testing;
  const auto moov_with = [](std::uint64_t duration, const ByteVector& tracks) {
    return concat({box("ftyp", ByteVector(8)), box("moov", {mvhd(600, duration), tracks})});
  };
  struct Case {
    const char* name;
    ByteVector bytes;
    MediaError error;
  };
  const Case cases[] = {
      {"no tracks", moov_with(600, {}), MediaError::unreadable("", std::string(kNothingPlayableYet))},
      {"zero duration", moov_with(0, trak(1, "vide", "avc1", 600, 0)),
       MediaError::unreadable("", std::string(kNothingPlayableYet))},
      {"no movie box", concat({box("ftyp", ByteVector(8)), box("mdat", ByteVector(8))}),
       MediaError::failed("The movie file has no movie box.")},
      {"not a container", ByteVector(64, 0x42), MediaError::failed("Invalid data found when processing input")},
  };
  for (const Case& c : cases) {
    TempFile file(c.bytes);
    const auto probe = probe_audio_visual(file.path());
    ASSERT_FALSE(probe) << c.name;
    MediaError expected = c.error;
    if (auto* unreadable = std::get_if<MediaError::Unreadable>(&expected.value))
      unreadable->file = file.path().filename().string();
    EXPECT_EQ(probe.error(), expected) << c.name;
  }
}

TEST(SingleFacts, ChannelsTimesAndDates) {
  EXPECT_EQ(audio_channel_count(kProbeMedia + "sound_aac.m4a"), 2u);
  EXPECT_EQ(audio_channel_count(kProbeMedia + "sound_s16.mov"), 1u);
  EXPECT_EQ(audio_channel_count(kProbeMedia + "frame_index_h264.mp4"), std::nullopt);
  const auto times = video_presentation_times(kProbeMedia + "frame_index_h264.mp4");
  ASSERT_TRUE(times && times->times);
  EXPECT_EQ(times->time_scale, 15360);
  ASSERT_EQ(times->times->size(), 12u);
  EXPECT_TRUE(std::is_sorted(times->times->begin(), times->times->end()));
  EXPECT_EQ(video_presentation_times(kProbeMedia + "sound_aac.m4a"), std::nullopt);
  EXPECT_EQ(creation_date("/nonexistent/movie.mov"), std::nullopt);

  // The movie header counts from 1904; dates from 2001. A camera's text item, zone without its colon, wins.
  using namespace quicktime::testing;
  TempFile plain(
      concat({box("ftyp", ByteVector(8)), box("moov", {mvhd(600, 600), trak(1, "vide", "avc1", 600, 600)})}));
  EXPECT_EQ(creation_date(plain.path()), Date{3'000'000'000.0 - 3'061'152'000.0});
  ByteVector day;
  put16(day, 24);
  put16(day, 0);
  for (char c : std::string_view("2024-05-01T12:00:00+0200")) day.push_back(static_cast<std::uint8_t>(c));
  TempFile dated(concat({box("ftyp", ByteVector(8)), box("moov", {mvhd(600, 600), trak(1, "vide", "avc1", 600, 600),
                                                                  box("udta", {box("\xA9"
                                                                                   "day",
                                                                                   day)})})}));
  EXPECT_EQ(creation_date(dated.path()), Date::parse_iso8601("2024-05-01T10:00:00Z"));
}

}  // namespace
}  // namespace corvelin::av::platform
