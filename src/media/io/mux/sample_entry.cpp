/*
 * Builds the sample entries as byte strings: fields are appended in stored order, then the payload
 * is wrapped in a box named after the codec. The fixed fields carry no tags, so the order and
 * width of the put calls are the layout itself. The video and AAC entries change with the file
 * type, while the PCM entry has one form; the AAC entry takes its stream descriptor from esds.
 */
#include "media/io/mux/sample_entry.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "media/io/mux/boxes.h"
#include "media/io/mux/movie_index.h"
#include "media/io/quicktime/atoms.h"

namespace corvelin::av::mux {
namespace {

using quicktime::fourcc;

// The six reserved bytes and data reference 1 that start every sample entry.
void put_entry_start(Bytes& out) {
  put_zeros(out, 6);
  put16(out, 1);
}

}  // namespace

Bytes video_sample_entry(const PortableFormat& format, MovieFileType file_type) {
  const bool quick_time = file_type == MovieFileType::quick_time_movie;
  Bytes payload;
  put_entry_start(payload);
  put16(payload, 0);
  put16(payload, 0);
  put32(payload, format.vendor);
  put32(payload, quick_time ? format.temporal_quality : 0);
  put32(payload, quick_time ? format.spatial_quality : 0);
  // Clamped because the field has 16 bits: a width of 70,000 is stored as 65,535 instead of
  // wrapping to 4,464.
  put16(payload, static_cast<std::uint16_t>(std::min<std::uint32_t>(format.width, 0xFFFF)));
  put16(payload, static_cast<std::uint16_t>(std::min<std::uint32_t>(format.height, 0xFFFF)));
  put32(payload, 0x00480000);
  put32(payload, 0x00480000);
  put32(payload, 0);
  put16(payload, 1);
  Bytes name(32, 0);
  if (quick_time) {
    // A length byte and at most 31 characters fill the fixed 32 bytes, so a 40-character name is
    // cut to 31. Other file types leave the field zero.
    const std::size_t length = std::min<std::size_t>(format.name.size(), 31);
    name[0] = static_cast<std::uint8_t>(length);
    std::copy_n(format.name.begin(), length, name.begin() + 1);
  }
  put_bytes(payload, name);
  put16(payload, format.depth);
  put16(payload, 0xFFFF);
  for (const auto& [type, bytes] : format.atoms) put_bytes(payload, *bx(type, bytes));
  if (format.colour) {
    Bytes colour;
    put32(colour, fourcc(quick_time ? "nclc" : "nclx"));
    put16(colour, format.colour->primaries);
    put16(colour, format.colour->transfer);
    put16(colour, format.colour->matrix);
    // Only `nclx` ends with a range byte, its flag in the top bit; `nclc` stops after the matrix.
    if (!quick_time) put8(colour, format.colour->full_range ? 0x80 : 0);
    put_bytes(payload, *bx(fourcc("colr"), colour));
  }
  // For these two codecs a QuickTime movie gets the atoms and the colour box but none of the
  // extensions.
  const bool leaves_out = quick_time && (format.subtype == fourcc("avc1") || format.subtype == fourcc("hvc1"));
  if (!leaves_out)
    for (const auto& [type, bytes] : format.extensions) put_bytes(payload, *bx(type, bytes));
  return *bx(format.subtype, payload);
}

// Built from the inside out, since each descriptor wraps the finished bytes of those within it: 5
// goes into 4, then 4 and 6 go into 3.
Bytes esds(std::span<const std::uint8_t> config, std::uint32_t bit_rate) {
  Bytes decoder_config = {0x40, 0x15};
  decoder_config.insert(decoder_config.end(), {0x00, 0x18, 0x00});  // buffer size 6,144
  put32(decoder_config, bit_rate);
  put32(decoder_config, bit_rate);
  put_bytes(decoder_config, descriptor(5, config));
  Bytes stream = {0, 0, 0};  // ES ID 0, flags 0
  put_bytes(stream, descriptor(4, decoder_config));
  const std::uint8_t sl_config[] = {0x02};
  put_bytes(stream, descriptor(6, sl_config));
  return *full(fourcc("esds"), 0, 0, descriptor(3, stream));
}

Bytes aac_sample_entry(std::uint16_t channels, std::uint32_t rate, std::uint32_t bit_rate,
                       std::span<const std::uint8_t> config, MovieFileType file_type) {
  const bool quick_time = file_type == MovieFileType::quick_time_movie;
  Bytes payload;
  put_entry_start(payload);
  // Version 1 promises four more 32-bit fields after the rate, so this choice must agree with the
  // QuickTime branch below.
  put16(payload, quick_time ? 1 : 0);
  put16(payload, 0);
  put32(payload, 0);
  put16(payload, std::max<std::uint16_t>(channels, 1));
  put16(payload, 16);
  put16(payload, quick_time ? 0xFFFE : 0);
  put16(payload, 0);
  // 16.16 fixed point with no fraction: 48,000 (0xBB80) becomes 0xBB800000.
  put32(payload, (rate & 0xFFFF) << 16);
  const Bytes stream_descriptor = esds(config, bit_rate);
  if (quick_time) {
    for (const std::uint32_t value : {1024u, 1u, 2u, 2u}) put32(payload, value);
    Bytes format_name;
    put32(format_name, fourcc("mp4a"));
    const Bytes zeros(4, 0);
    // The order matters: `frma` names the format first, and the empty box of type 0 ends the list.
    const Bytes children[] = {*bx(fourcc("frma"), format_name), *bx(fourcc("mp4a"), zeros), stream_descriptor,
                              *bx(0, {})};
    put_bytes(payload, *container(fourcc("wave"), children));
  } else {
    put_bytes(payload, stream_descriptor);
  }
  return *bx(fourcc("mp4a"), payload);
}

Bytes pcm_sample_entry(std::uint32_t channels, double rate) {
  Bytes payload;
  put_entry_start(payload);
  put16(payload, 2);
  put16(payload, 0);
  put32(payload, 0);
  put16(payload, 3);
  put16(payload, 16);
  put16(payload, 0xFFFE);
  put16(payload, 0);
  put32(payload, 0x00010000);
  // The size of the whole entry: 64 bytes of payload and the 8-byte box header.
  put32(payload, 72);
  // The rate is stored as the bits of a double: 48,000 gives 0x40E7700000000000.
  put64(payload, std::bit_cast<std::uint64_t>(rate));
  put32(payload, channels);
  put32(payload, 0x7F000000);
  put32(payload, 24);
  put32(payload, 0x0000000C);
  // Bytes in one frame, at three per 24-bit sample: 6 for stereo.
  put32(payload, 3 * channels);
  put32(payload, 1);
  return *bx(fourcc("lpcm"), payload);
}

}  // namespace corvelin::av::mux
