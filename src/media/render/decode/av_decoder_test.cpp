/*
 * Checks what loading a file finds, how loads are cached, which frames a stream or a single
 * request gives, and when readers close. Many checks rest on one movie whose brightness encodes
 * the frame number, so frame_index tells from the pixels which frame arrived, while frames turns
 * frame counts into times. movie_track supplies the track, and drain reads a whole stream into a
 * list of those numbers. Variants of a file are made by patching its bytes into a temporary file.
 * The cache test swaps in a counting reader, so a cache hit shows as an unchanged count.
 */
#include "media/render/decode/av_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "core/testing/checkout.h"
#include "media/io/facts/four_character_code.h"
#include "media/io/quicktime/atoms.h"
#include "media/io/stills/still_image.h"
#include "media/io/testing/box_builder.h"
#include "media/render/decode/frame_stream.h"

namespace corvelin::av::platform {
namespace {

using namespace quicktime::testing;

const std::string kMedia = checkout::testdata().string() + "/media/";
const std::string kMovie = kMedia + "frame_index_h264.mp4";  // 12 frames at 30 per second, with B-frames
constexpr std::int64_t kFrame = Time::per_second / 30;

// Counts may be fractional or negative: 3.5 is the middle of frame 3, and -3 lies before the
// movie. A whole count gives exactly that many times kFrame, so results can be compared with ==.
Time frames(double count) { return Time{std::llround(count * kFrame)}; }

// The fixture's frame N has luma 16 + 18 * N, video range.
int frame_index(const DecodedFrame& frame) {
  const Plane& luma = frame.planes[0];
  // Rows are stepped by bytes_per_row because they may be padded. Rounding absorbs coding loss of
  // up to about 8 levels: frame 5 is 106, and a decoded 109 gives 93 / 18 = 5.17, still 5.
  const double value = luma.data[frame.height / 2 * luma.bytes_per_row + frame.width / 2];
  return static_cast<int>(std::lround((value - 16) / 18));
}

// EXPECT is used because gtest's ASSERT needs a function returning void. If the file does not
// load, the test is marked failed and goes on with an empty track.
SourceTrack movie_track() {
  auto loaded = read_source(kMovie);
  EXPECT_TRUE(loaded && loaded->video);
  return loaded && loaded->video ? *loaded->video : SourceTrack{};
}

// A copy of `bytes` with the four bytes after the first `after` replaced.
ByteVector patched(ByteVector bytes, std::string_view after, std::string_view with, std::size_t offset = 0) {
  const auto at = std::search(bytes.begin(), bytes.end(), after.begin(), after.end());
  EXPECT_NE(at, bytes.end());
  // `offset` counts from the end of the match, so a four-letter `after` with offset 12 writes 16
  // bytes past the match's start. Without a match the bytes come back unchanged and the test is
  // marked failed.
  if (at != bytes.end()) std::copy(with.begin(), with.end(), at + static_cast<std::ptrdiff_t>(after.size() + offset));
  return bytes;
}

std::string error_text(const MediaError& error) { return error.text(); }

TEST(AvDecoderLoad, FactsOfMoviesSoundAndUndecodableVideo) {
  auto movie = read_source(kMovie);
  // gtest evaluates the streamed message only when the check fails, so error() is read only when
  // there is an error.
  ASSERT_TRUE(movie) << error_text(movie.error());
  ASSERT_TRUE(movie->video);
  EXPECT_EQ(movie->video->path, kMovie);
  EXPECT_EQ(movie->video->handle, (AssetTrack{kMovie, 0}));
  EXPECT_EQ(movie->video->facts.codec, quicktime::fourcc("avc1"));
  EXPECT_EQ(movie->video->layout, PixelLayout::video_range_420);
  EXPECT_EQ(movie->video->start, Time{});
  EXPECT_EQ(movie->video->duration, frames(12));
  EXPECT_EQ(movie->video->width, 64);
  EXPECT_EQ(movie->video->height, 32);
  EXPECT_EQ(movie->video_duration, frames(12));
  EXPECT_EQ(movie->transform, quicktime::TrackTransform{});
  EXPECT_FALSE(movie->undecodable_codec);
  EXPECT_FALSE(movie->has_audio);
  EXPECT_EQ(movie->audio_format, "");

  // Sound only, from the own reader and through libav.
  for (const auto& [file, format] : {std::pair{"sound_aac.m4a", "aac  48000.0 Hz 2 ch 0 bit flags 0 frames 1024"},
                                     std::pair{"sound_s24.wav", "lpcm 48000.0 Hz 2 ch 24 bit flags 12 frames 1"}}) {
    auto sound = read_source(kMedia + file);
    ASSERT_TRUE(sound) << file;
    // A file without video leaves size, duration and transform at their defaults and names no
    // undecodable codec. That last point separates it from a file whose video cannot be decoded.
    EXPECT_FALSE(sound->video) << file;
    EXPECT_FALSE(sound->undecodable_codec) << file;
    EXPECT_EQ(sound->width, 0) << file;
    EXPECT_EQ(sound->video_duration, Time{}) << file;
    EXPECT_EQ(sound->transform, quicktime::TrackTransform{}) << file;
    EXPECT_TRUE(sound->has_audio) << file;
    EXPECT_GT(sound->audio_duration, Time{}) << file;
    EXPECT_EQ(sound->audio_format, format) << file;
  }

  auto both = read_source(kMedia + "sound_video_aac.mp4");
  ASSERT_TRUE(both && both->video);
  EXPECT_TRUE(both->has_audio);
  EXPECT_EQ(both->audio_start, Time{});

  auto webm = read_source(kMedia + "probe.webm");
  ASSERT_TRUE(webm && webm->video);
  EXPECT_EQ(webm->video->handle.stream_index, 0);
  EXPECT_EQ(webm->video->layout, PixelLayout::video_range_420);
  EXPECT_TRUE(webm->has_audio);

  // A codec nothing here decodes, and a track without descriptions, keep their size, range and transform.
  const ByteVector bytes = file_bytes(kMovie);
  {
    // After the letters "stsd" come 4 bytes of version and flags, 4 of entry count and 4 of entry
    // size, so offset 12 is the first entry's codec code.
    TempFile unknown(patched(bytes, "stsd", "zzzz", 12));
    auto read = read_source(unknown.path());
    ASSERT_TRUE(read) << error_text(read.error());
    EXPECT_FALSE(read->video);
    EXPECT_EQ(read->undecodable_codec, "zzzz");
    EXPECT_EQ(read->width, 64);
    EXPECT_EQ(read->video_duration, frames(12));
  }
  {
    // Offset 4 is the entry count, which becomes 0. The string is built with an explicit length
    // because a literal of NUL bytes would convert to an empty view and patch nothing.
    TempFile empty(patched(bytes, "stsd", std::string(4, '\0'), 4));
    auto read = read_source(empty.path());
    ASSERT_TRUE(read) << error_text(read.error());
    EXPECT_FALSE(read->video);
    // With no description there is no code to report, so the placeholder marks that a video track
    // exists but cannot be decoded.
    EXPECT_EQ(read->undecodable_codec, "????");
    EXPECT_EQ(read->height, 32);
  }
}

TEST(AvDecoderLoad, LayoutChoice) {
  // Absent values are passed on as absent, so a row can tell "not stated" from false.
  const auto facts = [](const char* codec, std::optional<std::int64_t> depth, std::optional<bool> alpha,
                        std::optional<bool> full_range) {
    FormatFacts f;
    f.codec = quicktime::fourcc(codec);
    f.depth = depth;
    f.contains_alpha = alpha;
    f.full_range = full_range;
    return f;
  };
  struct Case {
    FormatFacts facts;
    PixelLayout layout;
  };
  // BGRA comes from a stated alpha, from depth 32 in the ap4h, ap4x, rle and png rows, or from
  // muxa whatever its depth. Depth 32 alone does not do it for avc1. The other rows follow the
  // range flag, and an absent flag gives video range.
  for (const Case& c : {
           Case{facts("muxa", 24, std::nullopt, true), PixelLayout::bgra},
           Case{facts("avc1", 24, true, std::nullopt), PixelLayout::bgra},
           Case{facts("ap4h", 32, std::nullopt, std::nullopt), PixelLayout::bgra},
           Case{facts("ap4x", 32, std::nullopt, std::nullopt), PixelLayout::bgra},
           Case{facts("rle ", 32, std::nullopt, std::nullopt), PixelLayout::bgra},
           Case{facts("png ", 32, false, std::nullopt), PixelLayout::bgra},
           Case{facts("png ", 24, std::nullopt, true), PixelLayout::full_range_420},
           Case{facts("ap4h", 24, std::nullopt, false), PixelLayout::video_range_420},
           Case{facts("avc1", 32, std::nullopt, std::nullopt), PixelLayout::video_range_420},
       })
    EXPECT_EQ(layout_for(c.facts), c.layout) << media_probe::four_character_code(c.facts.codec);

  // 32-bit ProRes 4444 read from its sample description.
  const ByteVector prores = file_bytes(kMedia + "frame_index_prores.mov");
  ByteVector deep = prores;
  const auto entry = static_cast<std::size_t>(
      std::search(deep.begin(), deep.end(), std::begin("apco"), std::end("apco") - 1) - deep.begin());
  // The code is overwritten in place with one of the same length, so no box size or offset in the
  // file changes.
  std::copy_n("ap4h", 4, deep.begin() + static_cast<std::ptrdiff_t>(entry));
  // The depth is a big-endian 16-bit field 74 bytes after the codec code in a video sample
  // description, so the bytes 0 and 32 make it 32.
  deep[entry + 4 + 74] = 0;
  deep[entry + 4 + 75] = 32;
  TempFile file(deep);
  auto read = read_source(file.path());
  ASSERT_TRUE(read && read->video);
  EXPECT_EQ(read->video->layout, PixelLayout::bgra);
}

// Counts the reads under the cache and fails while told to.
struct CountingReader {
  int reads = 0;
  bool fail = false;
  // The returned function keeps a pointer to this object, so the counter must outlive the decoder
  // that uses it. The test declares it first for that order of destruction.
  AvDecoder::Reader reader() {
    return [this](const std::filesystem::path& path) -> Result<LoadedSource, MediaError> {
      ++reads;
      if (fail) return unexpected(MediaError::failed("no"));
      return read_source(path);
    };
  }
};

TEST(AvDecoderLoad, CachesByStampBoundedAndNothingOnFailure) {
  const ByteVector bytes = file_bytes(kMovie);
  // The three files have the same bytes and differ only in path, so each needs its own cache
  // entry.
  TempFile a(bytes), b(bytes), c(bytes);
  CountingReader counter;
  AvDecoder decoder(counter.reader(), 2);

  auto missing = decoder.load("/no/such/movie.mp4");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), MediaError::failed("Missing media file /no/such/movie.mp4."));
  // A missing file is reported before the reader is called, hence no read is counted.
  EXPECT_EQ(counter.reads, 0);

