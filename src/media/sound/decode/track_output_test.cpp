/*
 * Checks the portable stream against the platform's reader, against known frame counts and against
 * itself over ranges, using sample media and files built on the spot. Reads mostly go through
 * read_portable, which opens a path with a request and drains the stream into one Read holding the
 * samples, the chunk times and any failure text. Counts are in frames while the samples are
 * interleaved, so a frame's first sample sits at frame times channels. The last test flips a
 * program-wide switch and has to put it back for whatever runs after it.
 */
#include "media/sound/decode/track_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <string>

#include "core/files/testing/scratch_home.h"
#include "core/testing/checkout.h"
#include "media/io/ffmpeg/locate.h"
#include "media/sound/decode/audio_reader.h"
#include "media/sound/decode/sound_reader.h"
#include "media/sound/files/create_file.h"
#include "media/sound/testing/sound_movie_test_support.h"
#include "media/sound/testing/stream_reading_test_support.h"

namespace corvelin::av::audio::portable {
namespace {

using namespace testing;
using audio::testing::Read;
using audio::testing::read_all;

const std::filesystem::path kOutputMedia = checkout::testdata() / "media";
// Ranges are written as fractions of this: F / 100 is 10 ms, which is 480 frames at 48 kHz.
constexpr std::int64_t F = Time::per_second;

// The stream is a temporary, so the file is flushed and closed by the end of the statement and can
// be opened straight after.
void output_write(const std::filesystem::path& path, const ByteVector& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An argument left out stays empty in the request, which asks for the file's own rate, its own
// channel count or its whole length.
ReadRequest request(std::optional<double> rate = std::nullopt, std::optional<std::uint32_t> channels = std::nullopt,
                    std::optional<TimeRange> range = std::nullopt) {
  ReadRequest result;
  result.sample_rate = rate;
  result.channels = channels;
  result.range = range;
  return result;
}

// Takes a start and a duration, not a start and an end: (-F / 100, F / 50) runs from 10 ms before
// the file to 10 ms into it.
TimeRange flicks(std::int64_t start, std::int64_t duration) { return TimeRange{Time{start}, Time{duration}}; }

// The channel count only tells read_all how the samples are interleaved; it must match what the
// request yields, since it converts nothing. A failed open is recorded without stopping the test
// and gives an empty Read, so callers check the frame count before indexing.
Read read_portable(const std::filesystem::path& path, const ReadRequest& wanted, std::uint32_t channels) {
  auto stream = open(path, wanted);
  if (!stream) {
    ADD_FAILURE() << path << " did not open";
    return {};
  }
  return read_all(*stream.value(), channels);
}

Read read_platform(const std::filesystem::path& path, std::uint32_t channels) {
  auto stream = platform::open(path, {});
  if (!stream) {
    ADD_FAILURE() << path << " did not open on the platform";
    return {};
  }
  return read_all(*stream.value(), channels);
}

// `source` with the gapless-playback item added to its movie box (which ends the file).
ByteVector with_gapless(const ByteVector& source, std::string_view smpb) {
  const auto text = [](std::string_view s) { return ByteVector(s.begin(), s.end()); };
  ByteVector data_body;
  put32(data_body, 1);
  put32(data_body, 0);
  const ByteVector udta =
      box("udta", {box("meta", {version_flags(0), box("hdlr", ByteVector(20)),
                                box("ilst", {box("----", {box("name", concat({ByteVector(4), text("iTunSMPB")})),
                                                          box("data", concat({data_body, text(smpb)}))})})})});
  // The movie box is the last one: grow it in place.
  std::size_t at = 0;
  // Hops from one top-level box to the next by its big-endian 32-bit size until a box ends exactly
  // where the file does. That leaves `at` on the start of the movie box. It relies on each box
  // before it stating its full size in those four bytes.
  while (at + 8 <= source.size()) {
    const std::uint32_t size = (std::uint32_t{source[at]} << 24) | (std::uint32_t{source[at + 1]} << 16) |
                               (std::uint32_t{source[at + 2]} << 8) | source[at + 3];
    if (at + size == source.size()) break;
    at += size;
  }
  ByteVector out = concat({source, udta});
  // The writer's own user data goes out of the way: a movie reads its first.
  const ByteVector type{'u', 'd', 't', 'a'};
  // The search stops short of the box just appended, so only an older one can match. Overwriting
  // the four type letters with another four keeps all sizes and offsets as they were. With no
  // match the search returns the end of its range and nothing is renamed.
  const auto own = std::search(out.begin() + static_cast<std::ptrdiff_t>(at),
                               out.end() - static_cast<std::ptrdiff_t>(udta.size()), type.begin(), type.end());
  if (own != out.end() - static_cast<std::ptrdiff_t>(udta.size())) std::copy_n("free", 4, own);
  // The movie box now also spans the appended bytes, so its size field is rewritten, highest byte
  // first: i = 0 takes the top 8 bits, i = 3 the lowest. Without this a parser would see the new
  // box as a top-level neighbour.
  const auto grown = static_cast<std::uint32_t>(source.size() - at + udta.size());
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(grown >> (24 - 8 * i));
  return out;
}

// The index of the first sample where two reads differ (their lengths counting), or -1.
std::int64_t first_difference(const std::vector<float>& a, const std::vector<float>& b) {
  // The four-iterator form stops at the end of the shorter read. If a has 3 samples and b has the
  // same 3 and then 2 more, `at` is a.end() but the sizes differ, so the result is 3 and not -1.
  const auto [at, _] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return at == a.end() && a.size() == b.size() ? -1 : at - a.begin();
}

class PortableStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running at all.
    if (!ffmpeg::ffmpeg()) GTEST_SKIP() << "no ffmpeg";
  }
  ScratchHome scratch_{"portable-streams"};
};

TEST_F(PortableStreams, BothBackEndsAgreeSampleForSample) {
  // The last field of the gapless text is hexadecimal FA0, or 4,000, the frame count this file's
  // case expects below.
  const auto& root = scratch_.root();
  output_write(root / "gapless.m4a", with_gapless(file_bytes(kOutputMedia / "sound_aac_no_edits.m4a"),
                                                  " 00000000 00000400 00000000 0000000000000FA0"));
  SoundTrack edited;  // an empty edit first, then media out of order
  edited.data = ramp16(4800, 1);
  edited.samples = 4800;
  // Each pair is a duration and a media start, -1 marking the empty edit. One duration unit is 80
  // frames here: 6 gives 480 frames and 30 gives 2,400.
  edited.edits = {{6, -1}, {30, 2400}, {30, 0}};
  output_write(root / "edits.mov", sound_movie(edited));
  std::vector<float> ramp(2 * 3000);
  // Values run from -0.5 to just under 0.5 and repeat every 89 samples. As 89 is odd, the two
  // channels of a frame differ, and a lost frame or swapped channels would show up in the
  // comparison.
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i % 89) / 89.0f - 0.5f;
  for (const char* name : {"float.wav", "float.aiff", "float.caf"}) {
    auto file = create_file(root / name, FileSampleFormat::Float32, 2, 44100);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file.value()->write(ramp));
    ASSERT_TRUE(file.value()->finish());
  }

  struct Case {
    std::filesystem::path path;
    std::uint32_t channels;
    std::uint64_t frames;
  };
  // The counts are what is left once the timeline has been applied. The sound-only AAC file keeps
  // 5,824 - 2,112 = 3,712 frames, while the same file with the gapless item added keeps 4,000.
  const Case cases[] = {
      {kOutputMedia / "sound_aac.m4a", 2, 4800},                  // AAC with an edit list
      {kOutputMedia / "sound_aac_no_edits.m4a", 1, 5824 - 2112},  // sound only: priming assumed
      {kOutputMedia / "sound_video_aac.mp4", 1, 5824},            // beside a picture: from 0
      {root / "gapless.m4a", 1, 4000},                            // the gapless facts place it
      {kOutputMedia / "sound_s16.mov", 1, 2400},
      {kOutputMedia / "sound_s24.mov", 2, 2205},
      {kOutputMedia / "sound_f32.mov", 1, 2400},
      {root / "edits.mov", 1, 480 + 2400 + 2400},
      {kOutputMedia / "sound_s24.wav", 2, 2400},
      {kOutputMedia / "sound_s16.aiff", 1, 2205},
      {kOutputMedia / "sound_s16.caf", 1, 2400},
      {root / "float.wav", 2, 3000},
      {root / "float.aiff", 2, 3000},
      {root / "float.caf", 2, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.filename().string());
    const Read portable = read_portable(c.path, {}, c.channels);
    const Read platform = read_platform(c.path, c.channels);
    EXPECT_EQ(portable.failure, "");
    // Both reads are held to a fixed count as well as to each other, because two empty reads would
    // also compare as equal.
    EXPECT_EQ(portable.frames, c.frames);
    EXPECT_EQ(platform.frames, c.frames);
    EXPECT_EQ(first_difference(portable.samples, platform.samples), -1);
    ASSERT_FALSE(portable.times.empty());
    EXPECT_EQ(portable.times.front().value, 0);
    for (const MediaTime& time : portable.times) EXPECT_TRUE(time.valid);
  }
  // The empty edit plays as silence, then the media from frame 2,400.
  const Read edits = read_portable(root / "edits.mov", {}, 1);
  ASSERT_EQ(edits.frames, 5280u);
  EXPECT_EQ(std::vector<float>(edits.samples.begin(), edits.samples.begin() + 480), std::vector<float>(480, 0.0f));
  // Rebuilds the ramp's value at media frame 2,400: 2,400 x 7 + 1 = 16,801, less 16,384 is 417,
  // and 417 / 32,768 is the float expected right after the silence.
  EXPECT_EQ(edits.samples[480], static_cast<float>(static_cast<std::int16_t>((2400 * 7 + 1) % 32768 - 16384)) / 32768);
}

