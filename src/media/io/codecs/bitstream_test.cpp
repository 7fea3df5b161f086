/*
 * Checks the Annex B splitter, the access-unit builder, the bit reader and the `avcC`/`hvcC`
 * builders against bytes written out as hex. Streams are put together from short pieces with
 * `cat`, run through one function, and compared with the exact bytes expected. The parameter sets
 * shared by the tests are real encoder output, so the records can be checked byte for byte, while
 * cut or hand-packed sets cover the failures and the sub-layer case.
 */
#include "media/io/codecs/bitstream.h"

#include <string>

#include <gtest/gtest.h>

namespace corvelin::av::bitstream {
namespace {

// Takes two digits at a time, so an odd last digit is dropped. `std::stoi` throws on a pair that
// doesn't start with a hex digit.
Bytes hex(std::string_view text) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
  return bytes;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The units are views into `stream`; copying them out lets whole lists be compared by content.
std::vector<Bytes> units_of(const Bytes& stream) {
  std::vector<Bytes> units;
  for (const auto unit : annex_b_units(stream)) units.emplace_back(unit.begin(), unit.end());
  return units;
}

// Parameter sets written by libx264 (High and Main) and libx265 (Main) for a 64x48 picture, and the records
// ffmpeg's MP4 muxer builds from them.
const Bytes high_sps = hex("6764000aacd9447b011000000300100000030320f1225960");
const Bytes high_pps = hex("68ebe3cb22c0");
const Bytes main_sps = hex("674d400aeca23d80880000030008000003019078912cb0");
const Bytes main_pps = hex("68ebe3cb20");
const Bytes hevc_vps = hex("40010c01ffff01600000030090000003000003001e959809");
const Bytes hevc_sps = hex("42010101600000030090000003000003001ea02083165959ae4caf016808000003000800000300c840");
const Bytes hevc_pps = hex("4401c173d089");

TEST(Bitstream, SplitsAnnexBUnits) {
  const Bytes three =
      hex("00000109f0"
          "000001aabb0000"
          "000001cc");
  // The extra zero of a four-byte start code counts as a trailing zero of the unit before it, so
  // both streams must give the same three units.
  const Bytes four =
      hex("0000000109f0"
          "00000001aabb00"
          "00000001cc");
  const std::vector<Bytes> expected = {hex("09f0"), hex("aabb"), hex("cc")};
  EXPECT_EQ(units_of(three), expected);
  EXPECT_EQ(units_of(four), expected);
  EXPECT_EQ(units_of(hex("000001"
                         "0000"
                         "000001dd")),
            std::vector<Bytes>{hex("dd")});  // an all-zero unit goes
  EXPECT_TRUE(units_of(hex("0000")).empty());
  // Without a start code nothing counts as a unit, whatever the bytes are.
  EXPECT_TRUE(units_of(hex("aabbccdd")).empty());
  EXPECT_EQ(units_of(hex("000001")), std::vector<Bytes>{});
}

TEST(Bitstream, AccessUnitsKeepPicturesAndCollectParameterSets) {
  const Bytes start = hex("00000001");
  // HEVC keeps the unit type in bits 1 to 6 of the first byte: 0x46 >> 1 is 35 (delimiter), 0x4e
  // gives 39 (SEI), 0x26 gives 19 (IDR) and 0x02 gives 1 (trailing picture).
  const Bytes aud = hex("4601"), sei = hex("4e01050102"), idr = hex("2601aabb"), trail = hex("0201ccdd");
  const auto key =
      access_unit(true, cat({start, aud, start, hevc_vps, start, hevc_sps, start, hevc_pps, start, sei, start, idr}));
  // The delimiter and the parameter sets are left out of the sample; the SEI stays ahead of the
  // picture.
  EXPECT_EQ(key.sample, cat({hex("00000005"), sei, hex("00000004"), idr}));
  EXPECT_EQ(key.parameter_sets, (std::vector<Bytes>{hevc_vps, hevc_sps, hevc_pps}));
  EXPECT_TRUE(key.sync);
  const auto other = access_unit(true, cat({start, aud, start, sei, start, trail}));
  EXPECT_FALSE(other.sync);
  EXPECT_TRUE(other.parameter_sets.empty());

  // H.264 has the type in the low five bits instead: 0x09 is a delimiter, 0x65 is 5 (IDR), and
  // 0x41 below is 1, a picture that isn't a key frame.
  const auto h264 =
      access_unit(false, cat({start, hex("0910"), start, high_sps, start, high_pps, start, hex("65888001")}));
  EXPECT_EQ(h264.sample, hex("0000000465888001"));
  EXPECT_EQ(h264.parameter_sets, (std::vector<Bytes>{high_sps, high_pps}));
  EXPECT_TRUE(h264.sync);
  EXPECT_FALSE(access_unit(false, cat({start, hex("419a0000")})).sync);
}

TEST(Bitstream, EmulationBytesAndExpGolomb) {
  // A 03 after two zeros goes, even as the last byte with nothing behind it.
  EXPECT_EQ(rbsp(hex("0000030100000300000003")), hex("0000010000000000"));
  // Only one zero stands before this 03, so it's data and stays.
  EXPECT_EQ(rbsp(hex("00030000")), hex("00030000"));
  const Bytes codes =
      hex("a6"
          "42"
          "80");  // 1 010 011 00100 00101 0000000
  Bits bits(codes);
  EXPECT_EQ(bits.ue(), 0u);
  EXPECT_EQ(bits.ue(), 1u);
  EXPECT_EQ(bits.ue(), 2u);
  EXPECT_EQ(bits.ue(), 3u);
  EXPECT_EQ(bits.ue(), 4u);
  EXPECT_EQ(bits.ue(), std::nullopt);  // seven zeros and no end
  // Forty zero bits, so the limit of 32 leading zeros is met before the data runs out.
  const Bytes zeros(5, 0);
  Bits long_zeros(zeros);
  EXPECT_EQ(long_zeros.ue(), std::nullopt);
}

TEST(Bitstream, DecoderConfigurationRecords) {
  // High profile adds four bytes after the PPS: fd for chroma 4:2:0, f8 and f8 for 8-bit depths,
  // and 00 for no SPS extensions. The Main record below ends with its PPS.
  EXPECT_EQ(avcc(high_sps, high_pps),
            hex("0164000affe100186764000aacd9447b011000000300100000030320f122596001000668ebe3cb22c0fdf8f800"));
  EXPECT_EQ(avcc(main_sps, main_pps),
            hex("014d400affe10017674d400aeca23d80880000030008000003019078912cb001000568ebe3cb20"));
  EXPECT_EQ(avcc(Bytes(high_sps.begin(), high_sps.begin() + 4), high_pps), std::nullopt);  // cut before the depths
  EXPECT_EQ(avcc(hex("6764"), high_pps), std::nullopt);
  EXPECT_EQ(hvcc(hevc_vps, hevc_sps, hevc_pps),
            hex("0101600000009000000000001ef000fcfdf8f800000f03a00001001840010c01ffff01600000030090000003000003001e95"
                "9809a10001002942010101600000030090000003000003001ea02083165959ae4caf016808000003000800000300c840a200"
                "0100064401c173d089"));
  // The profile fields hold 00 00 03: read without it, carried with it.
  const auto record = hvcc(hevc_vps, hevc_sps, hevc_pps);
  ASSERT_TRUE(record);
  EXPECT_EQ(Bytes(record->begin() + 1, record->begin() + 13), hex("01600000009000000000001e"));
  // Sixteen bytes end inside the profile fields. Twenty get past the level but stop one bit short
  // of the end of the 13-bit width code.
  EXPECT_EQ(hvcc(hevc_vps, Bytes(hevc_sps.begin(), hevc_sps.begin() + 16), hevc_pps), std::nullopt);
  EXPECT_EQ(hvcc(hevc_vps, Bytes(hevc_sps.begin(), hevc_sps.begin() + 20), hevc_pps), std::nullopt);
}

TEST(Bitstream, SubLayersCountAsTemporalLayers) {
  // sps_max_sub_layers_minus1 = 2 with neither profile nor level present for the sub-layers: the reserved
  // fields and the flags take 16 bits, then the id, chroma 1, 64x48, no window, depths 0.
  Bytes sps =
      hex("4201"
          "05"
          "016000000090000000000000"
          "0000");
  // id 0 (1), chroma 1 (010), width 64 (0000001000001), height 48 (00000110001), window 0, depths 1 1
  const std::string bits = std::string("1") + "010" + "0000001000001" + "00000110001" + "0" + "1" + "1";
  // The 31 bits need four bytes; one spare zero byte follows.
  Bytes packed((bits.size() + 7) / 8 + 1, 0);
  // Fills from the most significant bit down, the order `Bits` reads in.
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1') packed[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
  sps.insert(sps.end(), packed.begin(), packed.end());
  const auto record = hvcc(hevc_vps, sps, hevc_pps);
  ASSERT_TRUE(record);
  // 0x1F is 00 011 1 11: no frame-rate claim, three layers, the nesting flag, and length size
  // minus one.
  EXPECT_EQ((*record)[21], 0x1F);  // 3 temporal layers, nested, length size 4
  EXPECT_EQ((*record)[16], 0xFD);  // chroma 4:2:0
}

}  // namespace
}  // namespace corvelin::av::bitstream
