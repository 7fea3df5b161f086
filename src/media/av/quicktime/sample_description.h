#pragma once
// The entries of a track's `stsd`: each sample description's format and its bytes.

#include <cstdint>
#include <vector>

#include "media/av/quicktime/atoms.h"

namespace corvelin::av::quicktime {

struct SampleDescription {
  std::vector<std::uint8_t> body;  // the entry after its 8-byte box header
  std::uint32_t format = 0;        // the entry's box type (`mp4a`, `lpcm`, `avc1`, ...)

  friend bool operator==(const SampleDescription&, const SampleDescription&) = default;
};

// The descriptions of an `stsd` body, as many as its entry count says and its bytes hold.
std::vector<SampleDescription> parse_descriptions(Bytes stsd_body);

}  // namespace corvelin::av::quicktime