TEST_F(PortableStreams, RangesAtTheFilesRate) {
  const auto path = kOutputMedia / "sound_s16.mov";
  const Read whole = read_portable(path, {}, 1);
  ASSERT_EQ(whole.frames, 2400u);

  // Starting 10 ms before the file: 480 frames of silence, then the file from its first frame.
  const Read early = read_portable(path, request(std::nullopt, std::nullopt, flicks(-F / 100, F / 50)), 1);
  ASSERT_EQ(early.frames, 960u);
  // The stamp keeps the negative frame number, so time zero still means the file's first frame.
  EXPECT_EQ(early.times.front(), (MediaTime{-480, 48000, true}));
  EXPECT_EQ(std::vector<float>(early.samples.begin(), early.samples.begin() + 480), std::vector<float>(480, 0.0f));
  EXPECT_EQ(std::vector<float>(early.samples.begin() + 480, early.samples.end()),
            std::vector<float>(whole.samples.begin(), whole.samples.begin() + 480));

  // Inside: frames 480..720, stamped with their own frame number.
  const Read inside = read_portable(path, request(48000, std::nullopt, flicks(F / 100, F / 200)), 1);
  // 5 ms at 48 kHz is 240 frames. The asked rate equals the file's, so the samples must match
  // exactly and not just closely.
  ASSERT_EQ(inside.frames, 240u);
  EXPECT_EQ(inside.times.front(), (MediaTime{480, 48000, true}));
  EXPECT_EQ(inside.samples, std::vector<float>(whole.samples.begin() + 480, whole.samples.begin() + 720));

  // Past the end: nothing. Over the end: up to the end.
  EXPECT_EQ(read_portable(path, request(std::nullopt, std::nullopt, flicks(F, F)), 1).frames, 0u);
  // The file lasts 50 ms. Starting at 25 ms leaves 1,200 of its 2,400 frames, however much longer
  // the range is.
  EXPECT_EQ(read_portable(path, request(std::nullopt, std::nullopt, flicks(F / 40, F)), 1).frames, 1200u);

  // A ranged AAC read matches the same frames of the whole read.
  const Read aac = read_portable(kOutputMedia / "sound_aac.m4a", {}, 2);
  const Read aac_part =
      read_portable(kOutputMedia / "sound_aac.m4a", request(std::nullopt, std::nullopt, flicks(F / 20, F / 100)), 2);
  // Stops here on a wrong count, since the loop indexes the whole read from frame 2,400 (50 ms at
  // 48 kHz), which is sample 4,800 in stereo.
  ASSERT_EQ(aac_part.frames, 480u);
  for (std::size_t i = 0; i < aac_part.samples.size(); ++i)
    ASSERT_NEAR(aac_part.samples[i], aac.samples[2 * 2400 + i], 1e-4) << i;
}

