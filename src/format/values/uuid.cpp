/*
 * Makes identifiers from random numbers, bytes, text or JSON, and writes them back as JSON
 * strings. Random ones go through from_bytes and JSON ones through parse, so the spelling is
 * settled in those two functions. Both finish in the private constructor, which checks nothing
 * itself.
 */
#include "format/values/uuid.h"

#include <fmt/format.h>

#include "core/ids/random.h"

namespace corvelin::format {

namespace {

bool is_hyphen_position(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

Uuid Uuid::new_v4() {
  std::uint64_t a = random_u64();
  std::uint64_t b = random_u64();
  // Bits 12-15 of a become the high half of byte 6, the digit at offset 14 of the text.
  a = (a & ~std::uint64_t{0xF000}) | 0x4000;                       // version 4 in bits 12-15
  // These bits lead byte 8, so the digit at offset 19 is 8, 9, A or B.
  b = (b & ~(std::uint64_t{3} << 62)) | (std::uint64_t{2} << 62);  // variant 10 in the top bits
  std::array<std::uint8_t, 16> bytes{};
  // The highest byte goes first, whatever the machine's byte order: i = 0 shifts by 56, i = 7 by
  // 0.
  for (int i = 0; i < 8; ++i) {
    bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(a >> (56 - 8 * i));
    bytes[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(b >> (56 - 8 * i));
  }
  return from_bytes(bytes);
}

Uuid Uuid::from_bytes(const std::array<std::uint8_t, 16>& bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Four bytes make eight digits, so the first hyphen lands at offset 8, where parse expects it.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0xF];
  }
  return Uuid(std::move(text));
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  std::string upper(text);
  for (std::size_t i = 0; i < upper.size(); ++i) {
    char& c = upper[i];
    if (is_hyphen_position(i)) {
      if (c != '-') return std::nullopt;
    } else if (!is_hex(c)) {
      return std::nullopt;
    } else if (c >= 'a') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return Uuid(std::move(upper));
}

Result<Uuid, DecodeError> Uuid::from_json(const Json& j) {
  const auto* text = j.as_string();
  if (!text) return unexpected(DecodeError::create("expected a string"));
  if (auto id = parse(*text)) return *std::move(id);
  return unexpected(DecodeError::create("Attempted to decode UUID from invalid UUID string."));
}

std::string debug_text(const Uuid& id) { return fmt::format("Uuid(\"{}\")", id.text()); }

}  // namespace corvelin::format

namespace corvelin {

Result<format::Uuid, DecodeError> JsonCodec<format::Uuid>::read(const Json& j) { return format::Uuid::from_json(j); }

Json JsonCodec<format::Uuid>::write(const format::Uuid& id) { return Json(id.text()); }

}  // namespace corvelin