  counter.fail = true;
  // The reader counts before it fails, so this load makes 1 and the retry makes 2.
  EXPECT_FALSE(decoder.load(a.path()));
  counter.fail = false;
  ASSERT_TRUE(decoder.load(a.path()));
  EXPECT_EQ(counter.reads, 2) << "a failed load caches nothing";
  auto again = decoder.load(a.path());
  ASSERT_TRUE(again && again->video);
  EXPECT_EQ(again->video->duration, frames(12));
  EXPECT_EQ(counter.reads, 2);

  // A new modification time is a new file.
  std::filesystem::last_write_time(a.path(), std::filesystem::last_write_time(a.path()) + std::chrono::seconds(5));
  // The bytes are unchanged, so the extra read comes from the stamp alone.
  ASSERT_TRUE(decoder.load(a.path()));
  EXPECT_EQ(counter.reads, 3);

  // Two entries are kept: the first inserted goes.
  ASSERT_TRUE(decoder.load(b.path()));
  ASSERT_TRUE(decoder.load(c.path()));
  EXPECT_EQ(counter.reads, 5);
  // Both remaining entries answer without a read, which shows that loading the third file dropped
  // only the first.
  ASSERT_TRUE(decoder.load(c.path()));
  ASSERT_TRUE(decoder.load(b.path()));
  EXPECT_EQ(counter.reads, 5);
  ASSERT_TRUE(decoder.load(a.path()));
  EXPECT_EQ(counter.reads, 6);

