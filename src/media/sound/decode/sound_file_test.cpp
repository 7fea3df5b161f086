/*
 * Checks SoundFile::open and name() against files built byte by byte in scratch folders and
 * against media from the checkout. The tests cover the text of each opening error, the timeline
 * and facts for several kinds of file, the conversion of edits to frames, and the cache's hits,
 * stale entries and emptying. The cache is shared by the whole process, so its test measures from
 * whatever count it finds and doesn't assume an empty start.
 */
#include "media/sound/decode/sound_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <string>

#include "core/files/project_folder.h"
#include "core/files/testing/scratch_home.h"
#include "core/testing/checkout.h"
#include "media/sound/testing/sound_movie_test_support.h"

namespace corvelin::av::audio::portable {
namespace {

using namespace testing;

const std::filesystem::path kMedia = checkout::testdata() / "media";

// The temporary stream closes at the end of the statement, so the bytes are on file before a test
// opens it.
void write(const std::filesystem::path& path, const ByteVector& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A CAF whose `desc` names `format`, with a little data.
ByteVector caf(std::string_view format) {
  // The description is 32 bytes: an 8-byte rate, the four-character format and five 32-bit fields.
  ByteVector desc;
  put64(desc, std::bit_cast<std::uint64_t>(44100.0));
  desc.insert(desc.end(), format.begin(), format.end());
  // In order: flags, bytes per packet, frames per packet, channels and bits per channel. Zero
  // bytes and bits fit a compressed format.
  for (std::uint32_t v : {0u, 0u, 1024u, 2u, 0u}) put32(desc, v);
  ByteVector out{'c', 'a', 'f', 'f', 0, 1, 0, 0, 'd', 'e', 's', 'c'};
  put64(out, desc.size());
  ByteVector data{'d', 'a', 't', 'a'};
  put64(data, 8);
  return concat({out, desc, data, ByteVector(8, 0)});
}

ByteVector wav_without_rate() {
  // A 16-bit mono PCM file with a single frame. The four rate bytes start at index 24 and are 0,
  // which the cache test patches to get a file that opens.
  ByteVector out{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16,  0, 0, 0, 1, 0, 1,
                 0,   0,   0,   0,   0, 0, 0, 0, 0,   2,   0,   16,  0,   'd', 'a', 't', 'a', 2, 0, 0, 0, 0, 0};
  return out;
}

// Puts the error's kind in front of its message, so one string comparison checks both. The last
// line relies on Failed being the alternative left over, as std::get would throw on another.
std::string error_text(const AudioError& error) {
  if (std::holds_alternative<AudioError::NoAudio>(error.value)) return "NoAudio";
  if (std::holds_alternative<AudioError::NotReadable>(error.value)) return "NotReadable";
  if (const auto* undecodable = std::get_if<AudioError::Undecodable>(&error.value))
    return "Undecodable: " + undecodable->message;
  return "Failed: " + std::get<AudioError::Failed>(error.value).message;
}

TEST(SoundFile, OpeningErrorsAndTheirTexts) {
  ScratchHome scratch("sound-file-errors");
  const auto& root = scratch.root();
  SoundTrack no_format;
  no_format.with_description = false;
  SoundTrack short_format;
  // Ten bytes are too few for a sound description, so the format can't be read although one is
  // present.
  short_format.description = ByteVector(10, 0);
  SoundTrack no_rate;  // neither the format nor the media gives a rate
  no_rate.description = sound_body(0, 1, 16, 0);
  no_rate.media_timescale = 0;
  SoundTrack infinite_rate;
  infinite_rate.description = sound_body(2, 1, 16, 0);
  const auto infinity = std::bit_cast<std::uint64_t>(HUGE_VAL);
  // Writes the bits of infinity high byte first into bytes 32 to 39: i = 0 shifts by 56 and i = 7
  // by 0. This reaches the check for a finite rate, which a plain "greater than 0" would let
  // through.
  for (int i = 0; i < 8; ++i) infinite_rate.description[32 + i] = static_cast<std::uint8_t>(infinity >> (56 - 8 * i));
  SoundTrack no_esds;
  // An AAC format code without an esds box, so there is no decoder config and the error names the
  // format.
  no_esds.format = "mp4a";
  SoundTrack mu_law;
  mu_law.format = "ulaw";

  struct Case {
    std::string file;
    ByteVector bytes;  // none: the file is not written
    std::string want;
  };
  const std::string format_unreadable = "Undecodable: the audio track's format can't be read";
  // The space that pads "aac " to four characters is kept in the message, hence the two spaces in
  // the expected CAF text.
  const std::vector<Case> cases = {
      {"missing.wav", {}, "Failed: Missing media file " + project_folder::path_text(root / "missing.wav") + "."},
      {"recording.mov", concat({box("ftyp", ByteVector(8)), box("mdat", ByteVector(16))}),
       "Failed: recording.mov has no movie box yet (is it still being written?)"},
      {"no format.mov", sound_movie(no_format), "Undecodable: the audio track has no format"},
      {"short format.mov", sound_movie(short_format), format_unreadable},
      {"no rate.mov", sound_movie(no_rate), format_unreadable},
      {"infinite rate.mov", sound_movie(infinite_rate), format_unreadable},
      {"no rate.wav", wav_without_rate(), format_unreadable},
      {"no esds.mp4", sound_movie(no_esds), "Undecodable: mp4a audio isn't decoded on this platform yet"},
      {"mu-law.mov", sound_movie(mu_law), "Undecodable: ulaw audio isn't decoded on this platform yet"},
      {"aac.caf", caf("aac "), "Undecodable: aac.caf holds aac  in a CAF, which isn't decoded on this platform yet"},
      {"notes.txt", ByteVector{'h', 'e', 'l', 'l', 'o', ' ', 't', 'h', 'e', 'r', 'e', '\n'},
       "Failed: notes.txt: only QuickTime, MP4, WAV and CAF sound is decoded on this platform"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (!c.bytes.empty()) write(root / c.file, c.bytes);
    const auto opened = SoundFile::open(root / c.file);
    ASSERT_FALSE(opened);
    EXPECT_EQ(error_text(opened.error()), c.want);
  }
  // A movie that reads well but has no sound track gets its own kind of error, without a message.
  const auto silent = SoundFile::open(kMedia / "frame_index_h264.mp4");
  ASSERT_FALSE(silent);
  EXPECT_EQ(error_text(silent.error()), "NoAudio");
}

// The three AAC files show three timeline rules: an edit list, assumed priming that leaves 5,824 -
// 2,112 = 3,712 frames, and a movie with video that keeps all 5,824.
TEST(SoundFile, TimelineBodyAndFactsOfEachKindOfFile) {
  struct Case {
    const char* file;
    bool aac;
    std::vector<Piece> timeline;
    double rate;
    std::uint32_t channels;
    std::string key;
  };
  const std::vector<Case> cases = {
      // ffmpeg's edit list cuts its 1,024 priming frames.
      {"sound_aac.m4a", true, {{true, 1024, 4800}}, 48000, 2, "aac  48000.0 Hz 2 ch 0 bit flags 0 frames 1024"},
      // Sound only, no edits, no gapless facts: 2,112 priming frames assumed.
      {"sound_aac_no_edits.m4a",
       true,
       {{true, 2112, 5824 - 2112}},
       48000,
       1,
       "aac  48000.0 Hz 1 ch 0 bit flags 0 frames 1024"},
      {"sound_video_aac.mp4", true, {{true, 0, 5824}}, 48000, 1, "aac  48000.0 Hz 1 ch 0 bit flags 0 frames 1024"},
      {"sound_s24.wav", false, {{true, 0, 2400}}, 48000, 2, "lpcm 48000.0 Hz 2 ch 24 bit flags 12 frames 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto file = SoundFile::open(kMedia / c.file);
    ASSERT_TRUE(file) << error_text(file.error());
    EXPECT_EQ((*file)->timeline, c.timeline);
    EXPECT_EQ(std::holds_alternative<Body::Aac>((*file)->body.value), c.aac);
    EXPECT_EQ((*file)->sample_rate, c.rate);
    EXPECT_EQ((*file)->channels, c.channels);
    EXPECT_EQ((*file)->key, c.key);
    EXPECT_EQ((*file)->span.start.flicks, 0);
  }
  const auto wav = SoundFile::open(kMedia / "sound_s24.wav");
  // 2,400 frames at 48,000 Hz last 0.05 s, a twentieth of a second in flicks as well.
  EXPECT_DOUBLE_EQ((*wav)->duration, 0.05);
  EXPECT_EQ((*wav)->span.duration.flicks, Time::per_second / 20);
}

TEST(SoundFile, EditsBecomePiecesAtTheSoundsRate) {
  SoundTrack track;
  track.data = ramp16(4800, 1);
  track.samples = 4800;
  track.edits = {{6, -1}, {30, 2400}, {60, 0}};  // movie timescale 600: 480 silent frames, 2,400 from 2,400, 4,800
  ScratchHome scratch("sound-file-edits");
  write(scratch.root() / "edits.mov", sound_movie(track));
  const auto file = SoundFile::open(scratch.root() / "edits.mov");
  ASSERT_TRUE(file) << error_text(file.error());
  // One movie tick is 48,000 / 600 = 80 frames, so durations 6, 30 and 60 give 480, 2,400 and
  // 4,800. The silent piece keeps the edit's -1 as its start.
  EXPECT_EQ((*file)->timeline, (std::vector<Piece>{{false, -1, 480}, {true, 2400, 2400}, {true, 0, 4800}}));
  const auto& runs = std::get<Body::Pcm>((*file)->body.value).runs;
  // Edits shape the timeline only: the body still holds the media once, as a single run, though
  // two pieces play parts of it.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].frames, 4800);
  EXPECT_EQ(runs[0].start, 0);
}

// Returns void because ASSERT_EQ leaves the function with a bare return.
void set_modified(const std::filesystem::path& path, std::time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(SoundFile, CacheHitsTouchedFilesAndEmptying) {
  ScratchHome scratch("sound-file-cache");
  const ByteVector small_wav = wav_without_rate();
  int made = 0;
  // A new small WAV file each call.
  const auto fresh = [&] {
    ByteVector bytes = small_wav;
    // The low byte of the little-endian rate; without it the file would be refused and never reach
    // the cache.
    bytes[24] = 0x40;  // 64 Hz
    const auto path = scratch.root() / ("f" + std::to_string(made++) + ".wav");
    write(path, bytes);
    return path;
  };
  const auto first = fresh();
  const auto opened = SoundFile::open(first);
  ASSERT_TRUE(opened) << error_text(opened.error());
  const auto again = SoundFile::open(first);
  EXPECT_EQ(opened->get(), again->get());  // parsed once

  set_modified(first, 1'000'000'000);
  const auto touched = SoundFile::open(first);
  // `opened` still holds the first result, so the new one can't land at the same address and pass
  // for it.
  EXPECT_NE(opened->get(), touched->get());  // a new stamp: parsed again

  // Fill the cache until it empties itself, then to exactly 257 entries with `first` among them.
  for (std::size_t before = SoundFile::cached_files(); SoundFile::cached_files() >= before;) {
    // The count grows by one with each new file and falls only when the cache is emptied, which
    // ends the loop.
    before = SoundFile::cached_files();
    ASSERT_TRUE(SoundFile::open(fresh()));
  }
  // The file whose insert emptied the cache is the one entry left, so `first` has to be opened
  // anew below.
  ASSERT_EQ(SoundFile::cached_files(), 1u);
  const auto kept = SoundFile::open(first);
  while (SoundFile::cached_files() < 257) ASSERT_TRUE(SoundFile::open(fresh()));
  // A hit returns before the size check, so a full cache isn't emptied by reading from it.
  EXPECT_EQ(SoundFile::open(first)->get(), kept->get());  // 257 entries and still a hit
  ASSERT_TRUE(SoundFile::open(fresh()));                  // above 256: emptied before the insert
  EXPECT_EQ(SoundFile::cached_files(), 1u);
  // `first` went with the other entries and is parsed again; `kept` holds the old object, so the
  // addresses must differ.
  EXPECT_NE(SoundFile::open(first)->get(), kept->get());
}

TEST(SoundFileName, LastComponentOrNothing) {
  EXPECT_EQ(name("/a/b/take 1.mov"), "take 1.mov");
  EXPECT_EQ(name("/a/b/"), "b");
  EXPECT_EQ(name("/"), "");
  EXPECT_EQ(name("a/.."), "");
  // The byte ff is not valid UTF-8 and comes out as U+FFFD, which is ef bf bd in UTF-8.
  EXPECT_EQ(name(std::string("/x/\xff.wav")), "\xef\xbf\xbd.wav");
}

}  // namespace
}  // namespace corvelin::av::audio::portable
