/*
 * Drives the movie writer from creation to its final status and then reads the files back, byte by
 * byte, through the project's own movie reader and through ffprobe and ffmpeg. A typical test
 * creates a writer on a fresh path in a scratch directory, sets its options, adds tracks, starts,
 * appends about a second of pictures and sound, finishes, and checks status before content. That
 * order matters, because the options shape which tracks are accepted and how the file is laid out.
 * Pictures come from a shared fixture that is null without ffmpeg, so tests that encode or decode
 * pictures skip themselves there, while the refusal, WAVE and PCM tests still run.
 */
#include "media/io/mux/portable_writer.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/files/testing/scratch_home.h"
#include "core/testing/held_to_cores.h"
#include "core/usable_cores.h"
#include "media/io/codecs/avcodec_aac.h"
#include "media/io/codecs/bitstream.h"
#include "media/io/codecs/segmented_aac.h"
#include "media/io/ffmpeg/locate.h"
#include "media/io/quicktime/atoms.h"
#include "media/io/quicktime/movie.h"
#include "media/io/testing/test_pictures.h"

namespace corvelin::av::mux {
namespace {

namespace fs = std::filesystem;
using quicktime::fourcc;

// A tenth of a second, the spacing of the test pictures. At 48 kHz it is exactly 4800 sound
// frames, so one picture and one block of sound cover the same span.
constexpr std::int64_t kWriterFrame = Time::per_second / 10;

// Searches the raw bytes without walking the box structure, so a hit says only that the four
// characters occur somewhere, media data included.
bool contains_type(const Bytes& bytes, std::string_view type) {
  return std::search(bytes.begin(), bytes.end(), type.begin(), type.end()) != bytes.end();
}

// Interleaved ramp that repeats after 50 frames: with left at 0.5 it climbs 0, 0.01, 0.02 up to
// 0.49 and drops back to 0. The signal is not silent, and a negative level turns the ramp
// downwards.
std::vector<float> stereo(std::size_t frames, float left, float right) {
  std::vector<float> samples(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    samples[2 * i] = left * static_cast<float>(i % 50) / 50.0f;
    samples[2 * i + 1] = right * static_cast<float>(i % 50) / 50.0f;
  }
  return samples;
}

// Picture `i` of the shared fixture, placed at `i` tenths of a second with both of its times equal
// and a length of one tenth. The flag is true for pictures 0 and 5 of the ten used here. The
// fixture pointer is not checked, so a caller must first have skipped on a null `pictures()`.
EncodedSample picture(std::size_t i) {
  const auto* made = pictures();
  return EncodedSample(SampleParts{made->samples[i], Time{static_cast<std::int64_t>(i) * kWriterFrame},
                                   Time{static_cast<std::int64_t>(i) * kWriterFrame}, Time{kWriterFrame}, i % 5 == 0},
                       made->format);
}

TEST(PortableWriter, RefusalsAndTheirMessages) {
  ScratchHome scratch("writer-refusals");
  const fs::path existing = scratch.root() / "taken.mov";
  // The temporary stream closes at the end of the statement, so the file is on disk before
  // `create` looks for it.
  std::ofstream(existing) << "x";
  const auto refused = PortableWriter::create(existing, MovieFileType::quick_time_movie);
  ASSERT_FALSE(refused);
  // The message carries the bare file name, not the scratch directory's path.
  EXPECT_EQ(refused.error(), "Cannot Save: the file taken.mov already exists");

  // Gives each case its own writer on an unused path. The static counter keeps the names apart
  // (m1, m2 and so on), which matters because `create` refuses a path that exists. The encoder is
  // the built-in one, so these cases need no ffmpeg child.
  const auto fresh = [&](MovieFileType type) {
    static int counter = 0;
    return std::move(*PortableWriter::create(scratch.root() / fmt::format("m{}", ++counter), type, built_in_aac));
  };
  // The fields are PCM or not, bit rate, sample rate and channels; PCM passes a bit rate of 0.
  const AudioTrackSettings pcm{true, 0, 48000, 2}, aac{false, 128000, 48000, 2};
  // The container decides the coding: MPEG-4 turns PCM away and WAVE turns AAC away. A rate of
  // 44100 is refused in either coding, even by QuickTime, which takes both.
  EXPECT_FALSE(fresh(MovieFileType::mpeg4)->add_audio(pcm));
  EXPECT_FALSE(fresh(MovieFileType::wave)->add_audio(aac));
  EXPECT_FALSE(fresh(MovieFileType::quick_time_movie)->add_audio(AudioTrackSettings{true, 0, 44100, 2}));
  EXPECT_FALSE(fresh(MovieFileType::quick_time_movie)->add_audio(AudioTrackSettings{false, 0, 44100, 2}));
  // A sound-only file refuses a picture track whatever its format, so the check also holds with
  // the null format passed when there is no ffmpeg.
  EXPECT_FALSE(fresh(MovieFileType::apple_m4a)
                   ->add_video(EncodedFormat::portable(pictures() ? pictures()->format : nullptr), {}, {}));
  {
    auto writer = fresh(MovieFileType::quick_time_movie);
    // The interval has to be set before the tracks are added, since `add_audio` and `add_video`
    // consult it to refuse codings that cannot go into fragments.
    writer->set_fragment_interval(Time{Time::per_second});
    EXPECT_FALSE(writer->add_audio(pcm));
    EXPECT_EQ(writer->error(), "Fragments are only written with AAC sound here, not PCM.");
    // A format with nothing but its subtype filled in is enough, because the refusal is decided by
    // the codec.
    auto pro_res = std::make_shared<PortableFormat>();
    pro_res->subtype = fourcc("apcn");
    EXPECT_FALSE(writer->add_video(EncodedFormat::portable(pro_res), {}, {}));
    EXPECT_EQ(writer->error(), "Fragments are only written with AAC sound here, not PCM.");  // the first stays
    // A second writer is needed to see the picture message: the first one keeps its earlier error
    // about PCM.
    auto second = fresh(MovieFileType::quick_time_movie);
    second->set_fragment_interval(Time{Time::per_second});
    EXPECT_FALSE(second->add_video(EncodedFormat::portable(pro_res), {}, {}));
    EXPECT_EQ(second->error(), "Fragments are only written for H.264 and HEVC here, not apcn.");
  }
  {
    // A zero interval leaves the writer plain, so PCM is fine; after start_writing the interval is ignored.
    auto writer = fresh(MovieFileType::quick_time_movie);
    writer->set_fragment_interval(Time{0});
    EXPECT_TRUE(writer->add_audio(pcm));
    EXPECT_TRUE(writer->start_writing());
    writer->set_fragment_interval(Time{Time::per_second});
    EXPECT_TRUE(writer->append_audio(stereo(100, 0.5f, 0.5f), Time{0}));
    writer->finish_writing();
    EXPECT_EQ(writer->status(), WriterStatus::completed);
  }
  {
    // The combination of MPEG-4 and fragments is not refused by the setter or by `add_audio`. It
    // surfaces at `start_writing`, which returns false and leaves the writer failed.
    auto writer = fresh(MovieFileType::mpeg4);
    writer->set_fragment_interval(Time{Time::per_second});
    ASSERT_TRUE(writer->add_audio(aac));
    EXPECT_FALSE(writer->start_writing());
    EXPECT_EQ(writer->status(), WriterStatus::failed);
    EXPECT_EQ(writer->error(), "Fragments are only written to QuickTime movies here.");
  }
  {
    auto writer = fresh(MovieFileType::quick_time_movie);
    // Starting without a track returns false but does not fail the writer: its status stays
    // unknown. A caller must therefore look at the return value, not just at the status.
    EXPECT_FALSE(writer->start_writing());  // no track
    EXPECT_EQ(writer->status(), WriterStatus::unknown);
  }
}

// One row of the layout table: the options handed to the writer and the outcome expected of it.
struct Layout {
  const char* name;
  MovieFileType type;
  bool fast_start;
  std::optional<Time> fragments;
  bool pcm;
  // Passed to `set_size_limit_for_testing`. 0xFFFFFFFF is the real 32-bit limit, and 1000 makes a
  // one-second movie count as too large.
  std::uint64_t size_limit;
  // The expected error text, or nothing when the movie should complete.
  std::optional<std::string> failure;
};

// Writes the same ten pictures and one second of sound in each layout, then applies the same
// checks to the results, so a difference between rows comes from the layout alone.
TEST(PortableWriter, WritesEveryLayoutReadableEverywhere) {
  if (!pictures()) GTEST_SKIP() << "no ffmpeg";
  ScratchHome scratch("writer-layouts");
  const Layout layouts[] = {
      {"plain QuickTime, AAC", MovieFileType::quick_time_movie, false, std::nullopt, false, 0xFFFFFFFF, std::nullopt},
      {"plain QuickTime, PCM", MovieFileType::quick_time_movie, false, std::nullopt, true, 0xFFFFFFFF, std::nullopt},
      {"plain MPEG-4", MovieFileType::mpeg4, false, std::nullopt, false, 0xFFFFFFFF, std::nullopt},
      {"fast-start M4V", MovieFileType::apple_m4v, true, std::nullopt, false, 0xFFFFFFFF, std::nullopt},
      {"fragmented QuickTime", MovieFileType::quick_time_movie, false, Time{Time::per_second * 3 / 10}, false,
       0xFFFFFFFF, std::nullopt},
      {"QuickTime past the size limit", MovieFileType::quick_time_movie, false, std::nullopt, false, 1000,
       std::nullopt},
      {"fragmented past the size limit", MovieFileType::quick_time_movie, false, Time{Time::per_second * 3 / 10}, false,
       1000, std::nullopt},
      {"fast-start MPEG-4 past the size limit", MovieFileType::mpeg4, true, std::nullopt, false, 1000, std::nullopt},
      {"MPEG-4 in place past the size limit", MovieFileType::mpeg4, false, std::nullopt, false, 1000,
       "the movie's data is over 4 GB"},
  };
  // Numbers the files so that each row gets an unused path in the one scratch directory.
  int counter = 0;
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    const fs::path path = scratch.root() / fmt::format("movie{}.{}", ++counter,
                                                       layout.type == MovieFileType::quick_time_movie ? "mov" : "mp4");
    auto writer = std::move(*PortableWriter::create(path, layout.type, built_in_aac));
    // The limit and both options are set before the tracks and before `start_writing`, as the
    // layout is settled from then on.
    writer->set_size_limit_for_testing(layout.size_limit);
    writer->set_optimize_for_network_use(layout.fast_start);
    writer->set_fragment_interval(layout.fragments);
    ASSERT_TRUE(writer->add_video(EncodedFormat::portable(pictures()->format), std::nullopt, std::nullopt));
    ASSERT_TRUE(writer->add_audio(AudioTrackSettings{layout.pcm, 128000, 48000, 2}));
    ASSERT_TRUE(writer->start_writing());
    writer->start_session(Time{0});
    const auto sound = stereo(4800, 0.5f, -0.25f);  // 0.1 s
    // Picture and sound alternate in tenths of a second, so both tracks advance together and the
    // 0.3 s fragment interval is crossed several times within the second.
    for (std::size_t i = 0; i < 10; ++i) {
      ASSERT_TRUE(writer->append_video(picture(i)));
      ASSERT_TRUE(writer->append_audio(sound, Time{static_cast<std::int64_t>(i) * kWriterFrame}));
    }
    writer->mark_as_finished(TrackKind::video);
    // Finishing one track closes that track alone; sound could still be appended.
    EXPECT_FALSE(writer->is_ready_for_more_media_data(TrackKind::video));
    EXPECT_TRUE(writer->is_ready_for_more_media_data(TrackKind::audio));
    writer->end_session(Time{10 * kWriterFrame});
    writer->finish_writing();
    // The size failure appears at the end: the appends above succeeded, and `finish_writing`
    // leaves the status failed. An MPEG-4 movie written in place is the one row that fails, while
    // fast-start MPEG-4 and QuickTime get through with the same limit of 1000.
    if (layout.failure) {
      EXPECT_EQ(writer->status(), WriterStatus::failed);
      EXPECT_EQ(writer->error(), layout.failure);
      EXPECT_TRUE(fs::exists(path));  // a failure never deletes the movie
      continue;
    }
    ASSERT_EQ(writer->status(), WriterStatus::completed) << writer->error().value_or("");
    // Looks through the whole scratch directory, so the scratch file of a fast-start movie must be
    // gone once the writer has completed.
    for (const auto& entry : fs::directory_iterator(scratch.root()))
      EXPECT_EQ(entry.path().filename().string().find(".mdat"), std::string::npos) << entry.path();

    const auto movie = quicktime::Movie::read(path);
    ASSERT_TRUE(movie);
    ASSERT_EQ(movie->tracks.size(), 2u);
    EXPECT_EQ(movie->tracks[0].samples.times.size(), 10u);
    EXPECT_EQ(movie->fragments, 0u);  // a finished recording is a plain movie
    // With `-v error` the tool prints nothing but errors, and `2>&1` brings them into the captured
    // text, so an empty string means it found nothing to complain about. The ffmpeg call after it
    // goes further and decodes the streams to the null output.
    EXPECT_EQ(command_output(fmt::format("ffprobe -v error '{}' 2>&1", path.string())), "");
    EXPECT_EQ(command_output(fmt::format("ffmpeg -v error -i '{}' -f null - 2>&1", path.string())), "");
    // Decodes and counts the pictures, which would catch samples that are listed in the index but
    // cannot be decoded.
    EXPECT_EQ(command_output(
                  fmt::format("ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames "
                              "-of csv=p=0 '{}'",
                              path.string())),
              "10\n");
    const Bytes bytes = file_bytes(path);
    // A sealed recording reports no fragments, just like a movie that was plain from the start.
    // The leftover `hoov` type is what shows that this row really went through the fragmented
    // path.
    EXPECT_EQ(contains_type(bytes, "hoov"), layout.fragments.has_value());
    const bool large = layout.size_limit < 0xFFFFFFFF;
    // Fast-start files are left out because their index comes before the data, so `mdat` does not
    // follow `ftyp` directly. In the others `ftyp` takes 20 bytes, and a 32-bit size of 1 at
    // offset 20 announces a 64-bit size after the type.
    if (large && !layout.fast_start) {
      // The 16-byte form over the `wide` box after `ftyp`.
      EXPECT_EQ(Bytes(bytes.begin() + 20, bytes.begin() + 28), (Bytes{0, 0, 0, 1, 'm', 'd', 'a', 't'}));
    }
  }
}

TEST(PortableWriter, WaveFilesFoldChannelsAndCancelDeletes) {
  ScratchHome scratch("writer-wave");
  const fs::path path = scratch.root() / "sound.wav";
  auto writer = std::move(*PortableWriter::create(path, MovieFileType::wave));
  // One channel, although `append_audio` is still given interleaved stereo: the writer folds left
  // and right into one.
  ASSERT_TRUE(writer->add_audio(AudioTrackSettings{true, 0, 48000, 1}));
  ASSERT_TRUE(writer->start_writing());
  // Three stereo frames become three mono samples, each (left + right) * 0.7071: about 0.53, 2.83
  // and -1.41. The last two lie outside the range of 24-bit sound and exercise the clamp on both
  // sides.
  ASSERT_TRUE(writer->append_audio(std::vector<float>{0.5f, 0.25f, 2.0f, 2.0f, -1.0f, -1.0f}, Time{0}));
  writer->finish_writing();
  ASSERT_EQ(writer->status(), WriterStatus::completed);
  const Bytes bytes = file_bytes(path);
  // The sound starts at byte 4096, followed by three samples of three bytes each.
  ASSERT_EQ(bytes.size(), 4096u + 9);
  EXPECT_EQ(Bytes(bytes.end() - 3, bytes.end()), (Bytes{0x00, 0x00, 0x80}));  // -1.41 clamped to -1
  // Samples are little-endian. The top byte is taken as signed and multiplied, so that it carries
  // the sign of the whole value.
  const std::int32_t first = bytes[4096] | bytes[4097] << 8 | static_cast<std::int8_t>(bytes[4098]) * 65536;
  EXPECT_EQ(first, static_cast<std::int32_t>(std::lround(0.75f * 0.70710677f * 8388608.0)));
  EXPECT_EQ(Bytes(bytes.begin() + 4099, bytes.begin() + 4102), (Bytes{0xFF, 0xFF, 0x7F}));  // clamped to 1
  // The four bytes just before the sound hold its length, 9, in little-endian order.
  EXPECT_EQ(Bytes(bytes.begin() + 4092, bytes.begin() + 4096), (Bytes{9, 0, 0, 0}));
  // The byte checks above need no tools; just this last one depends on ffmpeg being there.
  if (ffmpeg::ffmpeg()) {
    EXPECT_EQ(command_output(fmt::format("ffmpeg -v error -i '{}' -f null - 2>&1", path.string())), "");
  }

  const fs::path cancelled = scratch.root() / "cancelled.mov";
  auto second = std::move(*PortableWriter::create(cancelled, MovieFileType::quick_time_movie));
  ASSERT_TRUE(second->add_audio(AudioTrackSettings{true, 0, 48000, 2}));
  ASSERT_TRUE(second->start_writing());
  // Shows that the file was really created, so its absence after `cancel_writing` means it was
  // deleted.
  EXPECT_TRUE(fs::exists(cancelled));
  second->cancel_writing();
  EXPECT_EQ(second->status(), WriterStatus::cancelled);
  EXPECT_FALSE(fs::exists(cancelled));

  const fs::path abandoned = scratch.root() / "abandoned.mov";
  auto third = std::move(*PortableWriter::create(abandoned, MovieFileType::quick_time_movie));
  ASSERT_TRUE(third->add_audio(AudioTrackSettings{true, 0, 48000, 2}));
  ASSERT_TRUE(third->start_writing());
  // Unlike cancelling, abandoning keeps the file on disk. It leaves the writer failed, and later
  // appends are refused.
  EXPECT_TRUE(third->abandon());
  EXPECT_EQ(third->status(), WriterStatus::failed);
  EXPECT_TRUE(fs::exists(abandoned));
  EXPECT_FALSE(third->append_audio(stereo(10, 0, 0), Time{0}));
}

// Pins down the conversion from float to 24-bit levels at its edges: ties, values just below a
// tie, full scale, infinities and NaN.
TEST(PortableWriter, PcmRoundsHalvesAwayFromZeroAndClampsEveryLane) {
  ScratchHome scratch("writer-pcm");
  const fs::path path = scratch.root() / "levels.wav";
  auto writer = std::move(*PortableWriter::create(path, MovieFileType::wave));
  ASSERT_TRUE(writer->add_audio(AudioTrackSettings{true, 0, 48000, 2}));
  ASSERT_TRUE(writer->start_writing());
  // A power of two, so half a level and two and a half levels are exact floats and the ties in the
  // table are true ties. The value just below half a level must give 0; adding 0.5 in float and
  // truncating would give 1. The largest float below 1 scales to 8388607.5, rounds up to 8388608
  // and must be clamped to 8388607.
  const float step = 1.0f / 8388608.0f;  // one 24-bit level
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Seven frames: more than a whole number of four-sample groups, so the last samples go through the tail.
  const std::vector<std::pair<float, std::int32_t>> cases{
      {0.5f * step, 1},
      {-0.5f * step, -1},
      {2.5f * step, 3},
      {-2.5f * step, -3},
      {std::nextafter(0.5f * step, 0.0f), 0},
      {std::nextafter(1.5f * step, 0.0f), 1},
      {1.0f, 8388607},
      {-1.0f, -8388608},
      {1.5f, 8388607},
      {-inf, -8388608},
      {nan, 0},
      {-0.0f, 0},
      {0.25f, 2097152},
      {std::nextafter(1.0f, 0.0f), 8388607},
  };
  std::vector<float> samples;
  // The 14 table values are laid out as seven stereo frames, so neighbouring rows go to the left
  // and right channels. The levels are later compared in this same interleaved order.
  for (const auto& [sample, level] : cases) samples.push_back(sample);
  ASSERT_TRUE(writer->append_audio(samples, Time{0}));
  // A single frame at the time where the first seven end, at 14,700 time units per frame. Its two
  // samples are fewer than a group of four, so infinity and NaN also pass through the tail.
  ASSERT_TRUE(writer->append_audio(std::vector<float>{inf, nan}, Time{7 * 14'700}));
  writer->finish_writing();
  ASSERT_EQ(writer->status(), WriterStatus::completed);
  const Bytes bytes = file_bytes(path);
  ASSERT_EQ(bytes.size(), 4096u + 3 * (cases.size() + 2));
  // Takes the index of a sample, not of a frame, and rebuilds its signed level from three
  // little-endian bytes.
  const auto level_at = [&](std::size_t i) {
    const std::uint8_t* p = bytes.data() + 4096 + 3 * i;
    return p[0] | p[1] << 8 | static_cast<std::int8_t>(p[2]) * 65536;
  };
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(level_at(i), cases[i].second) << "sample " << i;
  EXPECT_EQ(level_at(cases.size()), 8388607);
  EXPECT_EQ(level_at(cases.size() + 1), 0);
}

TEST(PortableWriter, AFragmentedRecordingFinishedBeforeItsFirstCutIsPlain) {
  if (!pictures()) GTEST_SKIP() << "no ffmpeg";
  ScratchHome scratch("writer-early");
  const fs::path path = scratch.root() / "short.mov";
  auto writer = std::move(*PortableWriter::create(path, MovieFileType::quick_time_movie, built_in_aac));
  // Ten seconds, far beyond the single second of pictures appended below, so no fragment is ever
  // cut.
  writer->set_fragment_interval(Time{Time::per_second * 10});
  ASSERT_TRUE(writer->add_video(EncodedFormat::portable(pictures()->format), std::nullopt, std::nullopt));
  ASSERT_TRUE(writer->start_writing());
  // Default parts carry no data. Appending such a sample does not merely return false; it fails
  // the writer.
  EXPECT_FALSE(writer->append_video(EncodedSample(SampleParts{}, pictures()->format)));
  EXPECT_EQ(writer->status(), WriterStatus::failed);
  EXPECT_EQ(writer->error(), "a video sample without its data");

  const fs::path second = scratch.root() / "short2.mov";
  // The failed writer is replaced by a new one on another path, since `create` refuses a path that
  // is already taken.
  writer = std::move(*PortableWriter::create(second, MovieFileType::quick_time_movie, built_in_aac));
  writer->set_fragment_interval(Time{Time::per_second * 10});
  ASSERT_TRUE(writer->add_video(EncodedFormat::portable(pictures()->format), std::nullopt, std::nullopt));
  ASSERT_TRUE(writer->start_writing());
  for (std::size_t i = 0; i < 10; ++i) ASSERT_TRUE(writer->append_video(picture(i)));
  writer->finish_writing();
  ASSERT_EQ(writer->status(), WriterStatus::completed);
  // Without a cut there was nothing to seal, so the `hoov` type that a sealed recording keeps must
  // be missing.
  EXPECT_FALSE(contains_type(file_bytes(second), "hoov"));
  const auto movie = quicktime::Movie::read(second);
  ASSERT_TRUE(movie);
  EXPECT_EQ(movie->tracks[0].samples.times.size(), 10u);
  EXPECT_EQ(command_output(fmt::format("ffmpeg -v error -i '{}' -f null - 2>&1", second.string())), "");
}

}  // namespace
}  // namespace corvelin::av::mux

namespace corvelin::av::mux {
namespace {

// Covers two timing rules of fragmented recordings: a picture lasts until the next one starts,
// even if a fragment ends between them, and a sound track that begins late is filled with silence
// from the session's start.
TEST(PortableWriter, FragmentTimingAndSilenceBeforeLateSound) {
  if (!pictures()) GTEST_SKIP() << "no ffmpeg";
  ScratchHome scratch("writer-fragments");
  const fs::path path = scratch.root() / "recording.mov";
  // Declared before the writer, so it outlives the encoder that holds a pointer to it.
  std::size_t encoded_frames = 0;
  // Passes the work on to the built-in encoder and counts the stereo frames given to `encode`,
  // which makes silence inserted by the writer visible. Whatever `finish` flushes is not counted.
  struct Counting final : AacEncoder {
    std::unique_ptr<AacEncoder> inner;
    std::size_t* frames;
    Result<void, std::string> encode(std::span<const float> samples, AacPackets& packets) override {
      *frames += samples.size() / 2;
      return inner->encode(samples, packets);
    }
    Result<void, std::string> finish(AacPackets& packets) override { return inner->finish(packets); }
    std::vector<std::uint8_t> config() const override { return inner->config(); }
    std::uint32_t priming() const override { return inner->priming(); }
    std::uint32_t bit_rate() const override { return inner->bit_rate(); }
  };
  auto writer =
      std::move(*PortableWriter::create(path, MovieFileType::quick_time_movie,
                                        [&](std::uint32_t rate, std::uint32_t channels, std::uint32_t bit_rate,
                                            bool real_time) -> Result<std::unique_ptr<AacEncoder>, std::string> {
                                          auto counting = std::make_unique<Counting>();
                                          counting->inner =
                                              std::move(*built_in_aac(rate, channels, bit_rate, real_time));
                                          counting->frames = &encoded_frames;
                                          // Converted to the base pointer by hand, as that is the
                                          // value type the returned `Result` holds.
                                          return std::unique_ptr<AacEncoder>(std::move(counting));
                                        }));
  writer->set_fragment_interval(Time{Time::per_second * 3 / 10});
  // A media time scale of 600 makes a tenth of a second 60 units, the measure of the durations
  // checked below.
  ASSERT_TRUE(writer->add_video(EncodedFormat::portable(pictures()->format), 600, std::nullopt));
  ASSERT_TRUE(writer->add_audio(AudioTrackSettings{false, 128000, 48000, 2}));
  ASSERT_TRUE(writer->start_writing());
  writer->start_session(Time{0});
  // Pictures 0-9 at 0.1 s steps, except that picture 4 comes 0.2 s after picture 3; every sample claims 0.1 s.
  for (std::size_t i = 0; i < 10; ++i) {
    EncodedSample sample = picture(i);
    // Pictures 0 to 3 keep their places and the rest move one step later, so picture 4 lands at
    // 0.5 s and picture 9 at 1.0 s. Sound is therefore appended six times, for pictures 4 to 9.
    const std::int64_t at = static_cast<std::int64_t>(i + (i >= 4 ? 1 : 0)) * kWriterFrame;
    ASSERT_TRUE(writer->append_video(sample.retimed(Time{at}, Time{kWriterFrame})));
    // The sound starts late, at 0.5 s, after the first index is on disk.
    if (at >= 5 * kWriterFrame) {
      ASSERT_TRUE(writer->append_audio(stereo(4800, 0.3f, 0.3f), Time{at}));
    }
  }
  writer->end_session(Time{11 * kWriterFrame});
  writer->finish_writing();
  ASSERT_EQ(writer->status(), WriterStatus::completed) << writer->error().value_or("");
  // The gap from 0 to 0.5 s is 24,000 frames at 48 kHz, and six blocks of 4800 add 28,800. The sum
  // of 52,800 frames is 1.1 s, which matches the end of the session.
  EXPECT_EQ(encoded_frames, 24000u + 6 * 4800u);  // 0.5 s of silence first

  const auto movie = quicktime::Movie::read(path);
  ASSERT_TRUE(movie);
  ASSERT_EQ(movie->tracks.size(), 2u);
  // Picture 3 starts at 0.3 s and picture 4 at 0.5 s, so its stored duration is 120 units although
  // the sample claimed 60.
  const auto& durations = movie->tracks[0].samples.durations;
  ASSERT_EQ(durations.size(), 10u);
  EXPECT_EQ(durations[3], 120u);  // taken from the next sample, across a cut
  EXPECT_EQ(durations[9], 60u);   // the last keeps its own
  EXPECT_EQ(durations[0], 60u);
  EXPECT_EQ(command_output(fmt::format("ffmpeg -v error -i '{}' -f null - 2>&1", path.string())), "");
}

// An export's sound is encoded in pieces by the cores the process may use, not by the machine's: held to four
// (taskset, a container's CPU set), one ffmpeg encodes it, as on a machine of four; with eight or more, pieces.
TEST(PortableWriter, AnExportsSoundIsSplitByTheCoresTheProcessMayUse) {
  if (!ffmpeg::ffmpeg()) {
    // On a CI machine a missing ffmpeg is a failure, so the test cannot drop out there unnoticed.
    if (std::getenv("CI")) FAIL() << "no ffmpeg";
    GTEST_SKIP() << "no ffmpeg";
  }
  // One minute of sound in frames, long enough for splitting to pay when there are enough cores.
  constexpr std::uint64_t kMinute = 60 * 48'000;
  // Tells the two kinds of encoder apart by their dynamic type. A failed creation is reported and
  // counts as not split.
  const auto in_pieces = [] {
    auto made = make_aac_encoder_for(48'000, 2, 320'000, kMinute);
    EXPECT_TRUE(made) << made.error();
    return made && dynamic_cast<audio::SegmentedAacEncoder*>(made->get()) != nullptr;
  };
  // Starts as true, so the check below fails if the callback was never run.
  bool held_in_pieces = true;
  ASSERT_TRUE(testing_support::held_to_cores(4, [&] { held_in_pieces = in_pieces(); }));
  EXPECT_FALSE(held_in_pieces);
  // A quarter of eight cores allows two pieces, while a quarter of four allows one. Smaller
  // machines therefore check just the held case.
  if (usable_cores() >= 8) {
    EXPECT_TRUE(in_pieces());
  }
}

}  // namespace
}  // namespace corvelin::av::mux
