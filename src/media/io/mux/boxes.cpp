/*
 * Assembles the nested boxes of a movie file as byte vectors, from the innermost outwards, because
 * a box's size must be known before its first byte is written. Helpers that skip the size check
 * serve content of bounded length; checked ones return an error where the caller decides the
 * length. track_box drives the building of a whole track, and an error from a nested table travels
 * up through TRY, so a partly built track is not returned. The file type picks QuickTime or MP4
 * forms along the way.
 */
#include "media/io/mux/boxes.h"

#include <initializer_list>
#include <limits>
#include <string>

#include "core/numeric/saturating.h"
#include "media/io/quicktime/atoms.h"

namespace corvelin::av::mux {
namespace {

using quicktime::fourcc;

constexpr std::uint32_t kFixedOne = 0x00010000;          // 1.0 in 16.16
constexpr std::uint16_t kFixed88One = 0x0100;            // 1.0 in 8.8
constexpr std::uint32_t kFixed230One = 0x40000000;       // 1.0 in 2.30
// Three 5-bit letters, each less 0x60: u is 21, n is 14 and d is 4, so 21 * 1024 + 14 * 32 + 4 =
// 0x55C4.
constexpr std::uint16_t kLanguageUndetermined = 0x55C4;  // "und", packed

// Fixed-size boxes cannot reach 4 GiB; they are written without the check.
Bytes header_and(std::uint32_t type, std::uint32_t size) {
  Bytes out;
  out.reserve(size);
  put32(out, size);
  put32(out, type);
  return out;
}

Bytes small_full(std::uint32_t type, std::uint8_t version, std::uint32_t flags, std::span<const std::uint8_t> payload) {
  // The 12 bytes are size, type, and version with flags: an 8-byte payload makes a 20-byte box.
  Bytes out = header_and(type, static_cast<std::uint32_t>(payload.size() + 12));
  put8(out, version);
  put8(out, static_cast<std::uint8_t>(flags >> 16));
  put16(out, static_cast<std::uint16_t>(flags));
  put_bytes(out, payload);
  return out;
}

Bytes small_container(std::uint32_t type, std::initializer_list<const Bytes*> children) {
  std::size_t length = 0;
  for (const Bytes* child : children) length += child->size();
  Bytes out = header_and(type, static_cast<std::uint32_t>(length + 8));
  for (const Bytes* child : children) put_bytes(out, *child);
  return out;
}

// The conversion is modulo 2^32, so a negative value keeps its two's complement bits: -65536,
// which is -1.0 in 16.16, becomes 0xFFFF0000.
std::uint32_t bits(std::int32_t v) { return static_cast<std::uint32_t>(v); }

// 1920 pixels give 0x07800000; from 32,768 pixels on, the signed 16.16 value is clamped to
// 0x7FFFFFFF.
std::uint32_t fixed_pixels(std::uint32_t pixels) { return bits(fixed_16_16(static_cast<double>(pixels))); }

bool is_quicktime(MovieFileType type) { return type == MovieFileType::quick_time_movie; }

// A handler box in the file type's form.
Bytes handler(MovieFileType type, std::string_view component, std::string_view subtype, std::string_view name) {
  Bytes payload;
  if (is_quicktime(type)) {
    put32(payload, fourcc(component));
    put32(payload, fourcc(subtype));
    put32(payload, fourcc("appl"));
    put32(payload, 0);  // component flags
    put32(payload, 0);  // and their mask
    put8(payload, static_cast<std::uint8_t>(name.size()));
    payload.insert(payload.end(), name.begin(), name.end());
  } else {
    // These fields fill the same 20 bytes as the QuickTime ones, with the subtype in the same
    // place, but the name ends in a zero byte instead of starting with a count.
    put32(payload, 0);
    put32(payload, fourcc(subtype));
    put_zeros(payload, 12);
    payload.insert(payload.end(), name.begin(), name.end());
    put8(payload, 0);
  }
  return small_full(fourcc("hdlr"), 0, 0, payload);
}

Bytes track_header(const TrackBoxInput& in) {
  Bytes p;
  put32(p, in.creation_time);
  put32(p, in.creation_time);
  put32(p, in.track_id);
  put32(p, 0);
  put32(p, in.track_duration);
  put_zeros(p, 8);
  put16(p, 0);  // layer
  put16(p, in.alternate_group ? 1 : 0);
  put16(p, in.sound ? kFixed88One : 0);
  put16(p, 0);
  put_bytes(p, matrix(in.transform));
  put32(p, fixed_pixels(in.width));
  put32(p, fixed_pixels(in.height));
  return small_full(fourcc("tkhd"), 0, is_quicktime(in.file_type) ? 0x00000F : 0x000001, p);
}

Bytes aperture(const TrackBoxInput& in) {
  Bytes size;
  put32(size, fixed_pixels(in.width));
  put32(size, fixed_pixels(in.height));
  const Bytes clef = small_full(fourcc("clef"), 0, 0, size);
  const Bytes prof = small_full(fourcc("prof"), 0, 0, size);
  const Bytes enof = small_full(fourcc("enof"), 0, 0, size);
  return small_container(fourcc("tapt"), {&clef, &prof, &enof});
}

Result<Bytes, MediaError> edit_list(const std::vector<EditEntry>& edits) {
  Bytes p;
  put32(p, static_cast<std::uint32_t>(edits.size()));
  for (const EditEntry& edit : edits) {
    put32(p, static_cast<std::uint32_t>(edit.segment_duration));
    put32(p, static_cast<std::uint32_t>(edit.media_time));
    put32(p, kFixedOne);  // media rate 1
  }
  // Each edit adds 12 bytes and the caller sets how many there are, hence the checked builders.
  const Bytes elst = TRY(full(fourcc("elst"), 0, 0, p));
  return container(fourcc("edts"), std::span(&elst, 1));
}

Bytes media_header(const TrackBoxInput& in) {
  Bytes p;
  put32(p, in.creation_time);
  put32(p, in.creation_time);
  put32(p, in.media_time_scale);
  put32(p, in.media_duration);
  put16(p, kLanguageUndetermined);
  put16(p, 0);
  return small_full(fourcc("mdhd"), 0, 0, p);
}

Bytes media_kind_header(const TrackBoxInput& in) {
  Bytes p;
  if (in.sound) {
    put16(p, 0);  // balance
    put16(p, 0);
    return small_full(fourcc("smhd"), 0, 0, p);
  }
  const bool qt = is_quicktime(in.file_type);
  put16(p, qt ? 0x0040 : 0);  // graphics mode, then the three opcolour values
  for (int i = 0; i < 3; ++i) put16(p, qt ? 0x8000 : 0);
  return small_full(fourcc("vmhd"), 0, 1, p);
}

Bytes data_information(MovieFileType type) {
  // One reference, flag 1: the data is in this file.
  const Bytes entry = small_full(fourcc(is_quicktime(type) ? "alis" : "url "), 0, 1, {});
  Bytes p;
  put32(p, 1);
  put_bytes(p, entry);
  const Bytes dref = small_full(fourcc("dref"), 0, 0, p);
  return small_container(fourcc("dinf"), {&dref});
}

Result<Bytes, MediaError> sample_tables(const TrackBoxInput& in) {
  Bytes p;
  put32(p, 1);
  put_bytes(p, in.sample_entry);
  std::vector<Bytes> children;
  children.reserve(in.sample_tables.size() + 1);
  // stsd leads the children; the caller's tables follow as they are, so each must already be a
  // complete box.
  children.push_back(TRY(full(fourcc("stsd"), 0, 0, p)));
  children.insert(children.end(), in.sample_tables.begin(), in.sample_tables.end());
  return container(fourcc("stbl"), children);
}

Result<Bytes, MediaError> media(const TrackBoxInput& in) {
  std::vector<Bytes> information;
  information.push_back(media_kind_header(in));
  // QuickTime describes the data handler in a second hdlr inside minf; the MP4 forms have just the
  // one under mdia.
  if (is_quicktime(in.file_type))
    information.push_back(handler(in.file_type, "dhlr", "alis", "Core Media Data Handler"));
  information.push_back(data_information(in.file_type));
  information.push_back(TRY(sample_tables(in)));

  std::vector<Bytes> children;
  children.push_back(media_header(in));
  children.push_back(
      handler(in.file_type, "mhlr", in.sound ? "soun" : "vide", in.sound ? "Core Media Audio" : "Core Media Video"));
  children.push_back(TRY(container(fourcc("minf"), information)));
  return container(fourcc("mdia"), children);
}

}  // namespace

Result<std::uint32_t, MediaError> box_size(std::uint64_t payload_length) {
  // Comparing with the limit less 8 keeps the sum from wrapping: 0xFFFFFFF7 passes and gives
  // 0xFFFFFFFF, while 0xFFFFFFF8 would give 2^32, which is 0 in 32 bits.
  if (payload_length > std::numeric_limits<std::uint32_t>::max() - 8u)
    return unexpected(MediaError::failed(std::string(kBoxTooLarge)));
  return static_cast<std::uint32_t>(payload_length + 8);
}

Result<Bytes, MediaError> bx(std::uint32_t type, std::span<const std::uint8_t> payload) {
  Bytes out = header_and(type, TRY(box_size(payload.size())));
  put_bytes(out, payload);
  return out;
}

Result<Bytes, MediaError> full(std::uint32_t type, std::uint8_t version, std::uint16_t flags,
                               std::span<const std::uint8_t> payload) {
  // The extra 4 bytes are version and flags. The size itself is dropped: small_full works it out
  // again, and its narrowing cast is exact once this check has passed.
  TRY(box_size(std::uint64_t{payload.size()} + 4));
  return small_full(type, version, flags, payload);
}

Result<Bytes, MediaError> container(std::uint32_t type, std::span<const Bytes> children) {
  // Summed in 64 bits so that children of over 4 GiB together reach the check with their true
  // length.
  std::uint64_t length = 0;
  for (const Bytes& child : children) length += child.size();
  Bytes out = header_and(type, TRY(box_size(length)));
  for (const Bytes& child : children) put_bytes(out, child);
  return out;
}

Result<Bytes, MediaError> mdat_header(std::uint64_t payload_length, bool large) {
  Bytes out;
  if (!large) {
    out = header_and(fourcc("mdat"), TRY(box_size(payload_length)));
  } else {
    if (payload_length > std::numeric_limits<std::uint64_t>::max() - 16)
      return unexpected(MediaError::failed(std::string(kBoxTooLarge)));
    // A size field of 1 tells readers that the real size follows the type in 64 bits. That size
    // counts the 16-byte header: 100 payload bytes give 116, or 0x74.
    out = header_and(fourcc("mdat"), 1);
    put64(out, payload_length + 16);
  }
  return out;
}

std::int32_t fixed_16_16(double value) { return round_half_away<std::int32_t>(value * 65536.0); }

Bytes matrix(const quicktime::TrackTransform& t) {
  Bytes out;
  out.reserve(36);
  // The matrix goes out row by row: a, b, 0, then c, d, 0, then tx, ty, 1.0.
  for (const double v : {t.a, t.b}) put32(out, bits(fixed_16_16(v)));
  put32(out, 0);
  for (const double v : {t.c, t.d}) put32(out, bits(fixed_16_16(v)));
  put32(out, 0);
  for (const double v : {t.tx, t.ty}) put32(out, bits(fixed_16_16(v)));
  put32(out, kFixed230One);
  return out;
}

Bytes mvhd(std::uint32_t creation_time, std::uint32_t time_scale, std::uint32_t duration, std::uint32_t next_track_id) {
  Bytes p;
  p.reserve(96);
  put32(p, creation_time);
  put32(p, creation_time);
  put32(p, time_scale);
  put32(p, duration);
  put32(p, kFixedOne);
  put16(p, kFixed88One);
  put_zeros(p, 10);
  put_bytes(p, matrix(quicktime::TrackTransform{}));
  put_zeros(p, 24);
  put32(p, next_track_id);
  return small_full(fourcc("mvhd"), 0, 0, p);
}

Bytes tfhd(std::uint8_t track_id, std::uint64_t base_data_offset, std::uint32_t default_sample_size) {
  Bytes p;
  put32(p, track_id);
  put64(p, base_data_offset);
  put32(p, default_sample_size);
  // The two flag bits announce the base offset and the default sample size. Readers find the
  // optional fields by these bits, so flags and fields must change together.
  return small_full(fourcc("tfhd"), 0, 0x000011, p);
}

Bytes trex(std::uint8_t track_id, std::uint32_t default_sample_duration, std::uint32_t default_sample_size,
           std::uint32_t default_sample_flags) {
  Bytes p;
  put32(p, track_id);
  put32(p, 1);  // sample description index
  put32(p, default_sample_duration);
  put32(p, default_sample_size);
  put32(p, default_sample_flags);
  return small_full(fourcc("trex"), 0, 0, p);
}

Result<TrackBox, MediaError> track_box(const TrackBoxInput& in) {
  std::vector<Bytes> children;
  children.push_back(track_header(in));
  if (is_quicktime(in.file_type) && !in.sound) children.push_back(aperture(in));
  // Presence decides, not length: an empty list still writes an edts whose elst counts 0 entries.
  if (in.edits) children.push_back(TRY(edit_list(*in.edits)));
  children.push_back(TRY(media(in)));
  return TrackBox{TRY(container(fourcc("trak"), children)), in.track_duration};
}

}  // namespace corvelin::av::mux
