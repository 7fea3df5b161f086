/*
 * Takes the entries of an stsd apart and reads sound formats from them. parse_descriptions copies
 * each entry's bytes, and audio_format later reads fields from that copy at fixed offsets chosen
 * by the entry's version. For mp4a in versions 0 and 1 it also goes through esds_of,
 * audio_specific_config and a Bits reader to find the channel count the codec's own configuration
 * states. audio_format_key turns the results into one comparable text. Input that is too short or
 * malformed gives an empty result at the step that meets it.
 */
#include "media/io/quicktime/sample_description.h"

#include <algorithm>
#include <array>
#include <bit>

#include "core/json/number_text.h"
#include "media/io/facts/four_character_code.h"

namespace corvelin::av::quicktime {

// The first 4 bytes are version and flags, the next 4 the entry count. Entries have the shape of
// boxes, so the box walker splits them, and whichever ends first, count or bytes, ends the list.
std::vector<SampleDescription> parse_descriptions(Bytes stsd_body) {
  std::vector<SampleDescription> found;
  if (stsd_body.size() < 8) return found;
  const std::uint32_t count = be32(stsd_body, 4);
  for (const Atom& entry : atoms(stsd_body.subspan(8))) {
    if (found.size() >= count) break;
    found.push_back({{entry.body.begin(), entry.body.end()}, entry.kind});
  }
  return found;
}

}  // namespace corvelin::av::quicktime

namespace corvelin::av::quicktime {

// A tag byte is followed by a length of one to four bytes, 7 bits in each, with the top bit saying
// that another follows. 0x81 0x10 gives 1 << 7 | 0x10 = 144. Four bytes hold at most 28 bits, so
// the length cannot overflow. Body and rest are views into the input, which must outlive them.
std::optional<Descriptor> descriptor(Bytes bytes) {
  if (bytes.size() < 2) return std::nullopt;
  std::size_t length = 0;
  std::size_t at = 1;
  for (int i = 0; i < 4; ++i) {
    if (at >= bytes.size()) return std::nullopt;
    const std::uint8_t b = bytes[at++];
    length = length << 7 | (b & 0x7f);
    if (!(b & 0x80)) break;
  }
  // The loop leaves `at` no greater than the size, so this subtraction cannot wrap, whereas adding
  // `at` to the length would need its own check.
  if (length > bytes.size() - at) return std::nullopt;
  return Descriptor{bytes[0], bytes.subspan(at, length), bytes.subspan(at + length)};
}

std::optional<Bytes> sound_extension(Bytes body, std::string_view type) {
  if (body.size() <= 9) return std::nullopt;
  const std::uint16_t version = be16(body, 8);
  // The fixed part grows with the version: 28 bytes in version 0, 16 more in version 1, 64 in
  // version 2. Starting the walk at the wrong offset would read sound fields as box headers.
  const std::size_t fixed = version == 1 ? 44 : version == 2 ? 64 : 28;
  if (body.size() < fixed) return std::nullopt;
  const auto boxes = atoms(body.subspan(fixed));
  if (const Atom* found = first_atom(boxes, type)) return found->body;
  // QuickTime files may nest the extension one level down, in `wave`. A box directly in the entry
  // is preferred.
  if (const Atom* wave = first_atom(boxes, "wave")) {
    const auto inside = atoms(wave->body);
    if (const Atom* found = first_atom(inside, type)) return found->body;
  }
  return std::nullopt;
}

std::optional<Bytes> esds_of(Bytes body) { return sound_extension(body, "esds"); }

std::optional<Bytes> audio_specific_config(Bytes esds_body) {
  if (esds_body.size() < 4) return std::nullopt;
  const auto es = descriptor(esds_body.subspan(4));
  if (!es || es->tag != 3 || es->body.size() <= 2) return std::nullopt;
  const Bytes d = es->body;
  std::size_t at = 2;
  if (at >= d.size()) return std::nullopt;
  // The flags after the 2-byte ES id tell which optional fields follow: 0x80 adds 2 bytes, 0x40 a
  // length byte and a URL of that length, 0x20 another 2. They must be stepped over in this order
  // to land on the next descriptor.
  const std::uint8_t flags = d[at++];
  if (flags & 0x80) at += 2;
  if (flags & 0x40) {
    if (at >= d.size()) return std::nullopt;
    at += 1 + std::size_t{d[at]};
  }
  if (flags & 0x20) at += 2;
  // The steps above may have moved `at` past the end, so that is tested before the unsigned
  // subtraction.
  if (at > d.size() || d.size() - at < 2) return std::nullopt;
  const auto config = descriptor(d.subspan(at));
  // The decoder config has 13 fixed bytes before its nested descriptor; fewer would put the
  // subspan below out of range.
  if (!config || config->tag != 4 || config->body.size() <= 12) return std::nullopt;
  const auto specific = descriptor(config->body.subspan(13));
  if (!specific || specific->tag != 5) return std::nullopt;
  return specific->body;
}

Bits::Bits(Bytes bytes) {
  bytes_.reserve(bytes.size());
  int zeros = 0;
  for (const std::uint8_t b : bytes) {
    if (b == 3 && zeros >= 2) {
      zeros = 0;
      continue;
    }
    zeros = b == 0 ? zeros + 1 : 0;
    bytes_.push_back(b);
  }
}

std::optional<std::uint32_t> Bits::read(unsigned count) {
  // A refused read leaves the position where it was, so a shorter read can still succeed
  // afterwards.
  if (count > 32 || position_ + count > bytes_.size() * 8) return std::nullopt;
  std::uint32_t value = 0;
  for (unsigned i = 0; i < count; ++i, ++position_)
    value = value << 1 | ((bytes_[position_ / 8] >> (7 - position_ % 8)) & 1);
  return value;
}

namespace {

// The channel count an AudioSpecificConfig states, when it states one.
std::optional<std::uint32_t> configured_channels(Bytes config) {
  Bits bits(config);
  auto object_type = bits.read(5);
  // 31 is an escape: the real object type follows in 6 bits, read here just to step over them.
  // Index 15 below likewise puts a 24-bit frequency in the stream.
  if (object_type == 31u && !bits.read(6)) return std::nullopt;
  const auto frequency_index = bits.read(4);
  if (frequency_index == 15u && !bits.read(24)) return std::nullopt;
  const auto channels = bits.read(4);
  // Configuration 0 gives no count here, and the caller then keeps the entry's own.
  if (!object_type || !frequency_index || !channels || *channels == 0 || *channels > 7) return std::nullopt;
  // Configurations 1 to 6 equal their channel count, but 7 means eight channels.
  return *channels == 7 ? 8 : *channels;
}

}  // namespace

std::optional<AudioFormat> SampleDescription::audio_format() const {
  const Bytes b = body;
  if (b.size() <= 9) return std::nullopt;
  AudioFormat f;
  f.version = be16(b, 8);
  if (f.version == 2) {
    if (b.size() < 64) return std::nullopt;
    f.rate = std::bit_cast<double>(be64(b, 32));
    f.channels = be32(b, 40);
    f.bits = be32(b, 48);
    f.flags = be32(b, 52);
    f.frames_per_packet = be32(b, 60);
    return f;
  }
  // Version 1 needs just 32 bytes here, though its extension boxes start at 44. A body between the
  // two still gives a format, with the entry's own channel count.
  if (b.size() < (f.version == 1 ? 32u : 28u)) return std::nullopt;
  // The rate is 16.16 fixed point.
  f.rate = be32(b, 24) / 65536.0;
  f.channels = be16(b, 16);
  f.bits = be16(b, 18);
  if (f.version == 1) f.frames_per_packet = be32(b, 28);
  if (format == fourcc("mp4a")) {
    if (const auto esds = esds_of(b)) {
      if (const auto config = audio_specific_config(*esds)) {
        if (const auto channels = configured_channels(*config)) f.channels = *channels;
      }
    }
  }
  return f;
}

}  // namespace corvelin::av::quicktime

