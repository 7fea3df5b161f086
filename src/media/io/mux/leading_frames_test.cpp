/*
 * Builds small `moov` bodies byte by byte and checks the ranges the parser finds, then encodes
 * real movies and compares their ranges with the key frames ffprobe reports. Track describes a
 * good track; a test changes a field or two, and track_box, moov_body and parsed carry it to
 * LeadingFrameMap::parse. Expected values are written in 1/48,000 s ticks through ranges. The file
 * tests work under a scratch folder, and the last one needs ffmpeg with libx265 and libx264, and
 * ffprobe.
 */
#include "media/io/mux/leading_frames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/files/testing/scratch_home.h"
#include "media/io/testing/box_builder.h"
#include "media/io/testing/test_pictures.h"

namespace corvelin::av::leading_frames {
namespace {

namespace fs = std::filesystem;
using namespace quicktime::testing;

// One 1/48,000 s step in flicks: 705,600,000 per second / 48,000 = 14,700.
constexpr std::int64_t kTick = 14'700;

}  // namespace

// Sits outside the unnamed namespace, beside LeadingFrameMap, so that GoogleTest finds it by
// argument-dependent lookup and prints failed maps as tick ranges.
void PrintTo(const LeadingFrameMap& map, std::ostream* out) {
  for (const TimeRange& r : map.ranges)
    *out << "[" << r.start.flicks / 14'700 << ", " << r.end().flicks / 14'700 << ") ";
}

namespace {

// Writes version and flags, the entry count, then each entry's words, the layout `stts`, `ctts`
// and `stss` share. The count comes from `entries`, so a table with a false count has to be built
// by hand.
ByteVector table(std::string_view type, const std::vector<std::vector<std::uint32_t>>& entries) {
  ByteVector b = version_flags(0);
  put32(b, static_cast<std::uint32_t>(entries.size()));
  for (const auto& entry : entries)
    for (std::uint32_t v : entry) put32(b, v);
  return box(type, b);
}

// The 0 in the common-size field says that a list follows, so the parser takes the listed count as
// its bound on samples. It doesn't look at the sizes themselves.
ByteVector stsz(std::uint32_t samples) {
  ByteVector b = version_flags(0);
  put32(b, 0);
  put32(b, samples);
  for (std::uint32_t i = 0; i < samples; ++i) put32(b, 100);
  return box("stsz", b);
}

// Takes {duration in movie units, media time} pairs, where a media time of -1 is stored as
// 0xFFFFFFFF. 0x10000 is a rate of 1 in 16.16 fixed point. The result is the enclosing `edts` box.
ByteVector elst(const std::vector<std::pair<std::uint32_t, std::int32_t>>& edits) {
  ByteVector b = version_flags(0);
  put32(b, static_cast<std::uint32_t>(edits.size()));
  for (auto [duration, media_time] : edits) {
    put32(b, duration);
    put32(b, static_cast<std::uint32_t>(media_time));
    put32(b, 0x10000);
  }
  return box("edts", {box("elst", b)});
}

// Thirteen frames at 30 per second, one per tick of the media timescale of 30. Sync samples are the first
// and the eleventh; the eleventh is shown at 0.4 s and the two after it in decoding order at 0.333 s and
// 0.367 s, so they are its leading frames.
struct Track {
  std::string handler = "vide";
  std::string format = "hvc1";
  bool with_ctts = true;
  bool sync_group = false;
  std::vector<std::int32_t> offsets = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, -1, -1};
  std::vector<std::uint32_t> sync = {1, 11};
  ByteVector edits;
  ByteVector stts = table("stts", {{13, 1}});
};

// Gives each offset a `ctts` run of one sample, so dropping an offset leaves that table one sample
// short. `stsz` stays at 13 sizes whatever the fields of `t` say.
ByteVector track_box(const Track& t, std::uint32_t id = 1) {
  std::vector<std::vector<std::uint32_t>> ctts;
  for (std::int32_t o : t.offsets) ctts.push_back({1, static_cast<std::uint32_t>(o)});
  std::vector<std::vector<std::uint32_t>> sync;
  for (std::uint32_t s : t.sync) sync.push_back({s});
  ByteVector tables = concat({t.stts, stsz(13), table("stss", sync)});
  if (t.with_ctts) tables = concat({tables, table("ctts", ctts)});
  if (t.sync_group)
    tables = concat({tables, box("sgpd", concat({version_flags(1), {'s', 'y', 'n', 'c'}, words({1, 1})}))});
  return trak_with_tables(id, t.handler, t.format, 30, 13, tables, t.edits);
}

// 600 is the movie timescale, the unit of the durations given to elst.
ByteVector moov_body(std::initializer_list<ByteVector> traks) { return concat({mvhd(600, 0), concat(traks)}); }

std::optional<LeadingFrameMap> parsed(const ByteVector& body) { return LeadingFrameMap::parse(body); }

// Takes {start, end} pairs, while TimeRange holds a start and a duration.
LeadingFrameMap ranges(std::initializer_list<std::pair<std::int64_t, std::int64_t>> ticks) {
  LeadingFrameMap map;
  for (auto [start, end] : ticks) map.ranges.push_back({Time{start * kTick}, Time{(end - start) * kTick}});
  return map;
}

TEST(LeadingFrames, SyncSampleShownAfterItsFollowersGivesOneRange) {
  // 10/30 s is 16,000 ticks and 12/30 s is 19,200.
  EXPECT_EQ(parsed(moov_body({track_box(Track{})})), ranges({{16'000, 19'200}}));
  Track hev1;
  hev1.format = "hev1";
  EXPECT_EQ(parsed(moov_body({track_box(hev1)})), ranges({{16'000, 19'200}}));

  // With zero offsets the frames show in decoding order. The tables still agree, so the result is
  // an empty map and not none.
  Track closed;
  closed.offsets.assign(13, 0);
  EXPECT_EQ(parsed(moov_body({track_box(closed)})), LeadingFrameMap{});
}

TEST(LeadingFrames, EditListShiftsOrRefuses) {
  Track delayed;
  delayed.edits = elst({{600, -1}, {13 * 20, 0}});  // one second empty at the movie timescale of 600
  // One second is 48,000 ticks: 16,000 + 48,000 = 64,000 and 19,200 + 48,000 = 67,200.
  EXPECT_EQ(parsed(moov_body({track_box(delayed)})), ranges({{64'000, 67'200}}));

  Track trimmed;
  trimmed.edits = elst({{13 * 20, 2}});  // the media starts two ticks in
  // 2 / 30 s is 3,200 ticks, taken off both ends: 16,000 becomes 12,800 and 19,200 becomes 16,000.
  EXPECT_EQ(parsed(moov_body({track_box(trimmed)})), ranges({{12'800, 16'000}}));

  Track twice;
  // Both edits show media, one from 0 and one from 5, which a single shift can't express.
  twice.edits = elst({{300, 0}, {300, 5}});
  EXPECT_EQ(parsed(moov_body({track_box(twice)})), std::nullopt);
}

TEST(LeadingFrames, TracksThatGetNoMap) {
  // Each variant breaks one condition of the parser and keeps the rest of the good track, so that
  // a refusal has the cause its case is named for.
  Track h264, sound, no_ctts, sync_group, short_stts, unbacked, mismatched;
  h264.format = "avc1";
  sound.handler = "soun";
  no_ctts.with_ctts = false;
  sync_group.sync_group = true;
  short_stts.stts = box("stts", concat({version_flags(0), words({2, 13, 1})}));  // says two entries, holds one
  unbacked.stts = table("stts", {{0xffffffffu, 1}});  // far more samples than the thirteen sizes listed
  mismatched.offsets.pop_back();
  const struct {
    const char* name;
    ByteVector body;
  } cases[] = {
      {"no video", moov_body({track_box(sound)})},
      {"H.264", moov_body({track_box(h264)})},
      {"no composition offsets", moov_body({track_box(no_ctts)})},
      {"sync sample group", moov_body({track_box(sync_group)})},
      {"time table cut short", moov_body({track_box(short_stts)})},
      {"sample count not backed", moov_body({track_box(unbacked)})},
      {"offsets for fewer samples", moov_body({track_box(mismatched)})},
      // Only the first video track decides, even when a later one is HEVC.
      {"H.264 before HEVC", moov_body({track_box(h264, 1), track_box(Track{}, 2)})},
      {"empty", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.body), std::nullopt) << c.name;
  // A sound track ahead of the video is passed over, unlike the H.264 track above, which ends the
  // search.
  EXPECT_EQ(parsed(moov_body({track_box(sound, 1), track_box(Track{}, 2)})), ranges({{16'000, 19'200}}));
}

TEST(LeadingFrames, SyncListOutOfOrderOrOutOfRange) {
  Track odd;
  odd.sync = {0, 11, 99, 1};  // 0 and 99 name no sample; 11 runs to the end, 1 to the end too
  // The stretch of 11 ends at min(98, 13) = 13. The stretch of 1 covers all samples but is led by
  // its own sync sample, so 11 alone gives a range.
  EXPECT_EQ(parsed(moov_body({track_box(odd)})), ranges({{16'000, 19'200}}));
}

TEST(LeadingFrames, BoxesAndWideReads) {
  ByteVector wide;
  // A 32-bit size of 1 says that a 64-bit size follows the type: 4 + 4 + 8 bytes of header and 4
  // of body make 20.
  put32(wide, 1);
  wide.insert(wide.end(), {'a', 0xff, 'c', 'd'});
  put64(wide, 20);
  put32(wide, 7);
  const ByteVector bytes = concat({box("free", words({1})), wide, box("skip", {})});
  const auto found = LeadingFrameMap::boxes(bytes);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].kind, "free");
  // 0xff is not valid UTF-8 and turns into U+FFFD, the bytes EF BF BD. The literal is split
  // because `c` and `d` are hex digits and would otherwise be read as part of the escape before
  // them.
  EXPECT_EQ(found[1].kind,
            "a\xEF\xBF\xBD"
            "cd");
  EXPECT_EQ(found[1].body.size(), 4u);
  EXPECT_EQ(found[2].kind, "skip");

  EXPECT_EQ(read_u64(wide, 8), 20u);
  // 8 bytes from 13 on would need 21 of the 20 there are.
  EXPECT_EQ(read_u64(wide, 13), 0u);
  EXPECT_EQ(read_u64(wide, 400), 0u);
}