// The lag (within +-limit frames) at which channel 0 best matches ffmpeg's 440 Hz test tone.
int best_tone_lag(const Read& read, std::uint32_t channels, double rate, int limit) {
  // Tries each shift of a sine that starts at phase zero on frame 0 and keeps the one with the
  // largest correlation. The limit must stay under half a period for the peak to be the right one:
  // at 16 kHz a period is about 36 frames, so 10 is fine.
  int best = 0;
  double best_score = -1e9;
  for (int lag = -limit; lag <= limit; ++lag) {
    double score = 0;
    // Sums over the middle half only, so the start and end of the sound don't weigh on the score.
    // For 800 frames that is 200 to 599.
    for (int k = static_cast<int>(read.frames / 4); k < static_cast<int>(read.frames * 3 / 4); ++k)
      score += read.samples[static_cast<std::size_t>(k) * channels] *
               std::sin(2 * std::numbers::pi * 440 * (k + lag) / rate);
    if (score > best_score) best_score = score, best = lag;
  }
  return best;
}

TEST_F(PortableStreams, ResampledWholeAndRanged) {
  struct Case {
    std::filesystem::path path;
    ReadRequest wanted;
    std::uint32_t channels;
    std::uint64_t frames;
    std::int64_t first;
  };
  const std::int64_t delay_48k = 17;  // ceil(48,000 x 0.00035)
  // The delay is rounded up at each output rate: 16,000 x 0.00035 = 5.6 takes 6 frames off 800.
  // `first` counts in output frames, so a start at 10 ms is 480 at 48 kHz and 441 at 44.1 kHz.
  const Case cases[] = {
      // 2,205 frames at 44.1 kHz are 2,400 at 48 kHz, less the resampler's delay.
      {kOutputMedia / "sound_s16.aiff", request(48000, 2), 2, 2400 - delay_48k, 0},
      {kOutputMedia / "sound_s24.wav", request(16000, 1), 1, 800 - 6, 0},
      // A PCM range gives up the delay; an AAC range keeps its whole span.
      {kOutputMedia / "sound_s16.aiff", request(48000, 1, flicks(F / 100, F / 50)), 1, 960 - delay_48k, 480},
      {kOutputMedia / "sound_aac.m4a", request(44100, 2, flicks(F / 100, F / 50)), 2, 882, 441},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.filename().string() + " at " + std::to_string(*c.wanted.sample_rate));
    const Read read = read_portable(c.path, c.wanted, c.channels);
    EXPECT_EQ(read.frames, c.frames);
    ASSERT_FALSE(read.times.empty());
    EXPECT_EQ(read.times.front(), (MediaTime{c.first, static_cast<std::int32_t>(*c.wanted.sample_rate), true}));
    // Only a read from the file's start lines up with the tone. One that begins 10 ms in starts
    // 4.4 cycles later, so its best lag would not be near 0.
    if (!c.wanted.range) {
      EXPECT_NEAR(best_tone_lag(read, c.channels, *c.wanted.sample_rate, 10), 0, 1);
    }
  }
}

