/*
 * Turns H.264 and HEVC Annex B bytes into length-prefixed samples, and their parameter sets into
 * the avcC and hvcC configuration records. An access unit is split at its start codes, with the
 * parameter sets kept apart from the sample. The record builders strip the emulation prevention
 * bytes from the SPS and walk its fields in order with a bit reader, as far as the chroma format
 * and bit depths. Input that is too short or too long for a record gives no value.
 */
#include "media/io/codecs/bitstream.h"

#include <algorithm>

#include "media/io/quicktime/big_endian.h"

namespace corvelin::av::bitstream {

namespace {

using mux::put_bytes;

// Lengths here are checked to fit their fields first.
void put_u16(Bytes& out, std::size_t value) { mux::put16(out, static_cast<std::uint16_t>(value)); }
void put_u32(Bytes& out, std::size_t value) { mux::put32(out, static_cast<std::uint32_t>(value)); }

}  // namespace

// The units are views into `bytes`, which must outlive them. Anything before the first start code
// is dropped.
std::vector<std::span<const std::uint8_t>> annex_b_units(std::span<const std::uint8_t> bytes) {
  std::vector<std::span<const std::uint8_t>> units;
  if (bytes.size() <= 2) return units;
  std::vector<std::size_t> starts;  // the first byte after each start code
  for (std::size_t p = 0; p + 3 <= bytes.size();) {
    if (bytes[p] == 0 && bytes[p + 1] == 0 && bytes[p + 2] == 1) {
      starts.push_back(p + 3);
      p += 3;
    } else {
      ++p;
    }
  }
  for (std::size_t i = 0; i < starts.size(); ++i) {
    // Trimming zeros also removes the first byte of a four-byte start code. In 00 00 01 67 AA 00
    // 00 00 01 68 the starts are 3 and 9, so the first end is 6, trimmed to 5, leaving 67 AA.
    std::size_t end = i + 1 < starts.size() ? starts[i + 1] - 3 : bytes.size();
    while (end > starts[i] && bytes[end - 1] == 0) --end;
    // Empty units are left out, so access_unit can read the first byte of each.
    if (end > starts[i]) units.push_back(bytes.subspan(starts[i], end - starts[i]));
  }
  return units;
}

AccessUnit access_unit(bool hevc, std::span<const std::uint8_t> bytes) {
  AccessUnit unit;
  for (const auto nal : annex_b_units(bytes)) {
    // HEVC keeps the type in the six bits above the lowest, H.264 in the low five: 0x40 gives 32,
    // a VPS, and 0x67 gives 7, an SPS.
    const int type = hevc ? (nal[0] >> 1) & 63 : nal[0] & 31;
    const bool parameter_set = hevc ? (type >= 32 && type <= 34) : (type == 7 || type == 8);
    const bool delimiter = hevc ? type == 35 : type == 9;
    if (parameter_set) {
      unit.parameter_sets.emplace_back(nal.begin(), nal.end());
    } else if (!delimiter) {
      // The four-byte length replaces the start code; both records declare this length size.
      put_u32(unit.sample, nal.size());
      put_bytes(unit.sample, nal);
    }
    // HEVC's random access pictures use types 16 to 23; H.264's IDR slice is type 5.
    if (hevc ? (type >= 16 && type <= 23) : type == 5) unit.sync = true;
  }
  return unit;
}

Bytes rbsp(std::span<const std::uint8_t> bytes) {
  Bytes out;
  out.reserve(bytes.size());
  int zeros = 0;
  for (const std::uint8_t byte : bytes) {
    // 00 00 03 01 becomes 00 00 01. The count restarts after a dropped 3, so the next one needs
    // two new zeros before it.
    if (byte == 3 && zeros >= 2) {
      zeros = 0;
      continue;
    }
    zeros = byte == 0 ? zeros + 1 : 0;
    out.push_back(byte);
  }
  return out;
}

std::optional<std::uint32_t> Bits::bits(int count) {
  // A failed read leaves the position alone, and a count of zero yields 0, which ue relies on for
  // the one-bit code.
  if (count < 0 || count > 32 || position_ + static_cast<std::size_t>(count) > bytes_.size() * 8) return std::nullopt;
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i, ++position_)
    value = (value << 1) | ((bytes_[position_ / 8] >> (7 - position_ % 8)) & 1u);
  return static_cast<std::uint32_t>(value);
}

bool Bits::skip(std::size_t count) {
  // Comparing with the bits left, not adding to the position, keeps a huge count from wrapping
  // round.
  if (count > bytes_.size() * 8 - position_) return false;
  position_ += count;
  return true;
}

// Reads an Exp-Golomb code: 00101 has two leading zeros and the rest 01, so it gives 3 + 1 = 4.
std::optional<std::uint32_t> Bits::ue() {
  int zeros = 0;
  for (;;) {
    const auto bit = bits(1);
    if (!bit) return std::nullopt;
    if (*bit == 1) break;
    // At most 31 zeros are accepted, which keeps the result within 32 bits.
    if (++zeros >= 32) return std::nullopt;
  }
  const auto rest = bits(zeros);
  if (!rest) return std::nullopt;
  return static_cast<std::uint32_t>((std::uint64_t{1} << zeros) - 1 + *rest);
}