  // The file was loaded just above and would be a hit, so the seventh read shows that reset
  // emptied the cache.
  decoder.reset();
  ASSERT_TRUE(decoder.load(a.path()));
  EXPECT_EQ(counter.reads, 7);
}

// What a stream gave until it ended: `indices` and `times` run in parallel, and `error` is absent
// when the stream ended normally.
struct Streamed {
  std::vector<int> indices;
  std::vector<double> times;
  std::optional<MediaError> error;
};

// A failure to open and a failure while reading both end up in `error`; frames received before a
// read failure are kept.
Streamed drain(AvDecoder& decoder, const SourceTrack& track, Time start, Time duration, std::size_t look_ahead = 6) {
  Streamed out;
  auto stream = decoder.stream(track, start, duration, {look_ahead, std::nullopt});
  if (!stream) {
    out.error = stream.error();
    return out;
  }
  for (;;) {
    auto frame = stream->next_frame();
    if (!frame) {
      out.error = frame.error();
      return out;
    }
    // A result holding no frame is the normal end of the stream, unlike the error handled above.
    if (!*frame) return out;
    out.indices.push_back(frame_index(**frame));
    out.times.push_back((*frame)->time);
  }
}

TEST(AvDecoderStream, StartsWithTheFrameShowingAtItsStart) {
  AvDecoder decoder;
  const SourceTrack track = movie_track();
  struct Case {
    const char* name;
    Time start, duration;
    std::vector<int> indices;
    std::size_t look_ahead = 6;
  };
  // The end is exclusive: 3.5 for 3 frames covers up to 6.5 and gives 3 to 6, while 3 for 2 frames
  // stops before 5. Time before the first frame still uses up the duration, so -3 for 5 frames
  // ends at 2 and gives 0 and 1.
  for (const Case& c : {
           Case{"whole", Time{}, frames(12), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
           Case{"look-ahead 0 acts as 1", Time{}, frames(12), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0},
           Case{"inside a frame", frames(3.5), frames(3), {3, 4, 5, 6}},
           Case{"on a frame", frames(3), frames(2), {3, 4}},
           Case{"before the first frame", frames(-3), frames(5), {0, 1}},
           Case{"inside the last frame", frames(11.5), frames(4), {11}},
           Case{"past the end", frames(40), frames(4), {}},
       }) {
    const Streamed got = drain(decoder, track, c.start, c.duration, c.look_ahead);
    EXPECT_FALSE(got.error) << c.name << ": " << error_text(*got.error);
    EXPECT_EQ(got.indices, c.indices) << c.name;
    EXPECT_TRUE(std::is_sorted(got.times.begin(), got.times.end())) << c.name;
  }
}

TEST(AvDecoderStream, WidensBeforeLeadingFrameRangesAndKeepsItsFirstFrame) {
  SourceTrack track;
  track.start = frames(2);
  // The first range covers frames 4 up to 6, close enough to the track's start at 2 for the
  // one-second step back to be cut short. The second, at 3 seconds, has room for the full step.
  track.leading_frames = leading_frames::LeadingFrameMap{{{frames(4), frames(2)}, {Time::from_seconds(3), frames(2)}}};
  struct Case {
    const char* name;
    Time start;
    TimeRange window;
  };
  const Time second{Time::per_second};
  // Widening moves only the beginning; the end stays at start plus duration. For start 5, a second
  // before 4 would be -26, so the window begins at 2 and still ends at 6, giving 4 frames.
  for (const Case& c : {
           Case{"no range", frames(7), {frames(7), frames(1)}},
           Case{"near the track's start", frames(5), {frames(2), frames(4)}},
           Case{"a second before the range",
                Time::from_seconds(3) + frames(1),
                {Time::from_seconds(2), second + frames(2)}},
           Case{"the range's end is outside", frames(6), {frames(6), frames(1)}},
       })
    EXPECT_EQ(stream_window(track, c.start, frames(1)), c.window) << c.name;
  // Without a map of leading frames the window is exactly what was asked for.
  track.leading_frames.reset();
  EXPECT_EQ(stream_window(track, frames(5), frames(1)), (TimeRange{frames(5), frames(1)}));

  // The reader begins at the track's start; the stream still begins with the frame showing at 5.5.
  SourceTrack movie = movie_track();
  movie.leading_frames = leading_frames::LeadingFrameMap{{{frames(5), frames(2)}}};
  AvDecoder decoder;
  // A second before frame 5 falls below 0, so reading begins at 0 and ends at 7.5. Frames 0 to 4
  // are decoded but must not be handed out.
  EXPECT_EQ(stream_window(movie, frames(5.5), frames(2)), (TimeRange{Time{}, frames(7.5)}));
  const Streamed got = drain(decoder, movie, frames(5.5), frames(2));
  EXPECT_FALSE(got.error);
  EXPECT_EQ(got.indices, (std::vector<int>{5, 6, 7}));
}

TEST(AvDecoderStream, AReaderThatDoesNotStartFailsAndADroppedStreamEndsItsThread) {
  AvDecoder decoder;
  SourceTrack missing = movie_track();
  // Both paths are replaced so that neither leads back to the real movie.
  missing.handle.path = missing.path = "/no/such/clip.mp4";
  const Streamed got = drain(decoder, missing, Time{}, frames(3));
  ASSERT_TRUE(got.error);
  EXPECT_EQ(*got.error, MediaError::failed("the video reader didn't start on clip.mp4"));

  // The decode thread blocks on the full channel until the stream goes; ASan and the test's end show it ended.
  for (int i = 0; i < 4; ++i) {
    // Room for one frame and only one read out of 12 leave the sender waiting when the stream is
    // dropped. The size asked for is half the movie's 64 by 32.
    auto stream = decoder.stream(movie_track(), Time{}, frames(12), {1, FrameSize{32, 16}});
    ASSERT_TRUE(stream);
    auto first = stream->next_frame();
    ASSERT_TRUE(first && *first);
    EXPECT_EQ((*first)->width, 32u);
    EXPECT_EQ((*first)->height, 16u);
  }
}

TEST(AvDecoderFrames, SingleFramesRecoveryReadersAndIdleClosing) {
  AvDecoder decoder;
  const SourceTrack track = movie_track();
  auto frame = decoder.frame(track, frames(5.5));
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame_index(*frame), 5);
  // The frame carries its own start time, not the time asked for.
  EXPECT_DOUBLE_EQ(frame->time, frames(5).seconds());
  EXPECT_EQ(decoder.open_readers(), 1u);

  // Recovery accepts a frame up to a millisecond after the time asked.
  auto recovered = decoder.recovered(track, frames(7) - Time{Time::per_millisecond / 2});
  ASSERT_TRUE(recovered);
  // Half a millisecond before frame 7 begins, frame 6 is still showing, so getting 7 shows the
  // tolerance at work.
  EXPECT_EQ(frame_index(*recovered), 7);

  SourceTrack missing = track;
  missing.handle.path = missing.path = "/no/such/clip.mp4";
  EXPECT_FALSE(decoder.frame(missing, Time{}));

  EXPECT_EQ(decoder.close_idle(std::chrono::hours(1)), 0u);
  EXPECT_GE(decoder.open_readers(), 1u);
  // The count is read here, not assumed, because the requests above may have opened more than one
  // reader. An idle limit of zero must then close that many.
  const std::size_t open = decoder.open_readers();
  EXPECT_EQ(decoder.close_idle(std::chrono::seconds(0)), open);
  EXPECT_EQ(decoder.open_readers(), 0u);

  // Closing readers is not final: the next request opens one again.
  ASSERT_TRUE(decoder.frame(track, frames(2)));
  EXPECT_EQ(decoder.open_readers(), 1u);
  decoder.reset();
  EXPECT_EQ(decoder.open_readers(), 0u);
}

