/*
 * Checks `patch` and `plain_stbl` on small hand-built inputs, with no movie file behind them. The
 * first test compares raw bytes and exact error texts. The others fill a `Track`, pass it on with
 * an old `stbl` payload and read the built box back through `quicktime::atoms`, where two helpers
 * skip the box's own header and give either the child types in order or one child's body.
 */
#include "media/io/seal/plain_index.h"

#include <gtest/gtest.h>

#include "media/io/mux/boxes.h"
#include "media/io/quicktime/atoms.h"

namespace corvelin::av::seal {
namespace {

using mux::Bytes;
using quicktime::fourcc;

// Byte 0 of the payload is the version and picks the field: 0 writes four bytes at 16, 1 writes
// eight bytes at 24.
TEST(PlainIndex, PatchWritesDurationsOrRefuses) {
  const Bytes v0(24, 0);
  const auto patched = patch(v0, 24, 16, 0x01020304, "the movie's duration");
  ASSERT_TRUE(patched);
  EXPECT_EQ(Bytes(patched->begin() + 16, patched->begin() + 20), (Bytes{1, 2, 3, 4}));
  // One more than 32 bits can hold, so version 0 refuses it; the version 1 payload below takes the
  // same value.
  EXPECT_EQ(patch(v0, 24, 16, 0x100000000, "the movie's duration").error(),
            "the movie's duration (4294967296) doesn't fit the 32 bits of the box it goes in");
  // An empty payload has no version byte to read, and one of 10 bytes ends before the field at 16.
  EXPECT_EQ(patch(Bytes{}, 24, 16, 1, "the track's duration").error(), "the track's duration is too short");
  EXPECT_EQ(patch(Bytes(10, 0), 24, 16, 1, "the media's duration").error(), "the media's duration is too short");
  Bytes v1(32, 0);
  v1[0] = 1;
  const auto wide = patch(v1, 24, 16, 0x100000000, "the movie's duration");
  ASSERT_TRUE(wide);
  EXPECT_EQ(Bytes(wide->begin() + 24, wide->end()), (Bytes{0, 0, 0, 1, 0, 0, 0, 0}));
}

// The child boxes of a built `stbl`, by type.
std::vector<std::uint32_t> child_types(const Bytes& stbl) {
  std::vector<std::uint32_t> types;
  for (const auto& atom : quicktime::atoms(std::span(stbl).subspan(8))) types.push_back(atom.kind);
  return types;
}

TEST(PlainIndex, SampleTablesFollowTheTracks) {
  const Bytes stsd = *mux::bx(fourcc("stsd"), Bytes(8, 0));
  quicktime::Track sound;
  sound.descriptions = {quicktime::SampleDescription{{}, fourcc("mp4a")}};
  sound.samples.times = {0, 1024, 2048};
  sound.samples.durations = {1024, 1024, 1024};
  sound.samples.constant_size = 300;
  // Each chunk is file offset, first sample, sample count. The second lies at 5 GiB, past 32 bits,
  // hence `co64` and not `stco`.
  sound.samples.chunks = {{100, 0, 2}, {std::uint64_t{5} << 30, 2, 1}};
  const auto aac = plain_stbl(stsd, sound);
  ASSERT_TRUE(aac) << aac.error();
  EXPECT_EQ(child_types(*aac),
            (std::vector<std::uint32_t>{fourcc("stsd"), fourcc("sgpd"), fourcc("sbgp"), fourcc("stts"), fourcc("stsc"),
                                        fourcc("stsz"), fourcc("co64")}));

  quicktime::Track video;
  video.descriptions = {quicktime::SampleDescription{{}, fourcc("avc1")}};
  video.samples.times = {0, 20, 40};
  video.samples.durations = {20, 20, 20};
  video.samples.composition_offsets = {20, 40, -20};
  video.samples.sizes = {5, 6, 7};
  video.samples.sync_samples = std::vector<std::uint32_t>{0};
  video.samples.chunks = {{100, 0, 3}};
  const auto reordered = plain_stbl(stsd, video);
  ASSERT_TRUE(reordered) << reordered.error();
  EXPECT_EQ(child_types(*reordered),
            (std::vector<std::uint32_t>{fourcc("stsd"), fourcc("stts"), fourcc("ctts"), fourcc("cslg"), fourcc("stss"),
                                        fourcc("stsc"), fourcc("stsz"), fourcc("stco")}));
  // Times plus offsets are 20, 60 and 20, so the start is 20, and the middle sample's 60 plus its
  // duration of 20 makes the end 80. The shift of 20 lifts the least offset, -20, to 0.
  for (const auto& atom : quicktime::atoms(std::span(*reordered).subspan(8))) {
    if (atom.kind != fourcc("cslg")) continue;  // shift 20, least -20, greatest 40, start 20, end 80
    EXPECT_EQ(Bytes(atom.body.begin() + 4, atom.body.end()),
              (Bytes{0, 0, 0, 20, 0xFF, 0xFF, 0xFF, 0xEC, 0, 0, 0, 40, 0, 0, 0, 20, 0, 0, 0, 80}));
  }

  video.samples.durations[1] = std::uint64_t{1} << 33;
  EXPECT_EQ(plain_stbl(stsd, video).error(),
            "a sample's duration (8589934592) doesn't fit the 32 bits of the box it goes in");
  // `video` still holds the oversized duration, so this also shows that a missing `stsd` is
  // reported first.
  EXPECT_EQ(plain_stbl(*mux::bx(fourcc("stts"), Bytes{}), video).error(), "a track has no sample descriptions");
}

// The body of the first child of `type` in a built `stbl`.
Bytes child_body(const Bytes& stbl, std::string_view type) {
  for (const auto& atom : quicktime::atoms(std::span(stbl).subspan(8)))
    if (atom.is(type)) return Bytes(atom.body.begin(), atom.body.end());
  return {};
}

TEST(PlainIndex, TimingTablesRunTheSamples) {
  const Bytes stsd = *mux::bx(fourcc("stsd"), Bytes(8, 0));
  quicktime::Track video;
  video.descriptions = {quicktime::SampleDescription{{}, fourcc("avc1")}};
  video.samples.times = {0, 20, 40, 40};
  // A negative duration (as the reader's unsigned field holds it) is written as 0; the last one is missing.
  video.samples.durations = {20, 20, static_cast<std::uint64_t>(-5)};
  video.samples.composition_offsets = {10, 10, -10};
  video.samples.sizes = {5, 6, 7, 8};
  video.samples.sync_samples = std::vector<std::uint32_t>{0, 2};
  video.samples.chunks = {{100, 0, 4}};
  const auto stbl = plain_stbl(stsd, video);
  ASSERT_TRUE(stbl) << stbl.error();
  // Two runs: two samples of 20, then two of 0, where the negative and the missing duration share
  // a run.
  EXPECT_EQ(child_body(*stbl, "stts"),
            (Bytes{0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 20, 0, 0, 0, 2, 0, 0, 0, 0}));
  EXPECT_EQ(child_body(*stbl, "ctts"), (Bytes{0, 0, 0, 0, 0,    0,    0,    3,    0, 0, 0, 2, 0, 0, 0, 10,
                                              0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xF6, 0, 0, 0, 1, 0, 0, 0, 0}));
  // `stss` counts samples from 1, so indexes 0 and 2 become 1 and 3.
  EXPECT_EQ(child_body(*stbl, "stss"), (Bytes{0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 3}));
}

}  // namespace
}  // namespace corvelin::av::seal
