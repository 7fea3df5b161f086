/*
 * Turns the body of a `meta` atom into key/value items. The optional `keys` table is read first,
 * because it decides how the `ilst` entries are named: by an index into that table, or else by
 * their own four-byte type, while "----" entries carry their name inside. An entry gives one item
 * for each `data` atom that reads, so it may give several items with the same key, or none.
 * Damaged parts are skipped and the rest is kept.
 */
#include "media/io/quicktime/metadata.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "core/json/number_text.h"
#include "core/json/utf8.h"

namespace corvelin::av::quicktime {
namespace {

std::string text_of(Bytes bytes) { return utf8::lossy({reinterpret_cast<const char*>(bytes.data()), bytes.size()}); }

// Big-endian UTF-16 without a byte-order check. D83D DE00 joins to 0x10000 + (0x3D << 10) + 0x200
// = U+1F600. A surrogate without its partner becomes U+FFFD, and an odd last byte is dropped.
std::string utf16_text(Bytes bytes) {
  std::string out;
  const std::size_t units = bytes.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t unit = be16(bytes, 2 * i);
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
      const char32_t low = be16(bytes, 2 * i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        utf8::append(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    utf8::append(out, unit >= 0xD800 && unit < 0xE000 ? char32_t{0xFFFD} : unit);
  }
  return out;
}

std::optional<MetadataValue> value_of(std::uint32_t type, Bytes v) {
  const bool integer_length = v.size() == 1 || v.size() == 2 || v.size() == 4 || v.size() == 8;
  switch (type) {
    case 1: return MetadataValue{text_of(v)};
    case 2: return MetadataValue{utf16_text(v)};
    case 21:
    case 22: {
      if (!integer_length) return std::nullopt;
      std::uint64_t bits = 0;
      for (const std::uint8_t b : v) bits = bits << 8 | b;
      // Sign extension for type 21: FF FE reads as 0xFFFE and becomes -2, while type 22 keeps
      // 65534. Eight-byte values are left out because a shift by 64 is undefined.
      if (type == 21 && v.size() < 8 && (v[0] & 0x80)) bits |= ~std::uint64_t{0} << (8 * v.size());
      return MetadataValue{static_cast<std::int64_t>(bits)};
    }
    case 23:
      if (v.size() < 4) return std::nullopt;
      return MetadataValue{static_cast<double>(std::bit_cast<float>(be32(v, 0)))};
    case 24:
      if (v.size() < 8) return std::nullopt;
      return MetadataValue{std::bit_cast<double>(be64(v, 0))};
    default: return MetadataValue{MetadataData{{v.begin(), v.end()}, type}};
  }
}

}  // namespace

std::optional<std::string> MetadataValue::string_value() const {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return std::to_string(*integer);
  if (const auto* number = std::get_if<double>(&value)) return message_number_text(*number);
  return std::nullopt;
}

std::string latin1(Bytes bytes) {
  std::string out;
  for (const std::uint8_t b : bytes) utf8::append(out, b);
  return out;
}

std::vector<MetadataItem> parse_meta(Bytes meta_body, KeySpace key_space) {
  auto children = atoms(meta_body);
  // The children may start at once or after four bytes of version and flags. Finding a known child
  // in the first reading settles it; otherwise the body is read again from offset 4.
  const bool quicktime_form =
      first_atom(children, "hdlr") || first_atom(children, "keys") || first_atom(children, "ilst");
  if (!quicktime_form) children = meta_body.size() < 4 ? std::vector<Atom>{} : atoms(meta_body.subspan(4));

  std::optional<std::vector<std::string>> keys;
  // Entries start at offset 8, after the count. A box too short for the count leaves `keys` unset,
  // so entries are named by type; an empty but readable table is set, and then no index matches.
  if (const Atom* box = first_atom(children, "keys"); box && box->body.size() >= 8) {
    const Bytes b = box->body;
    auto& list = keys.emplace();
    const std::uint32_t count = be32(b, 4);
    std::size_t at = 8;
    for (std::uint32_t i = 0; i < count && at + 8 <= b.size(); ++i) {
      const std::uint32_t size = be32(b, at);
      // The size covers its own 8-byte header, so a smaller one would make `size - 8` wrap.
      // Stopping here keeps the earlier names, and entries with later indices are skipped below.
      if (size < 8 || size > b.size() - at) break;
      list.push_back(text_of(b.subspan(at + 8, size - 8)));
      at += size;
    }
  }

  std::vector<MetadataItem> items;
  const Atom* ilst = first_atom(children, "ilst");
  if (!ilst) return items;
  for (const Atom& entry : atoms(ilst->body)) {
    const auto parts = atoms(entry.body);
    std::string key;
    KeySpace space = KeySpace::ITunes;
    if (entry.is("----")) {
      const auto name =
          std::find_if(parts.begin(), parts.end(), [](const Atom& a) { return a.is("name") && a.body.size() > 3; });
      if (name == parts.end()) continue;
      key = text_of(name->body.subspan(4));
      if (keys) space = key_space;
    } else if (!keys) {
      std::uint8_t type[4];
      for (int i = 0; i < 4; ++i) type[i] = static_cast<std::uint8_t>(entry.kind >> (24 - 8 * i));
      key = latin1(type);
    } else {
      // The entry's type is a 1-based index here; 0 has to go first, since `entry.kind - 1` would
      // wrap.
      if (entry.kind == 0 || entry.kind > keys->size()) continue;
      key = (*keys)[entry.kind - 1];
      space = key_space;
    }
    for (const Atom& data : parts) {
      // Four bytes of type, four bytes that are passed over, then the value. Only the low 24 bits
      // select the type: 0x0100000d is read as 13.
      if (!data.is("data") || data.body.size() < 8) continue;
      if (auto value = value_of(be32(data.body, 0) & 0xffffff, data.body.subspan(8)))
        items.push_back({key, std::move(*value), space});
    }
  }
  return items;
}

}  // namespace corvelin::av::quicktime
