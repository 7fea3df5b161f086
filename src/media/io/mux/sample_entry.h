#pragma once
// The sample descriptions the own muxer writes: video entries from a portable format record, the AAC entry
// ("mp4a" with its elementary-stream descriptor, inside a `wave` box in QuickTime) and the 24-bit PCM entry
// ("lpcm", sound description version 2).

#include <cstdint>
#include <span>

#include "media/io/mux/movie_writer.h"
#include "media/io/mux/portable_format.h"
#include "media/io/quicktime/big_endian.h"

namespace corvelin::av::mux {

Bytes video_sample_entry(const PortableFormat& format, MovieFileType file_type);

// `esds`: the ES descriptor with the decoder configuration (AAC, the bit rate as maximum and average) and the
// encoder's AudioSpecificConfig.
Bytes esds(std::span<const std::uint8_t> config, std::uint32_t bit_rate);

Bytes aac_sample_entry(std::uint16_t channels, std::uint32_t rate, std::uint32_t bit_rate,
                       std::span<const std::uint8_t> config, MovieFileType file_type);

Bytes pcm_sample_entry(std::uint32_t channels, double rate);

}  // namespace corvelin::av::mux