TEST_F(PortableStreams, ChannelsAreMappedAfterDecoding) {
  const Read stereo = read_portable(kOutputMedia / "sound_s24.wav", {}, 2);
  const Read mono = read_portable(kOutputMedia / "sound_s24.wav", request(std::nullopt, 1), 1);
  // Mapping the decoded stereo by hand must give identical samples, which holds only if the stream
  // uses the same mapping on the same decoded frames.
  EXPECT_EQ(mono.samples, map_channels(stereo.samples, 2, 1));
  const Read six = read_portable(kOutputMedia / "sound_s24.wav", request(std::nullopt, 6), 6);
  EXPECT_EQ(six.samples, map_channels(stereo.samples, 2, 6));
}

TEST_F(PortableStreams, DamagedFilesEndEarlyOrFail) {
  const auto& root = scratch_.root();
  // A PCM movie cut inside its samples ends with the last whole frame there.
  SoundTrack pcm;
  pcm.data = ramp16(10'000, 2);
  pcm.description = sound_body(0, 2, 16, 48000);
  pcm.samples = 10'000;
  pcm.sample_size = 4;
  // With the movie box ahead of the samples, cutting the end of the file removes sound and leaves
  // the description whole.
  pcm.movie_first = true;
  const ByteVector whole = sound_movie(pcm);
  // Drops 202 bytes, 50 frames of 4 bytes and half of another. Of 40,000 bytes 39,798 remain, or
  // 9,949.5 frames, and the half frame is not delivered.
  output_write(root / "cut.mov", ByteVector(whole.begin(), whole.end() - 4 * 50 - 2));
  const Read cut = read_portable(root / "cut.mov", {}, 2);
  EXPECT_EQ(cut.failure, "");
  ASSERT_EQ(cut.frames, 9'949u);
  const Read intact = read_portable(kOutputMedia / "sound_s16.mov", {}, 1);  // and a whole file is not cut short
  EXPECT_EQ(intact.frames, 2'400u);

  // An AAC packet larger than the rest of the file fails before anything is allocated for it.
  SoundTrack aac;
  aac.format = "mp4a";
  aac.description = sound_body(0, 2, 16, 48000, box("esds", esds_body({0x11, 0x90})));
  aac.data = ByteVector(64, 0);
  aac.samples = 2;
  // A common size of 0 means each packet's size comes from the list. The second entry claims
  // almost 4 GiB although the track holds 64 bytes.
  aac.sample_size = 0;
  aac.sizes = {16, 0xFFFFFFF0u};
  aac.sample_delta = 1024;
  aac.movie_timescale = 48000;
  aac.edits = {{2048, 0}};
  output_write(root / "huge.m4a", sound_movie(aac));
  const auto stream = open(root / "huge.m4a", {});
  // Opening succeeds, as the oversized packet is only met while reading. Chunks may come before
  // the failure, so the loop passes over them and stops at the first item of another kind.
  ASSERT_TRUE(stream);
  StreamItem item = stream.value()->next();
  while (std::holds_alternative<AudioChunk>(item)) item = stream.value()->next();
  ASSERT_TRUE(std::holds_alternative<std::string>(item));
  EXPECT_EQ(std::get<std::string>(item), "couldn't read the sound: a packet runs past the end of the file");
}

TEST_F(PortableStreams, CancelEndsTheStream) {
  auto stream = open(kOutputMedia / "sound_s24.wav", {});
  ASSERT_TRUE(stream);
  ASSERT_TRUE(std::holds_alternative<AudioChunk>(stream.value()->next()));
  stream.value()->cancel();
  EXPECT_TRUE(std::holds_alternative<EndOfStream>(stream.value()->next()));
}

TEST_F(PortableStreams, TheAudioReaderFollowsTheSwitch) {
  const auto read = [](std::optional<double> rate) {
    auto reader = AudioReader::open(kOutputMedia / "sound_aac.m4a", rate);
    EXPECT_TRUE(reader);
    std::vector<float> samples;
    // The loop goes on while next yields true. The samples are copied out inside the callback, and
    // the check on `reader` covers a failed open, which EXPECT_TRUE reports without stopping.
    while (reader && *reader->next([&](std::span<const float> s, std::uint64_t, MediaTime) -> Result<void, MediaError> {
      samples.insert(samples.end(), s.begin(), s.end());
      return {};
    })) {
    }
    return samples;
  };
  const std::vector<float> platform = read(std::nullopt);
  PORTABLE_DECODE.store(true, std::memory_order_release);
  const std::vector<float> portable = read(std::nullopt);
  const auto missing = AudioReader::open(kOutputMedia / "frame_index_h264.mp4");
  // The switch goes back before the first ASSERT, since a failing ASSERT returns at once and would
  // leave it on for later tests. Both portable opens have to happen above this line.
  PORTABLE_DECODE.store(false, std::memory_order_release);
  EXPECT_EQ(portable.size(), 2u * 4800);
  EXPECT_EQ(first_difference(portable, platform), -1);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), MediaError::not_applicable("frame_index_h264.mp4 has no audio"));
}

}  // namespace
}  // namespace corvelin::av::audio::portable