TEST(AvDecoderFrames, SampleTimingStillsAndTheSharedDecoder) {
  AvDecoder decoder;
  const SourceTrack track = movie_track();
  struct Case {
    Time time;
    SampleTiming timing;
  };
  // Times outside the movie are clamped to its samples: -4 answers with the first and 30 with the
  // last, frame 11.
  for (const Case& c : {
           Case{frames(5.5), {frames(5), frames(1)}},
           Case{frames(0), {frames(0), frames(1)}},
           Case{frames(-4), {frames(0), frames(1)}},
           Case{frames(30), {frames(11), frames(1)}},
       })
    EXPECT_EQ(decoder.sample_at(track, c.time), c.timing) << c.time.seconds();

  // A container without sample tables answers from its packets.
  auto webm = read_source(kMedia + "probe.webm");
  ASSERT_TRUE(webm && webm->video);
  const auto first = decoder.sample_at(*webm->video, Time{});
  ASSERT_TRUE(first);
  // The first packet starts 3 milliseconds in, so asking at 0 gives the first sample even though
  // it begins later.
  EXPECT_EQ(first->presentation, Time::from_seconds(0.003));

  SourceTrack missing = track;
  missing.handle.path = missing.path = "/no/such/clip.mp4";
  EXPECT_FALSE(decoder.sample_at(missing, Time{}));

  const auto still = decoder.still(kMedia + "still.jpg");
  ASSERT_TRUE(still);
  EXPECT_GT(still->width, 0u);
  EXPECT_FALSE(decoder.still(kMedia + "missing.jpg"));

  EXPECT_EQ(&AvDecoder::shared(), &AvDecoder::shared());
}

}  // namespace
}  // namespace corvelin::av::platform
