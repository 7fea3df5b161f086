// The movie reader against ffprobe, on the files testdata/media/make_fixtures.sh made: every packet ffprobe
// reads must start where the reader's sample of the same decode time starts, with the same size, duration
// and key-frame flag.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>

#include "core/testing/checkout.h"
#include "media/io/facts/four_character_code.h"
#include "media/io/quicktime/movie.h"

namespace corvelin::av::quicktime {
namespace {

// The committed files, or those the fixture script has just made (CTest's MediaFixtures tests).
const std::string kMedia = [] {
  const char* fresh = std::getenv("CORVELIN_MEDIA_FIXTURES");
  return fresh ? std::string(fresh) + "/" : checkout::testdata().string() + "/media/";
}();

std::vector<std::vector<std::string>> csv_rows(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
    rows.push_back(std::move(fields));
  }
  return rows;
}

struct Packet {
  std::int64_t dts = 0;
  std::uint64_t duration = 0, size = 0, position = 0;
  bool key = false;
};

std::uint64_t size_of(const SampleTable& table, std::size_t sample) {
  if (table.constant_size != 0) return table.constant_size;
  return sample < table.sizes.size() ? table.sizes[sample] : 0;
}

bool is_sync(const SampleTable& table, std::uint32_t sample) {
  return !table.sync_samples ||
         std::find(table.sync_samples->begin(), table.sync_samples->end(), sample) != table.sync_samples->end();
}

TEST(MovieFixtures, SampleLayoutMatchesFfprobe) {
  const char* files[] = {"frame_index_h264.mp4", "frame_index_hevc.mp4", "frame_index_prores.mov", "sound_aac.m4a",
                         "sound_s16.mov",        "sound_s24.mov",        "sound_f32.mov",          "fragmented.mp4",
                         "timecode.mov",         "mdta_metadata.mov"};
  for (const char* name : files) {
    SCOPED_TRACE(name);
    const auto movie = Movie::read(kMedia + name);
    ASSERT_TRUE(movie) << debug_text(movie.error());
    const auto streams = csv_rows(kMedia + name + ".streams.csv");
    ASSERT_EQ(movie->tracks.size(), streams.size());
    std::map<std::size_t, std::vector<Packet>> packets;
    for (const auto& row : csv_rows(kMedia + name + ".packets.csv")) {
      ASSERT_GE(row.size(), 6u);
      packets[std::stoul(row[0])].push_back(
          {std::stoll(row[1]), std::stoull(row[2]), std::stoull(row[3]), std::stoull(row[4]), row[5][0] == 'K'});
    }
    for (std::size_t i = 0; i < streams.size(); ++i) {
      SCOPED_TRACE(i);
      const Track& track = movie->tracks[i];
      const SampleTable& table = track.samples;
      ASSERT_FALSE(track.descriptions.empty());
      EXPECT_EQ(media_probe::four_character_code(track.descriptions[0].format), streams[i][1]);
      EXPECT_EQ("1/" + std::to_string(track.media_timescale), streams[i][2]);
      const auto offsets = table.sample_offsets();
      ASSERT_EQ(offsets.size(), table.times.size());
      const auto& read = packets[i];
      ASSERT_FALSE(read.empty());
      // ffprobe's decode times carry the edit list's shift; the table's start at 0.
      const std::int64_t shift = read.front().dts - table.times.front();
      // Uncompressed sound is read in packets of many samples; everything else one sample per packet.
      const bool grouped = read.size() != table.times.size();
      std::uint64_t packet_bytes = 0;
      for (const Packet& packet : read) {
        const auto sample = std::lower_bound(table.times.begin(), table.times.end(), packet.dts - shift);
        ASSERT_TRUE(sample != table.times.end() && *sample == packet.dts - shift) << packet.dts;
        const auto at = static_cast<std::size_t>(sample - table.times.begin());
        EXPECT_EQ(offsets[at], packet.position) << packet.dts;
        packet_bytes += packet.size;
        if (grouped) continue;
        EXPECT_EQ(size_of(table, at), packet.size) << packet.dts;
        // In fragments ffprobe states its own durations (512 for a first frame whose run says 840); the decode
        // times above agree with the runs.
        if (movie->fragments == 0) {
          EXPECT_EQ(table.durations[at], packet.duration) << packet.dts;
        }
        EXPECT_EQ(is_sync(table, static_cast<std::uint32_t>(at)), packet.key) << packet.dts;
      }
      std::uint64_t sample_bytes = 0;
      for (std::size_t s = 0; s < table.times.size(); ++s) sample_bytes += size_of(table, s);
      EXPECT_EQ(sample_bytes, packet_bytes);
    }
  }
}

TEST(MovieFixtures, FragmentedRecordingReadsAsOneMovie) {
  const auto movie = Movie::read(kMedia + "fragmented.mp4");
  ASSERT_TRUE(movie);
  EXPECT_EQ(movie->fragments, 3u);
  ASSERT_EQ(movie->tracks.size(), 2u);
  EXPECT_EQ(movie->tracks[0].samples.times.size(), 12u);
  // Twelve frames at 30 per second, the first stretched to 840 units by the writer; the sound, a little
  // longer, sets the movie's length.
  EXPECT_EQ(movie->tracks[0].media_duration, 840u + 11 * 512);
  EXPECT_GE(movie->duration_seconds().value(), 0.4);
  EXPECT_LT(movie->duration_seconds().value(), 0.5);
}

TEST(MovieFixtures, TimecodeTrackAndKeyedMetadata) {
  const auto timed = Movie::read(kMedia + "timecode.mov");
  ASSERT_TRUE(timed);
  ASSERT_EQ(timed->tracks.size(), 2u);
  EXPECT_EQ(timed->tracks[1].handler, fourcc("tmcd"));

  const auto tagged = Movie::read(kMedia + "mdta_metadata.mov");
  ASSERT_TRUE(tagged);
  const auto item = std::find_if(tagged->metadata.begin(), tagged->metadata.end(),
                                 [](const MetadataItem& m) { return m.key == "com.example.take"; });
  ASSERT_NE(item, tagged->metadata.end());
  // ffmpeg puts its keyed `meta` inside `udta`, where items read in the iTunes key space.
  EXPECT_EQ(item->key_space, KeySpace::ITunes);
  EXPECT_EQ(item->value.string_value(), "3");
}

}  // namespace
}  // namespace corvelin::av::quicktime
