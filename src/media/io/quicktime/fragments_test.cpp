/*
 * Tests the fragment scan end to end: each test assembles a whole movie file from box builders,
 * writes it to a temporary file, opens it through `Movie::read` and checks the resulting tracks.
 * Expected data offsets are derived from the sizes of the assembled pieces, so they hold whatever
 * the builders' exact layout. The tests cover plain merging, the rules that end a scan, the header
 * fields with their fallbacks, and the edits and durations settled afterwards.
 */
#include "media/io/quicktime/fragments.h"

#include <gtest/gtest.h>

#include <functional>

#include "media/io/quicktime/movie.h"
#include "media/io/testing/box_builder.h"

namespace corvelin::av::quicktime {
namespace {

using namespace testing;

// A box whose bytes depend on its own size (a data offset pointing past it): built once to learn the size.
ByteVector sized(const std::function<ByteVector(std::uint32_t size)>& build) {
  // Works only if the length of the result does not depend on the value passed in, which holds for
  // fixed-width fields; the first call with 0 serves just for measuring.
  return build(static_cast<std::uint32_t>(build(0).size()));
}

// One `moof` of track `id` holding `count` samples at the `trex` defaults, with an `mdat` of their data
// right after it (default-base-is-moof, the data offset pointing at the mdat's body).
ByteVector fragment(std::uint32_t sequence, std::uint32_t id, std::uint32_t count, std::uint32_t sample_size,
                    const ByteVector& decode_time = {}) {
  // `size + 8` counts from the start of the `moof` past the `moof` itself and the 8-byte `mdat`
  // header, to the first data byte.
  const ByteVector moof = sized([&](std::uint32_t size) {
    return box("moof", {mfhd(sequence), box("traf", {full_box("tfhd", 0, 0x020000, words({id})), decode_time,
                                                     full_box("trun", 0, 0x1, words({count, size + 8}))})});
  });
  return concat({moof, box("mdat", ByteVector(std::size_t{count} * sample_size, 0xAB))});
}

const ByteVector file_type = box("ftyp", ByteVector(8));
const ByteVector video_moov =
    fragmented_moov(600, {trak_with_tables(1, "vide", "avc1", 600, 0, stts({}))}, trex(1, 20, 100));

// A failed read is reported and yields an empty `Movie`, so callers must not assume that a track
// exists.
Movie read(const ByteVector& bytes) {
  TempFile file(bytes);
  auto movie = Movie::read(file.path());
  EXPECT_TRUE(movie);
  return movie ? std::move(*movie) : Movie{};
}

TEST(MovieFragments, MergedInSequenceOrderIntoOneTrack) {
  const ByteVector head = concat({file_type, video_moov});
  const ByteVector first = fragment(1, 1, 3, 100), second = fragment(2, 1, 2, 100), third = fragment(3, 1, 4, 100);
  const Movie movie = read(concat({head, first, second, third}));
  EXPECT_EQ(movie.fragments, 3u);
  ASSERT_EQ(movie.tracks.size(), 1u);
  const SampleTable& table = movie.tracks[0].samples;
  // Without a `tfdt` each fragment continues where the track ended: 3 + 2 + 4 samples of 20 units
  // each.
  EXPECT_EQ(table.times, (std::vector<std::int64_t>{0, 20, 40, 60, 80, 100, 120, 140, 160}));
  EXPECT_EQ(table.sizes, std::vector<std::uint32_t>(9, 100));
  EXPECT_EQ(table.sync_samples, std::nullopt);
  // The `mdat` body ends its fragment, so the data starts 3 * 100 bytes before the fragment's end.
  const std::uint64_t data1 = head.size() + first.size() - 300;
  const std::uint64_t data2 = head.size() + first.size() + second.size() - 200;
  const std::uint64_t data3 = head.size() + first.size() + second.size() + third.size() - 400;
  EXPECT_EQ(table.chunks, (std::vector<Chunk>{{data1, 0, 3}, {data2, 3, 2}, {data3, 5, 4}}));
  // Sample 4 is the second of the chunk that begins at sample 3, hence one sample size further on.
  EXPECT_EQ(table.sample_offsets()[4], data2 + 100);
  EXPECT_EQ(movie.tracks[0].media_duration, 180u);
  // Decoding starts at 0 and the track had no edits, so settling adds none.
  EXPECT_TRUE(movie.tracks[0].edits.empty());
  EXPECT_EQ(movie.duration, 180u);

  // Out of order, the scan ends at the fragment that goes back.
  const Movie shuffled = read(concat({head, first, third, second}));
  // The gap from 1 to 3 is accepted and then 2 is refused, leaving 3 + 4 samples.
  EXPECT_EQ(shuffled.fragments, 2u);
  EXPECT_EQ(shuffled.tracks[0].samples.times.size(), 7u);
}

// Each bad fragment sits between a good one and a later valid one. A count of 1 therefore shows
// both that the bad one was refused and that the scan did not resume after it.
TEST(MovieFragments, AFragmentThatBreaksARuleEndsTheScanKeepingEarlierOnes) {
  const auto traf = [](std::initializer_list<ByteVector> children) { return box("traf", children); };
  const ByteVector defaults = full_box("tfhd", 0, 0x020000, words({1}));
  const auto moof = [](std::initializer_list<ByteVector> children) { return box("moof", children); };
  ByteVector wide_mfhd;  // an mfhd with a 64-bit size
  put32(wide_mfhd, 1);
  put32(wide_mfhd, fourcc("mfhd"));
  // A 16-byte header plus 8 bytes of body. The box is well formed, but fragment children may only
  // use 8-byte headers.
  put64(wide_mfhd, 16 + 8);
  const ByteVector wide_mfhd_body = concat({version_flags(0), words({2})});
  wide_mfhd.insert(wide_mfhd.end(), wide_mfhd_body.begin(), wide_mfhd_body.end());
  ByteVector top_bit_set;
  put64(top_bit_set, std::uint64_t{1} << 63);

  struct Case {
    const char* name;
    ByteVector bad;
  };
  // Some cases turn on exact numbers. The run with flag 0x100 claims 3 durations, 12 bytes, and
  // supplies none. In "no size anywhere" the `tfhd` sets the size to 0, overriding the 100 of the
  // defaults. The last case starts at 2^52 - 59 and lasts 3 * 20 units, ending 1 past the limit;
  // starting one unit earlier, as after the loop, ends right on it.
  const Case cases[] = {
      {"sequence number not above the last", fragment(1, 1, 1, 100)},
      {"track without defaults", fragment(2, 9, 1, 100)},
      {"child with a 64-bit size", moof({wide_mfhd, traf({defaults, full_box("trun", 0, 0, words({0}))})})},
      {"stray bytes after the children", concat({moof({mfhd(2), ByteVector(4)})})},
      {"no mfhd", moof({traf({defaults})})},
      {"empty traf", moof({mfhd(2), box("traf", ByteVector{})})},
      {"traf without tfhd", moof({mfhd(2), traf({full_box("trun", 0, 0, words({0}))})})},
      {"empty tfdt", moof({mfhd(2), traf({defaults, box("tfdt", ByteVector{})})})},
      {"64-bit decode time with its top bit set",
       moof({mfhd(2), traf({defaults, full_box("tfdt", 1, 0, top_bit_set)})})},
      {"per-sample durations missing", moof({mfhd(2), traf({defaults, full_box("trun", 0, 0x100, words({3}))})})},
      {"data offset field missing", moof({mfhd(2), traf({defaults, full_box("trun", 0, 0x1, words({1}))})})},
      {"no size anywhere",
       moof({mfhd(2), traf({full_box("tfhd", 0, 0x10, words({1, 0})), full_box("trun", 0, 0, words({1}))})})},
      {"sample data past the end of the file",
       moof({mfhd(2), traf({defaults, full_box("trun", 0, 0x1, words({3, 1000}))})})},
      {"decode times past 2^52", fragment(2, 1, 3, 100, tfdt((std::uint64_t{1} << 52) - 59))},
  };
  const ByteVector good = fragment(1, 1, 3, 100);
  // Number 3 is above those of the good and the bad fragments, so its sequence number is no reason
  // to refuse it.
  const ByteVector later = fragment(3, 1, 2, 100);
  for (const Case& c : cases) {
    const Movie movie = read(concat({file_type, video_moov, good, c.bad, later}));
    EXPECT_EQ(movie.fragments, 1u) << c.name;
    EXPECT_EQ(movie.tracks.at(0).samples.times.size(), 3u) << c.name;
    EXPECT_EQ(movie.duration, 60u) << c.name;
  }
  // Right at the limit still merges.
  EXPECT_EQ(read(concat({file_type, video_moov, good, fragment(2, 1, 3, 100, tfdt((std::uint64_t{1} << 52) - 60))}))
                .fragments,
            2u);
}

TEST(MovieFragments, HeaderFieldsRunsAndDataPositions) {
  const ByteVector moov = fragmented_moov(600, {trak_with_tables(1, "vide", "avc1", 600, 0, stts({}))},
                                          concat({trex(1, 20, 100, 0x10000), trex(5, 20, 100)}));
  // The explicit base data offset below is absolute in the file, so the position of the `moof` has
  // to be known before it is built.
  const std::size_t moof_at = file_type.size() + moov.size();
  const ByteVector moof = sized([&](std::uint32_t size) {
    ByteVector explicit_fields;
    put64(explicit_fields, moof_at + size + 8);  // base data offset: the mdat's body
    // In the order the parser reads them: track id, base data offset, description index 2, default
    // duration 33.
    explicit_fields = concat({words({1}), explicit_fields, words({2, 33})});
    return box("moof",
               {mfhd(7),
                box("traf", {full_box("tfhd", 0, 0x1 | 0x2 | 0x8, explicit_fields),
                             // Two samples with their own sizes and composition offsets, the first a sync sample.
                             full_box("trun", 0, 0x4 | 0x200 | 0x800, words({2, 0, 10, 5, 20, 0xfffffffb})),
                             // One more at the defaults, right after them.
                             full_box("trun", 0, 0, words({1}))}),
                // The next traf starts where the last run ended; its run is 4 bytes further on.
                box("traf", {full_box("tfhd", 0, 0, words({1})), full_box("trun", 0, 0x1, words({1, 4}))}),
                // A track with defaults but no track is dropped.
                box("traf", {full_box("tfhd", 0, 0, words({5})), full_box("trun", 0, 0, words({1}))})});
  });
  const std::uint64_t data = moof_at + moof.size() + 8;
  // The runs take 30 + 100 + 4 + 100 bytes and the dropped track's sample another 100. That last
  // run is checked against the file length too, so 400 bytes leave room for it.
  const Movie movie = read(concat({file_type, moov, moof, box("mdat", ByteVector(400))}));
  EXPECT_EQ(movie.fragments, 1u);
  const SampleTable& table = movie.tracks.at(0).samples;
  // The second `traf` has no `tfdt` and starts at 99, the end of the three 33-unit samples before
  // it in the same `moof`.
  EXPECT_EQ(table.times, (std::vector<std::int64_t>{0, 33, 66, 99}));
  EXPECT_EQ(table.durations, (std::vector<std::uint64_t>{33, 33, 33, 20}));
  EXPECT_EQ(table.sizes, (std::vector<std::uint32_t>{10, 20, 100, 100}));
  EXPECT_EQ(table.composition_offsets, (std::vector<std::int64_t>{5, -5, 0, 0}));
  // The explicit index 2 becomes 1; the second `traf` falls back to the default description, which
  // is 0 here.
  EXPECT_EQ(table.description_indexes, (std::vector<std::uint32_t>{1, 1, 1, 0}));
  // The defaults carry 0x10000, and only the first run overrides them with first-sample flags of
  // 0, so sample 0 alone is a sync sample.
  EXPECT_EQ(table.sync_samples, std::vector<std::uint32_t>{0});
  // The second run follows the 10 + 20 bytes of the first. The third starts 4 bytes after that one
  // ends: 30 + 100 + 4 = 134.
  EXPECT_EQ(table.chunks, (std::vector<Chunk>{{data, 0, 2}, {data + 30, 2, 1}, {data + 134, 3, 1}}));
  EXPECT_EQ(table.sample_offsets(), (std::vector<std::uint64_t>{data, data + 10, data + 30, data + 134}));
  EXPECT_EQ(movie.tracks[0].media_duration, 119u);
}

TEST(MovieFragments, SettlingCoversADelayedStartAndRaisesTheMovieDuration) {
  // Sound that starts one second into the recording.
  const ByteVector moov =
      fragmented_moov(1000, {trak_with_tables(1, "soun", "mp4a", 48000, 0, stts({}))}, trex(1, 1024, 10));
  const Movie movie = read(concat({file_type, moov, fragment(1, 1, 47, 10, tfdt(48000))}));
  const Track& track = movie.tracks.at(0);
  // The decode times were shifted down by 48000; the delay now lives in the empty edit checked
  // below.
  EXPECT_EQ(track.samples.times.front(), 0);
  EXPECT_EQ(track.samples.times.back(), 46 * 1024);
  // 48,128 samples at 48 kHz are 1002.67 ms.
  EXPECT_EQ(track.edits, (std::vector<Edit>{{1000, -1, 1.0}, {1003, 0, 1.0}}));
  EXPECT_EQ(track.media_duration, 47u * 1024);
  // The empty edit counts toward the length: 1000 + 1003.
  EXPECT_EQ(movie.duration, 2003u);

  // Without any fragment the samples stay and the duration rises to the longest track.
  const ByteVector plain_tables = concat({stts({{10, 60}}), box("stsz", concat({version_flags(0), words({8, 10})}))});
  const ByteVector unfragmented =
      fragmented_moov(1000,
                      {trak_with_tables(1, "vide", "avc1", 600, 600, plain_tables),
                       trak_with_tables(2, "soun", "lpcm", 48000, 24000, stts({{2, 12000}}))},
                      trex(1, 60, 8));
  const Movie kept = read(concat({file_type, unfragmented, box("mdat", ByteVector(80))}));
  EXPECT_EQ(kept.fragments, 0u);
  EXPECT_EQ(kept.tracks.at(0).samples.times.size(), 10u);
  // The first track lasts 600 / 600 s, or 1000 movie units, and the second 24000 / 48000 s, or
  // 500; the longer one decides.
  EXPECT_EQ(kept.duration, 1000u);
}

}  // namespace
}  // namespace corvelin::av::quicktime
