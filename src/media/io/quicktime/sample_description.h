#pragma once
// The entries of a track's `stsd`: each sample description's format and its bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "media/io/quicktime/atoms.h"

namespace corvelin::av::quicktime {

// A sound format as a sound sample description states it.
struct AudioFormat {
  double rate = 0;
  std::uint32_t channels = 0;
  std::uint32_t bits = 0;               // per channel, as stored
  std::optional<std::uint32_t> flags;   // version 2 entries only
  std::uint32_t frames_per_packet = 0;  // 0 when the entry does not say
  std::uint16_t version = 0;

  friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

struct SampleDescription {
  std::vector<std::uint8_t> body;  // the entry after its 8-byte box header
  std::uint32_t format = 0;        // the entry's box type (`mp4a`, `lpcm`, `avc1`, ...)

  // The sound format of a sound entry; none when a field it needs lies outside the body.
  std::optional<AudioFormat> audio_format() const;

  friend bool operator==(const SampleDescription&, const SampleDescription&) = default;
};

// The descriptions of an `stsd` body, as many as its entry count says and its bytes hold.
std::vector<SampleDescription> parse_descriptions(Bytes stsd_body);

// The text that identifies a track's sound formats, from its descriptions: one part per description,
// "aac  48000.0 Hz 2 ch 0 bit flags 0 frames 1024", joined with " | "; "?" for one that is not sound.
std::string audio_format_key(std::span<const SampleDescription> descriptions);

// One MPEG-4 descriptor: its tag, its body and the bytes after it.
struct Descriptor {
  std::uint8_t tag = 0;
  Bytes body;
  Bytes rest;
};
std::optional<Descriptor> descriptor(Bytes bytes);

// The body of the first extension box of `type` of a sound description (directly after its fixed part, or
// inside `wave`).
std::optional<Bytes> sound_extension(Bytes sound_description_body, std::string_view type);
std::optional<Bytes> esds_of(Bytes sound_description_body);

// The DecoderSpecificInfo of an `esds` body (for AAC, the AudioSpecificConfig).
std::optional<Bytes> audio_specific_config(Bytes esds_body);

// A most-significant-bit-first reader over a copy of `bytes` with the emulation-prevention bytes of
// H.264/HEVC streams removed (a 0x03 after two or more zero bytes).
class Bits {
 public:
  explicit Bits(Bytes bytes);
  // The next `count` bits (at most 32), or none past the end.
  std::optional<std::uint32_t> read(unsigned count);

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace corvelin::av::quicktime
