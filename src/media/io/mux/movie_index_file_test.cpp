// Plain movies put together from the index builders (ftyp, mdat, moov), read back by our own reader and checked by
// ffprobe and ffmpeg.

#include <cstdlib>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/files/testing/scratch_home.h"
#include "media/io/codecs/avcodec_aac.h"
#include "media/io/codecs/bitstream.h"
#include "media/io/ffmpeg/locate.h"
#include "media/io/mux/boxes.h"
#include "media/io/mux/fragment.h"
#include "media/io/mux/movie_index.h"
#include "media/io/quicktime/atoms.h"
#include "media/io/quicktime/movie.h"
#include "media/io/testing/test_pictures.h"

namespace corvelin::av::mux {
namespace {

namespace fs = std::filesystem;
using quicktime::fourcc;

// The clock runs at 705,600,000 units a second, so a frame is 70,560,000 units: 60 ticks at 600 a
// second, 4,800 at 48 kHz.
constexpr std::int64_t kFrame = Time::per_second / 10;  // 10 frames per second

// Three movies are built: QuickTime with AAC, QuickTime with PCM and MPEG-4 with AAC. Each holds
// one second, ten pictures beside 48,000 sound frames, so both tracks end together.
TEST(MovieIndexFile, PlainMoviesReadBackEverywhere) {
  if (!ffmpeg::ffmpeg()) GTEST_SKIP() << "no ffmpeg";
  ScratchHome scratch("movie-index-file");
  const Pictures* made = pictures();
  ASSERT_TRUE(made);
  for (const auto type : {MovieFileType::quick_time_movie, MovieFileType::mpeg4}) {
    for (const bool pcm : {false, true}) {
      if (pcm && type != MovieFileType::quick_time_movie) continue;
      SCOPED_TRACE(fmt::format("file type {}, {}", static_cast<int>(type), pcm ? "PCM" : "AAC"));
      VideoTrack video;
      video.format = made->format;
      AudioTrack audio;
      audio.settings = AudioTrackSettings{pcm, 128000, 48000, 2};
      audio.started = true;
      Bytes data;
      // One chunk of all pictures, then one chunk of all sound.
      video.chunks.push_back({0, static_cast<std::uint32_t>(made->samples.size())});
      // Both times of a picture are equal, so nothing is reordered. Pictures 0 and 5 are flagged
      // as sync samples, which the read-back below relies on.
      for (std::size_t i = 0; i < made->samples.size(); ++i) {
        const auto& picture = made->samples[i];
        video.entries.push_back({Time{static_cast<std::int64_t>(i) * kFrame},
                                 Time{static_cast<std::int64_t>(i) * kFrame}, Time{kFrame},
                                 static_cast<std::uint32_t>(picture.size()), i % 5 == 0});
        put_bytes(data, picture);
      }
      std::vector<float> tone(48000 * 2);
      // i / 2 is the frame number, so left and right get the same value: a ramp from 0 to 0.198
      // that restarts every 100 frames.
      for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.2f * static_cast<float>((i / 2) % 100) / 100.0f;
      // The offset counts from the start of the media data, like the picture chunk's 0; moov adds
      // the file position to both later.
      const std::uint64_t sound_at = data.size();
      if (pcm) {
        for (const float sample : tone) {
          // 2^23 scales a float to signed 24 bits. The ramp peaks near 1.66 million, far inside
          // the limit of 8,388,607.
          const auto value = static_cast<std::int32_t>(sample * 8388608.0f);
          // The low byte goes first, three bytes a sample, giving 288,000 bytes for the second of
          // stereo.
          for (int shift = 0; shift < 24; shift += 8) data.push_back(static_cast<std::uint8_t>(value >> shift));
        }
        audio.frames = 48000;
        audio.chunks.push_back({sound_at, 48000});
      } else {
        auto encoder = audio::AvcodecAacEncoder::create(48000, 2, 128000);
        ASSERT_TRUE(encoder);
        AacPackets packets;
        ASSERT_TRUE((*encoder)->encode(tone, packets));
        // finish adds the packets the encoder still holds, so sizes and the packet count are taken
        // only after it.
        ASSERT_TRUE((*encoder)->finish(packets));
        for (const auto& packet : packets) {
          audio.sizes.push_back(static_cast<std::uint32_t>(packet.size()));
          put_bytes(data, packet);
        }
        audio.frames = 48000;
        // An AAC chunk counts packets, where the PCM chunk above counts frames; audio.frames stays
        // at 48,000 source frames in both cases.
        audio.chunks.push_back({sound_at, static_cast<std::uint32_t>(packets.size())});
        // The track takes over the encoder once encoding is done; the local result must not be
        // used after this.
        audio.encoder = std::move(*encoder);
      }

      Bytes file = ftyp(type);
      if (type == MovieFileType::quick_time_movie) put_bytes(file, *bx(fourcc("wide"), {}));
      put_bytes(file, *mdat_header(data.size(), false));
      // Taken after the mdat header and before the data, this is the file position of the first
      // media byte. A picture chunk at 0 thus lands at base, and the index, coming last, shifts
      // nothing.
      const std::uint64_t base = file.size();
      put_bytes(file, data);
      const MovieIndexContext context{std::nullopt, Time{kFrame * 10}, Time{0}, now_since_1904(), false, type};
      const auto index = moov(context, &video, &audio, base);
      ASSERT_TRUE(index) << index.error().text();
      put_bytes(file, *index);
      const fs::path path = scratch.root() / (type == MovieFileType::mpeg4 ? "movie.mp4" : "movie.mov");
      // The temporary stream closes at the end of this statement, so the whole file is on disk
      // before the readers open it.
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

      const auto movie = quicktime::Movie::read(path);
      ASSERT_TRUE(movie);
      ASSERT_EQ(movie->tracks.size(), 2u);
      EXPECT_EQ(movie->tracks[0].samples.times.size(), 10u);
      ASSERT_TRUE(movie->tracks[0].samples.sync_samples);
      // The stss table counts from 1, so these two pictures are stored there as 1 and 6.
      EXPECT_EQ(*movie->tracks[0].samples.sync_samples,
                (std::vector<std::uint32_t>{0, 5}));  // the reader counts from 0
      EXPECT_EQ(movie->timescale, 48000u);
      EXPECT_EQ(movie->duration, 48000u);
      // Error output is folded into the captured text, so an empty string means that ffprobe had
      // no complaint; the ffmpeg run below also decodes every stream.
      EXPECT_EQ(command_output(fmt::format("ffprobe -v error '{}' 2>&1", path.string())), "");
      EXPECT_EQ(command_output(fmt::format("ffmpeg -v error -i '{}' -f null - 2>&1", path.string())), "");
      EXPECT_EQ(
          command_output(fmt::format(
              "ffprobe -v error -select_streams v -show_entries stream=nb_frames -of csv=p=0 '{}'", path.string())),
          "10\n");
    }
  }
}

// Builds a movie whose opening index has no samples, then appends two fragments, growing one
// VideoTrack as a recording would.
TEST(MovieIndexFile, FragmentedRecordingReadsBack) {
  if (!ffmpeg::ffmpeg()) GTEST_SKIP() << "no ffmpeg";
  ScratchHome scratch("movie-index-fragments");
  const Pictures* made = pictures();
  ASSERT_TRUE(made);
  VideoTrack video;
  video.format = made->format;
  video.time_origin = Time{kFrame};  // the recording's first picture came 0.1 s after the session start
  const MovieIndexContext first{std::nullopt,     std::nullopt, Time{0},
                                now_since_1904(), true,         MovieFileType::quick_time_movie};

  Bytes file = ftyp(MovieFileType::quick_time_movie);
  put_bytes(file, *bx(fourcc("wide"), {}));
  put_bytes(file, *mdat_header(0, false));
  const auto opening = moov(first, &video, nullptr, 0);
  ASSERT_TRUE(opening);
  put_bytes(file, *opening);
  // Read while the track is still empty, so it matches the opening index: 20 ticks of 600. After
  // the first pictures are added the same call would give 60.
  const std::uint32_t default_duration = first_video_duration(video);
  // Two fragments of five pictures, each chunk written before the `moof` that indexes it.
  for (std::uint32_t fragment = 0; fragment < 2; ++fragment) {
    put_bytes(file, *bx(fourcc("wide"), {}));
    Bytes data;
    for (std::size_t i = fragment * 5; i < fragment * 5 + 5; ++i) put_bytes(data, made->samples[i]);
    put_bytes(file, *mdat_header(data.size(), false));
    // These mark where the fragment's entries begin and must be read before the appends below: 0
    // and 0 for the first fragment, 5 and 1 for the second.
    const std::size_t first_sample = video.entries.size(), first_chunk = video.chunks.size();
    // Here the offset is already absolute: the file ends just after the mdat header, where the
    // data goes next. No base is added later.
    video.chunks.push_back({file.size(), 5});
    // i + 1 puts the first picture at 0.1 s, in line with the track's time_origin.
    for (std::size_t i = fragment * 5; i < fragment * 5 + 5; ++i)
      video.entries.push_back({Time{kFrame * static_cast<std::int64_t>(i + 1)},
                               Time{kFrame * static_cast<std::int64_t>(i + 1)}, Time{kFrame},
                               static_cast<std::uint32_t>(made->samples[i].size()), i % 5 == 0});
    put_bytes(file, data);
    const auto cut =
        moof(fragment + 1, VideoFragment{&video, first_sample, first_chunk, default_duration, Time{0}}, std::nullopt);
    ASSERT_TRUE(cut) << cut.error().text();
    put_bytes(file, *cut);
  }
  const fs::path path = scratch.root() / "recording.mov";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

  const auto movie = quicktime::Movie::read(path);
  ASSERT_TRUE(movie);
  EXPECT_EQ(movie->fragments, 2u);
  ASSERT_EQ(movie->tracks.size(), 1u);
  EXPECT_EQ(movie->tracks[0].samples.times.size(), 10u);
  // The tfdt's 0.1 s (60 in 600ths) before the first picture becomes an empty edit.
  ASSERT_FALSE(movie->tracks[0].edits.empty());
  // A media time of -1 marks an edit that shows nothing; it lasts 60 ticks at the normal rate.
  EXPECT_EQ(movie->tracks[0].edits.front(), (quicktime::Edit{60, -1, 1.0}));
  EXPECT_EQ(command_output(fmt::format("ffmpeg -v error -i '{}' -f null - 2>&1", path.string())), "");
  // The frames are counted by decoding, so pictures from both fragments must really be reachable.
  EXPECT_EQ(
      command_output(fmt::format("ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames "
                                 "-of csv=p=0 '{}'",
                                 path.string())),
      "10\n");
}

TEST(MovieIndex, FragmentDataPastTwoGigabytesIsRefused) {
  VideoTrack video;
  video.entries = {{Time{0}, Time{0}, Time{kFrame}, 10, true}, {Time{kFrame}, Time{kFrame}, Time{kFrame}, 10, false}};
  // The second chunk starts 2^31 bytes after the first, one more than a signed 32-bit offset can
  // hold. Only the tables describe this distance, so no such data is needed.
  video.chunks = {{100, 1}, {100 + (std::uint64_t{1} << 31), 1}};
  const auto cut = moof(1, VideoFragment{&video, 0, 0, 60, std::nullopt}, std::nullopt);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error(), MediaError::failed("a movie fragment holds over 2 GB of samples"));
}

TEST(MovieIndex, WithoutSamplesThereIsNoMovie) {
  VideoTrack video;
  const MovieIndexContext context{};
  const auto index = moov(context, &video, nullptr, 0);
  ASSERT_FALSE(index);
  EXPECT_EQ(index.error(), MediaError::failed("the movie has no samples"));
  // A first index carries every track: the video track with empty tables and the default duration.
  MovieIndexContext first;
  first.fragments_follow = true;
  const auto opening = moov(first, &video, nullptr, 0);
  ASSERT_TRUE(opening);
  // The parser is given the contents of the moov box, so its 8-byte size and type header is
  // skipped.
  auto movie = quicktime::Movie::parse(std::span(*opening).subspan(8));
  ASSERT_TRUE(movie);
  ASSERT_EQ(movie->tracks.size(), 1u);
  ASSERT_EQ(movie->extends.size(), 1u);
  EXPECT_EQ(movie->extends[0].default_duration, 20u);
  EXPECT_EQ(movie->extends[0].default_flags, 0x01010000u);
  EXPECT_TRUE(movie->tracks[0].edits.empty());
  EXPECT_EQ(first_video_duration(video), 20u);
  // With no entries the default is a thirtieth of a second: 20 ticks at 600, 1 at 30. Once an
  // entry exists its own duration counts, and 0.1 s at 30 gives 3.
  video.timescale = 30;
  EXPECT_EQ(first_video_duration(video), 1u);
  video.entries.push_back({Time{0}, Time{0}, Time{kFrame}, 100, true});
  EXPECT_EQ(first_video_duration(video), 3u);
  // One 48 kHz tick is 705,600,000 / 48,000 = 14,700 units, so 7,350 is exactly half a tick and
  // 7,349 falls just short.
  EXPECT_EQ(in_time_scale(Time{14'700}, 48000), 1);
  EXPECT_EQ(in_time_scale(Time{-7'350}, 48000), -1);  // halves away from zero
  EXPECT_EQ(in_time_scale(Time{7'349}, 48000), 0);
}

}  // namespace
}  // namespace corvelin::av::mux
