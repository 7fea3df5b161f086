/*
 * Runs track_pcm_layout on sample descriptions built in memory, so no media file is needed. One
 * table pairs format codes and bodies with the layout expected, the other with the exact refusal
 * message. Each body is first parsed by audio_format, whose result is passed on with the
 * description, so the tests cover the two working together.
 */
#include "media/sound/decode/track_pcm_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/io/testing/box_builder.h"

namespace corvelin::av::audio::portable {
namespace {

using namespace quicktime::testing;

quicktime::SampleDescription description(std::string_view code, const ByteVector& body) {
  return quicktime::SampleDescription{body, quicktime::fourcc(code)};
}

TEST(TrackPcmLayout, CodesAndTheirByteOrder) {
  const ByteVector little_enda = box("enda", ByteVector{0, 1});
  const ByteVector big_enda = box("enda", ByteVector{0, 0});
  // `want` lists the width in bytes, then whether the samples are float, big-endian and unsigned.
  struct Case {
    std::string name;
    std::string code;
    ByteVector body;
    PcmLayout want;
  };
  // The `enda` cases cover the extension being absent, zero, nonzero, nested inside `wave` and too
  // short to count. For `lpcm`, bit 1 of the flags selects float and bit 2 big-endian; the 8 has
  // no effect on the layout.
  const std::vector<Case> cases = {
      {"unsigned bytes", "raw ", sound_body(0, 2, 8, 8000), {1, false, false, true}},
      {"twos 16-bit", "twos", sound_body(0, 2, 16, 44100), {2, false, true, false}},
      {"twos 24-bit keeps its 3 bytes", "twos", sound_body(0, 2, 24, 44100), {3, false, true, false}},
      {"NONE 8-bit", "NONE", sound_body(0, 1, 8, 8000), {1, false, true, false}},
      {"sowt", "sowt", sound_body(0, 2, 16, 48000), {2, false, false, false}},
      {"in24 without enda", "in24", sound_body(0, 2, 24, 48000), {3, false, true, false}},
      {"in24 enda little", "in24", sound_body(1, 2, 24, 48000, little_enda), {3, false, false, false}},
      {"in32 enda zero", "in32", sound_body(0, 2, 32, 48000, big_enda), {4, false, true, false}},
      {"fl32 enda in wave",
       "fl32",
       sound_body(0, 2, 32, 48000, box("wave", {box("frma", ByteVector(4)), little_enda})),
       {4, true, false, false}},
      {"fl64 enda too short", "fl64", sound_body(0, 2, 64, 48000, box("enda", ByteVector{1})), {8, true, true, false}},
      {"lpcm float little", "lpcm", sound_body(2, 2, 32, 48000, {}, 1 | 8), {4, true, false, false}},
      {"lpcm integer big", "lpcm", sound_body(2, 6, 24, 96000, {}, 2 | 4 | 8), {3, false, true, false}},
  };
  for (const Case& c : cases) {
    const auto d = description(c.code, c.body);
    const auto format = d.audio_format();
    // The format is dereferenced next, so a failed parse has to end the test here.
    ASSERT_TRUE(format) << c.name;
    const auto layout = track_pcm_layout(d, *format);
    ASSERT_TRUE(layout) << c.name;
    EXPECT_EQ(*layout, c.want) << c.name;
  }
}

TEST(TrackPcmLayout, UndecodedCodesAndSizesAreRefused) {
  struct Case {
    std::string code;
    ByteVector body;
    std::string message;
  };
  // The `lpcm` rows fail on width alone: a 2-byte float, a 5-byte integer and a depth of 0, which
  // gives 0 bytes. For `twos`, 40 bits also comes to 5 bytes.
  const std::vector<Case> cases = {
      {"mp4a", sound_body(0, 2, 16, 48000), "mp4a audio isn't decoded on this platform yet"},
      {"lpcm", sound_body(2, 2, 16, 48000, {}, 1), "lpcm audio isn't decoded on this platform yet"},
      {"lpcm", sound_body(2, 2, 40, 48000, {}, 4), "lpcm audio isn't decoded on this platform yet"},
      {"lpcm", sound_body(2, 2, 0, 48000, {}, 4), "lpcm audio isn't decoded on this platform yet"},
      {"twos", sound_body(0, 2, 40, 48000), "twos audio isn't decoded on this platform yet"},
  };
  for (const Case& c : cases) {
    const auto d = description(c.code, c.body);
    const auto layout = track_pcm_layout(d, *d.audio_format());
    ASSERT_FALSE(layout) << c.message;
    EXPECT_EQ(layout.error(), AudioError{AudioError::Undecodable{c.message}});
  }
}

}  // namespace
}  // namespace corvelin::av::audio::portable