TEST(LeadingFrames, RangeHoldingATime) {
  // The first two ranges touch, so 15 must fall in the second; 20 and 31 are exclusive ends. An
  // expected start of -1 stands for no range.
  const LeadingFrameMap map{{{Time{10}, Time{5}}, {Time{15}, Time{5}}, {Time{30}, Time{1}}}};
  for (const auto& [time, start] :
       {std::pair{9, -1}, {10, 10}, {14, 10}, {15, 15}, {19, 15}, {20, -1}, {30, 30}, {31, -1}, {-5, -1}}) {
    const TimeRange* range = map.range_at(Time{time});
    EXPECT_EQ(range ? range->start.flicks : -1, start) << time;
  }
  EXPECT_EQ(LeadingFrameMap{}.range_at(Time{}), nullptr);
}

class LeadingFrameFiles : public ::testing::Test {
 protected:
  LeadingFrameFiles() : home_("leading-frames") {}
  fs::path dir() const { return home_.root(); }
  ScratchHome home_;
};

TEST_F(LeadingFrameFiles, StampIsPlainDecimal) {
  const fs::path file = dir() / "f.bin";
  std::ofstream(file) << "12345";
  const struct {
    timespec when;
    const char* text;
  } cases[] = {{{1'700'000'000, 0}, "1700000000|5"}, {{1'700'000'000, 500'000'000}, "1700000000.5|5"}, {{0, 0}, "0|5"}};
  // Whole seconds print without a fraction. Time 0 gives `0|5`, which differs from the `0|0` of a
  // missing file by its size.
  for (const auto& c : cases) {
    const timespec times[2] = {c.when, c.when};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(file_stamp(file), c.text);
  }
  EXPECT_EQ(file_stamp(dir() / "missing"), "0|0");
  EXPECT_EQ(existing_file_stamp(dir() / "missing"), std::nullopt);
  // The loop's last case left the file at time 0.
  EXPECT_EQ(existing_file_stamp(file), "0|5");
}

