#pragma once
// From the Annex B byte stream an encoder writes to what a movie stores: access units split into NAL units and
// rewritten with 4-byte lengths, the parameter sets collected, key frames told, and the `avcC` and `hvcC`
// decoder configuration records built from just enough of the sequence parameter set. No state between calls.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace corvelin::av::bitstream {

using Bytes = std::vector<std::uint8_t>;

// The NAL units of an Annex B stream, without their start codes and trailing zeros; empty units dropped.
std::vector<std::span<const std::uint8_t>> annex_b_units(std::span<const std::uint8_t> bytes);

struct AccessUnit {
  Bytes sample;                       // each kept unit as a 4-byte big-endian length and its bytes
  std::vector<Bytes> parameter_sets;  // in stream order, NAL header included
  bool sync = false;                  // holds a key-frame unit

  friend bool operator==(const AccessUnit&, const AccessUnit&) = default;
};

AccessUnit access_unit(bool hevc, std::span<const std::uint8_t> bytes);

// The bytes without emulation-prevention bytes.
Bytes rbsp(std::span<const std::uint8_t> bytes);

// A big-endian bit reader; bit 0 is the most significant bit of byte 0.
class Bits {
 public:
  explicit Bits(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::optional<std::uint32_t> bits(int count);
  bool skip(std::size_t count);
  // The next Exp-Golomb unsigned value; none past the data or after 32 leading zeros.
  std::optional<std::uint32_t> ue();

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// The records, or none when the SPS can't be read far enough. The parameter sets go in as sent.
std::optional<Bytes> avcc(std::span<const std::uint8_t> sps, std::span<const std::uint8_t> pps);
std::optional<Bytes> hvcc(std::span<const std::uint8_t> vps, std::span<const std::uint8_t> sps,
                          std::span<const std::uint8_t> pps);

}  // namespace corvelin::av::bitstream