namespace corvelin::av::quicktime {

std::string audio_format_key(std::span<const SampleDescription> descriptions) {
  static constexpr std::array<std::uint32_t, 9> uncompressed{fourcc("NONE"), fourcc("fl32"), fourcc("fl64"),
                                                             fourcc("in24"), fourcc("in32"), fourcc("lpcm"),
                                                             fourcc("raw "), fourcc("twos"), fourcc("sowt")};
  std::string key;
  for (const SampleDescription& description : descriptions) {
    if (!key.empty()) key += " | ";
    const auto format = description.audio_format();
    if (!format) {
      key += "?";
      continue;
    }
    const std::uint32_t code = description.format;
    const bool compressed = std::find(uncompressed.begin(), uncompressed.end(), code) == uncompressed.end();
    std::uint32_t flags = 0;
    // Flags stated by the entry win. Otherwise the format type decides, and types not named here
    // stay at 0.
    if (format->flags) {
      flags = *format->flags;
    } else if (code == fourcc("sowt") || code == fourcc("in24") || code == fourcc("in32")) {
      flags = 12;
    } else if (code == fourcc("twos")) {
      flags = 14;
    } else if (code == fourcc("fl32") || code == fourcc("fl64")) {
      flags = 11;
    }
    std::uint32_t frames = std::max<std::uint32_t>(format->frames_per_packet, 1);
    // An uncompressed packet holds at least one frame. A compressed entry that does not say gets
    // 1024 for mp4a and 0, meaning unknown, for the rest.
    if (compressed && format->frames_per_packet == 0) frames = code == fourcc("mp4a") ? 1024 : 0;
    key += media_probe::four_character_code(code == fourcc("mp4a") ? fourcc("aac ") : code);
    // Compressed formats print 0 bits even when the entry states 16, so that field cannot make two
    // keys differ.
    key += " " + message_number_text(format->rate) + " Hz " + std::to_string(format->channels) + " ch " +
           std::to_string(compressed ? 0 : format->bits) + " bit flags " + std::to_string(flags) + " frames " +
           std::to_string(frames);
  }
  return key;
}

}  // namespace corvelin::av::quicktime