TEST_F(LeadingFrameFiles, CacheReadsOncePerStamp) {
  int reads = 0;
  // Each read returns another map, first {1, 2}, then {2, 3}, so the comparison shows which read
  // an answer came from.
  LeadingFrameCache cache([&](const fs::path&) {
    ++reads;
    return std::optional(ranges({{reads, reads + 1}}));
  });
  const fs::path file = dir() / "movie.mov";
  std::ofstream(file) << "x";
  EXPECT_EQ(cache.map(file), ranges({{1, 2}}));
  EXPECT_EQ(cache.map(file), ranges({{1, 2}}));
  EXPECT_EQ(reads, 1);
  // Appending takes the size from 1 to 2, so the stamp differs even if the clock hasn't moved. The
  // later utimensat changes the time and leaves the size alone, testing the other half of the
  // stamp.
  std::ofstream(file, std::ios::app) << "y";
  EXPECT_EQ(cache.map(file), ranges({{2, 3}}));
  const timespec times[2] = {{1'000, 0}, {1'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(cache.map(file), ranges({{3, 4}}));
  EXPECT_EQ(cache.map(file), ranges({{3, 4}}));
  EXPECT_EQ(reads, 3);
}

// The presentation times in seconds of the key frames after the first, as ffprobe reads the file.
std::set<std::int64_t> later_key_frame_ticks(const fs::path& file) {
  // Gives a line per packet, such as `0.400000,K__`; std::stod stops at the comma. Rounding
  // absorbs the six decimals: 0.333333 * 48,000 = 15,999.98 becomes 16,000.
  std::istringstream lines(mux::command_output(fmt::format(
      "ffprobe -v error -select_streams v:0 -show_entries packet=pts_time,flags -of csv=p=0 '{}'", file.string())));
  std::set<std::int64_t> ticks;
  bool first = true;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(",K") == std::string::npos) continue;
    if (!first) ticks.insert(std::llround(std::stod(line) * 48'000));
    first = false;
  }
  return ticks;
}

TEST_F(LeadingFrameFiles, EncodedMovies) {
  const std::string source = "-f lavfi -i testsrc=size=64x48:rate=30:duration=2";
  // Returns a value, which rules out ASSERT_EQ with its bare return; a failed command is recorded
  // and the path returned anyway.
  const auto make = [&](const std::string& name, const std::string& options) {
    const fs::path path = dir() / name;
    const std::string command = fmt::format("ffmpeg -nostdin -v error -y {} {} '{}'", source, options, path.string());
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
  };
  // Asks for a key frame every 15 of the 30 * 2 = 60 frames, with scene cuts off so that none
  // falls elsewhere. B-frames supply the reordering, and `hvc1` is one of the two formats the
  // parser accepts.
  const std::string x265 =
      "-c:v libx265 -tag:v hvc1 -x265-params log-level=error:keyint=15:min-keyint=15:scenecut=0:bframes=3";
  const fs::path open = make("open.mov", x265 + ":open-gop=1");
  const fs::path closed = make("closed.mov", x265 + ":open-gop=0");
  const fs::path h264 = make("h264.mp4", "-c:v libx264 -bf 3");
  const fs::path sound = dir() / "sound.m4a";
  ASSERT_EQ(
      std::system(fmt::format("ffmpeg -nostdin -v error -y -f lavfi -i sine=duration=0.5 -c:a aac '{}'", sound.string())
                      .c_str()),
      0);
  // `empty_moov` leaves the samples out of the `moov`, so this copy puts the flat view to the
  // test.
  const fs::path fragmented = dir() / "fragmented.mp4";
  ASSERT_EQ(std::system(fmt::format("ffmpeg -nostdin -v error -y -i '{}' -c copy -movflags "
                                    "frag_keyframe+empty_moov+default_base_moof '{}'",
                                    open.string(), fragmented.string())
                            .c_str()),
            0);

  // Every range ends where a later key frame is shown, each key frame after the first has one, and the
  // ranges are sorted on the 1/48,000 s grid. The fragmented copy has no edit list, so its times differ.
  const auto check_open_gops = [](const fs::path& file) {
    const auto map = LeadingFrameMap::read(file);
    EXPECT_TRUE(map && !map->ranges.empty()) << file;
    if (!map) return map;
    std::set<std::int64_t> ends;
    for (std::size_t i = 0; i < map->ranges.size(); ++i) {
      const TimeRange& r = map->ranges[i];
      EXPECT_EQ(r.start.flicks % kTick, 0);
      EXPECT_GT(r.duration.flicks, 0);
      if (i > 0) {
        EXPECT_LE(map->ranges[i - 1].start, r.start);
      }
      ends.insert(r.end().flicks / kTick);
    }
    EXPECT_EQ(ends, later_key_frame_ticks(file)) << file;
    return map;
  };
  const auto map = check_open_gops(open);
  check_open_gops(fragmented);

  // A closed GOP gives an empty map, while H.264, sound alone and a missing file give none.
  EXPECT_EQ(LeadingFrameMap::read(closed), LeadingFrameMap{});
  EXPECT_EQ(LeadingFrameMap::read(h264), std::nullopt);
  EXPECT_EQ(LeadingFrameMap::read(sound), std::nullopt);
  EXPECT_EQ(LeadingFrameMap::read(dir() / "missing.mov"), std::nullopt);
  EXPECT_EQ(LeadingFrameCache::shared().map(open), map);
}

}  // namespace
}  // namespace corvelin::av::leading_frames
