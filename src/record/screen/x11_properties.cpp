/*
 * Turns the raw bytes of a window property into text, a pair of class names or 32-bit numbers. The
 * readers check the item format before touching the bytes and work on a view of the caller's
 * memory, which has to stay alive for the call. What they return is a copy, so it may outlive the
 * bytes.
 */
#include "record/screen/x11_properties.h"

#include <cstring>
#include <string_view>

#include "core/json/utf8.h"

namespace corvelin::record::screen {
namespace {

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string decoded(std::string_view text, TextEncoding encoding) {
  if (encoding == TextEncoding::utf8) return utf8::lossy(text);
  std::string out;
  out.reserve(text.size());
  // A Latin-1 byte is its own code point: 0xE9 becomes U+00E9. Without the cast a signed char
  // would turn it negative.
  for (const char c : text) utf8::append(out, static_cast<unsigned char>(c));
  return out;
}

}  // namespace

std::optional<std::string> text_property(const PropertyBytes& value, TextEncoding encoding) {
  if (value.format != 8) return std::nullopt;
  std::string_view text = as_text(value.bytes);
  // With no NUL, find gives npos and substr keeps the whole text.
  text = text.substr(0, text.find('\0'));
  return decoded(text, encoding);
}

std::optional<WindowClass> class_property(const PropertyBytes& value) {
  if (value.format != 8 || value.bytes.empty()) return std::nullopt;
  const std::string_view text = as_text(value.bytes);
  const std::size_t end = text.find('\0');
  // Class names are meant to be Latin-1; programs write UTF-8 too, and valid UTF-8 is kept as it is.
  const auto read = [](std::string_view part) {
    return utf8::is_valid(part) ? std::string(part) : decoded(part, TextEncoding::latin1);
  };
  WindowClass names;
  names.instance = read(text.substr(0, end));
  // "term\0Term\0" gives instance "term" and class "Term".
  if (end != std::string_view::npos) {
    const std::string_view rest = text.substr(end + 1);
    names.class_name = read(rest.substr(0, rest.find('\0')));
  }
  if (names.class_name.empty()) names.class_name = names.instance;
  return names;
}

std::optional<std::uint32_t> first_cardinal(const PropertyBytes& value) {
  if (value.format != 32 || value.bytes.size() < 4) return std::nullopt;
  std::uint32_t item = 0;
  std::memcpy(&item, value.bytes.data(), 4);
  return item;
}

std::vector<std::uint32_t> cardinal_list(const PropertyBytes& value) {
  std::vector<std::uint32_t> items;
  if (value.format != 32) return items;
  // The division drops a cut-off last item: 10 bytes give 2 items.
  items.resize(value.bytes.size() / 4);
  if (!items.empty()) std::memcpy(items.data(), value.bytes.data(), items.size() * 4);
  return items;
}

}  // namespace corvelin::record::screen
