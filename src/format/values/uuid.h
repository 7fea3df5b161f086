#pragma once
// Uuid: the identifier of packages, sessions, scripts and many records, in the hyphenated text form
// that the earlier product's files use: 36 characters, groups of 8-4-4-4-12 hexadecimal digits,
// letters in upper case. Every way of making one yields that canonical text, so equality and order are
// those of the text (and, in this form, of the 128-bit number).

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json_codec.h"

namespace corvelin::format {

class Uuid {
 public:
  // A random version-4 UUID.
  static Uuid new_v4();
  // The UUID that spells these 16 bytes.
  static Uuid from_bytes(const std::array<std::uint8_t, 16>& bytes);
  // Accepts exactly 36 bytes with "-" at 8, 13, 18 and 23 and hexadecimal digits of either case
  // elsewhere (any version and variant); none otherwise.
  static std::optional<Uuid> parse(std::string_view text);
  // "expected a string", or "Attempted to decode UUID from invalid UUID string." under an empty path.
  static Result<Uuid, DecodeError> from_json(const Json& j);

  const std::string& text() const { return text_; }

  friend bool operator==(const Uuid&, const Uuid&) = default;
  friend std::strong_ordering operator<=>(const Uuid& a, const Uuid& b) { return a.text_ <=> b.text_; }

 private:
  explicit Uuid(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// Where a reader or maker takes its fresh ids from: the application passes Uuid::new_v4, tests a
// fixed sequence.
using UuidMaker = std::function<Uuid()>;

// Uuid("0A1B...") for diagnostics.
std::string debug_text(const Uuid& id);

}  // namespace corvelin::format

namespace corvelin {

template <>
struct JsonCodec<format::Uuid> {
  static Result<format::Uuid, DecodeError> read(const Json& j);
  static Json write(const format::Uuid& id);
};

}  // namespace corvelin
