/*
 * Turns a sound description's format code into the byte width, number type and byte order a PCM
 * reader needs. The code picks a branch, which takes the rest from the bit depth, the `enda`
 * extension or the format flags. One check at the end then refuses widths that can't be decoded,
 * so the branches needn't fail by themselves.
 */
#include "media/sound/decode/track_pcm_layout.h"

#include <algorithm>
#include <string>

#include "media/io/facts/four_character_code.h"

namespace corvelin::av::audio::portable {
namespace {

using quicktime::fourcc;

// Codes whose byte order an `enda` extension chooses are big-endian without one.
bool little_endian_by_enda(const quicktime::SampleDescription& description) {
  // Either byte being nonzero means little-endian. A missing or shorter extension counts as
  // big-endian.
  const auto enda = quicktime::sound_extension(description.body, "enda");
  return enda && enda->size() >= 2 && ((*enda)[0] != 0 || (*enda)[1] != 0);
}

// Rounds up to whole bytes, 24 bits giving 3 and 0 giving 0. The sum is 64-bit so that a huge
// depth can't wrap.
std::uint32_t bytes_for(std::uint32_t bits) { return static_cast<std::uint32_t>((std::uint64_t{bits} + 7) / 8); }

}  // namespace

Result<PcmLayout, AudioError> track_pcm_layout(const quicktime::SampleDescription& description,
                                               const quicktime::AudioFormat& format) {
  const std::uint32_t code = description.format;
  PcmLayout layout;
  if (code == fourcc("raw ")) {
    layout.bytes = 1;
    layout.is_unsigned = true;
  } else if (code == fourcc("twos") || code == fourcc("NONE")) {
    layout.bytes = std::max<std::uint32_t>(bytes_for(format.bits), 1);
    layout.big_endian = true;
  } else if (code == fourcc("sowt")) {
    layout.bytes = 2;
  } else if (code == fourcc("in24") || code == fourcc("in32") || code == fourcc("fl32") || code == fourcc("fl64")) {
    layout.bytes = code == fourcc("in24") ? 3 : code == fourcc("fl64") ? 8 : 4;
    layout.is_float = code == fourcc("fl32") || code == fourcc("fl64");
    layout.big_endian = !little_endian_by_enda(description);
  } else if (code == fourcc("lpcm")) {
    const std::uint32_t flags = format.flags.value_or(0);
    layout.bytes = bytes_for(format.bits);
    layout.is_float = (flags & 1) != 0;
    layout.big_endian = (flags & 2) != 0;
  }
  // A 16-bit float (2 bytes) and a 40-bit integer (5 bytes) both fail here.
  const bool usable = layout.is_float ? layout.bytes == 4 || layout.bytes == 8 : layout.bytes >= 1 && layout.bytes <= 4;
  if (!usable) {
    return unexpected(AudioError{
        AudioError::Undecodable{media_probe::four_character_code(code) + " audio isn't decoded on this platform yet"}});
  }
  return layout;
}

}  // namespace corvelin::av::audio::portable