std::optional<Bytes> avcc(std::span<const std::uint8_t> sps, std::span<const std::uint8_t> pps) {
  if (sps.size() < 4 || sps.size() > 0xFFFF || pps.size() > 0xFFFF) return std::nullopt;
  // Version 1, the SPS's profile, compatibility and level bytes, four-byte lengths, and one SPS.
  Bytes record = {1, sps[1], sps[2], sps[3], 0xFF, 0xE1};
  put_u16(record, sps.size());
  put_bytes(record, sps);
  record.push_back(1);
  put_u16(record, pps.size());
  put_bytes(record, pps);
  const std::uint8_t profile = sps[1];
  // These profiles code the chroma format and bit depths in the SPS, and the record repeats them
  // at its end.
  if (profile == 100 || profile == 110 || profile == 122 || profile == 144) {
    const Bytes payload = rbsp(sps.subspan(1));
    Bits bits(payload);
    bits.skip(24);
    if (!bits.ue()) return std::nullopt;
    const auto chroma = bits.ue();
    if (!chroma || (*chroma == 3 && !bits.skip(1))) return std::nullopt;
    const auto luma_depth = bits.ue();
    const auto chroma_depth = bits.ue();
    if (!luma_depth || !chroma_depth) return std::nullopt;
    record.push_back(static_cast<std::uint8_t>(0xFC | (*chroma & 3)));
    // Depths are stored less 8, so 10-bit luma reads as 2 and gives 0xFA.
    record.push_back(static_cast<std::uint8_t>(0xF8 | (*luma_depth & 7)));
    record.push_back(static_cast<std::uint8_t>(0xF8 | (*chroma_depth & 7)));
    record.push_back(0);
  }
  return record;
}

std::optional<Bytes> hvcc(std::span<const std::uint8_t> vps, std::span<const std::uint8_t> sps,
                          std::span<const std::uint8_t> pps) {
  if (sps.size() < 2 || vps.size() > 0xFFFF || sps.size() > 0xFFFF || pps.size() > 0xFFFF) return std::nullopt;
  const Bytes payload = rbsp(sps.subspan(2));
  // One byte of layer fields and twelve of general profile, tier and level, which are copied into
  // the record below.
  if (payload.size() < 13) return std::nullopt;
  const int sub_layers = (payload[0] >> 1) & 7;
  const int nesting = payload[0] & 1;
  Bits bits{std::span<const std::uint8_t>(payload).subspan(13)};
  if (sub_layers > 0) {
    std::size_t skipped = 0;
    for (int i = 0; i < sub_layers; ++i) {
      const auto profile_present = bits.bits(1);
      const auto level_present = bits.bits(1);
      if (!profile_present || !level_present) return std::nullopt;
      // Presence flags for all sub-layers come before their data, so the sizes are summed first:
      // 88 bits for a profile, 8 for a level.
      skipped += (*profile_present ? 88 : 0) + (*level_present ? 8 : 0);
    }
    // The flags are padded to eight pairs: two sub-layers use 4 bits and leave 12 to skip.
    if (!bits.skip(2 * static_cast<std::size_t>(8 - sub_layers)) || !bits.skip(skipped)) return std::nullopt;
  }
  if (!bits.ue()) return std::nullopt;
  const auto chroma = bits.ue();
  if (!chroma || (*chroma == 3 && !bits.skip(1))) return std::nullopt;
  if (!bits.ue() || !bits.ue()) return std::nullopt;  // width and height
  const auto window = bits.bits(1);
  if (!window) return std::nullopt;
  // The four cropping offsets are read only to reach the bit depths after them.
  if (*window)
    for (int i = 0; i < 4; ++i)
      if (!bits.ue()) return std::nullopt;
  const auto luma_depth = bits.ue();
  const auto chroma_depth = bits.ue();
  if (!luma_depth || !chroma_depth) return std::nullopt;

  Bytes record = {1};
  record.insert(record.end(), payload.begin() + 1, payload.begin() + 13);
  record.insert(record.end(), {0xF0, 0x00, 0xFC});
  record.push_back(static_cast<std::uint8_t>(0xFC | (*chroma & 3)));
  record.push_back(static_cast<std::uint8_t>(0xF8 | (*luma_depth & 7)));
  record.push_back(static_cast<std::uint8_t>(0xF8 | (*chroma_depth & 7)));
  record.insert(record.end(), {0, 0});
  // Layer count, nesting flag and length size less one: a single nested layer gives 0x0F.
  record.push_back(static_cast<std::uint8_t>((sub_layers + 1) << 3 | nesting << 2 | 3));
  record.push_back(3);
  const std::span<const std::uint8_t> sets[] = {vps, sps, pps};
  for (std::uint8_t i = 0; i < 3; ++i) {
    // The completeness bit plus NAL types 32, 33 and 34, so `sets` must stay in the order VPS,
    // SPS, PPS.
    record.push_back(static_cast<std::uint8_t>(0xA0 + i));
    put_u16(record, 1);
    put_u16(record, sets[i].size());
    put_bytes(record, sets[i]);
  }
  return record;
}

}  // namespace corvelin::av::bitstream
