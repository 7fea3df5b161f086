#pragma once
// Movie-level metadata: the keyed QuickTime metadata of `meta`, the iTunes-style item list in `udta`, and the
// classic © text atoms of `udta`.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "media/io/quicktime/atoms.h"

namespace corvelin::av::quicktime {

enum class KeySpace : std::uint8_t { QuickTimeMetadata = 0, UserData = 1, ITunes = 2 };

// Bytes of a `data` atom whose type has no reading of its own.
struct MetadataData {
  std::vector<std::uint8_t> bytes;
  std::uint32_t type_code = 0;

  friend bool operator==(const MetadataData&, const MetadataData&) = default;
};

struct MetadataValue {
  std::variant<std::string, std::int64_t, double, MetadataData> value;

  // Text as itself, an integer in decimal, a float as its number text; none for data.
  std::optional<std::string> string_value() const;

  friend bool operator==(const MetadataValue&, const MetadataValue&) = default;
};

struct MetadataItem {
  std::string key;
  MetadataValue value;
  KeySpace key_space = KeySpace::QuickTimeMetadata;

  friend bool operator==(const MetadataItem&, const MetadataItem&) = default;
};

// The text with one character per byte (ISO 8859-1).
std::string latin1(Bytes bytes);

// The items of a `meta` body, in file order; keyed items get `key_space`.
std::vector<MetadataItem> parse_meta(Bytes meta_body, KeySpace key_space);

}  // namespace corvelin::av::quicktime
