/*
 * Brings a device's raw buffers to interleaved stereo floats, keeping no state between calls.
 * `sample_format_of` picks a format or refuses the encoding, `to_f32_into` decodes bytes with it,
 * and `to_stereo` joins planes through `interleave` before handing them to `downmix`. Decoding and
 * mixing are separate steps, so a caller with stored bytes decodes each plane first.
 */
#include "record/sound/sample_format.h"

#include <algorithm>
#include <bit>

#include "media/sound/decode/planar_feed.h"
#include "record/sound/sound_convert.h"

namespace corvelin::record::sound {
namespace {

std::uint32_t little_u32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace

// Signedness is looked at for integers only, so a 32-bit float encoding passes with `is_signed`
// false.
std::optional<SampleFormat> sample_format_of(const SoundEncoding& encoding) {
  if (encoding.big_endian) return std::nullopt;
  if (encoding.is_float) return encoding.bits == 32 ? std::optional(SampleFormat::f32) : std::nullopt;
  if (!encoding.is_signed) return std::nullopt;
  if (encoding.bits == 16) return SampleFormat::i16;
  if (encoding.bits == 32) return SampleFormat::i32;
  return std::nullopt;
}

void to_f32_into(SampleFormat format, std::span<const std::uint8_t> bytes, std::vector<float>& out) {
  out.clear();
  switch (format) {
    case SampleFormat::f32:
      out.reserve(bytes.size() / 4);
      for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) out.push_back(std::bit_cast<float>(little_u32(&bytes[i])));
      break;
    case SampleFormat::i16:
      out.reserve(bytes.size() / 2);
      for (std::size_t i = 0; i + 2 <= bytes.size(); i += 2) {
        // The bytes are joined unsigned and the cast brings in the sign: 00 80 is 0x8000, read as
        // -32768, giving -1.0.
        const auto value = static_cast<std::int16_t>(std::uint16_t{bytes[i]} | std::uint16_t{bytes[i + 1]} << 8);
        out.push_back(static_cast<float>(value) / 32768.0f);
      }
      break;
    case SampleFormat::i32:
      out.reserve(bytes.size() / 4);
      for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        const auto value = static_cast<std::int32_t>(little_u32(&bytes[i]));
        // A double holds every 32-bit integer exactly, so only the narrowing to float rounds:
        // 0x7FFFFFFF comes out as 1.0.
        out.push_back(static_cast<float>(static_cast<double>(value) / 2147483648.0));
      }
      break;
  }
}

std::vector<float> to_f32(SampleFormat format, std::span<const std::uint8_t> bytes) {
  std::vector<float> out;
  to_f32_into(format, bytes, out);
  return out;
}

std::vector<float> interleave(std::span<const std::vector<float>> planes, SoundShape shape) {
  if (planes.empty()) return {};
  if (!shape.planar) return planes.front();
  // Surplus planes are dropped before the shortest is sought, so an unused short one can't cut the
  // frames.
  const std::size_t taken = std::min<std::size_t>(std::max<std::size_t>(shape.channels, 1), planes.size());
  std::vector<std::span<const float>> views;
  views.reserve(taken);
  std::size_t frames = planes.front().size();
  for (std::size_t i = 0; i < taken; ++i) {
    views.emplace_back(planes[i]);
    frames = std::min(frames, planes[i].size());
  }
  return av::audio::interleave(views, 0, frames);
}

std::vector<float> to_stereo(std::span<const std::vector<float>> planes, SoundShape shape) {
  const unsigned declared = std::max<unsigned>(shape.channels, 1);
  // This must match the planes `interleave` took, or frames would be split at the wrong width: six
  // channels declared with one plane of two samples is mono and gives two stereo frames, not none.
  const unsigned channels =
      shape.planar ? std::max<unsigned>(std::min<std::size_t>(declared, planes.size()), 1) : declared;
  return downmix(interleave(planes, shape), channels);
}

}  // namespace corvelin::record::sound
