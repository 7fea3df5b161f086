#pragma once
// Readers of window properties that other clients set: names, classes, process ids, window lists and states.
// Any client may write anything of any length into them, so each reader takes the raw bytes with their format
// (8, 16 or 32 bits an item) and makes the best of them: a value of the wrong format reads as nothing, text
// that is not UTF-8 is repaired, and nothing is read past the bytes given.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvelin::record::screen {

// A property's value as the server sent it: items of `format` bits (32-bit items in host order).
struct PropertyBytes {
  std::uint8_t format = 0;
  std::span<const std::uint8_t> bytes;
};

// How a text property is encoded: UTF8_STRING, or STRING (ISO Latin-1; other encodings read as Latin-1 too).
enum class TextEncoding : std::uint8_t { utf8, latin1 };

// The text up to its first NUL (lists of texts keep their first), in UTF-8; none unless the format is 8.
std::optional<std::string> text_property(const PropertyBytes& value, TextEncoding encoding);

// WM_CLASS: the instance name and the class name, each NUL-ended; a missing class takes the instance.
struct WindowClass {
  std::string instance;
  std::string class_name;
  friend bool operator==(const WindowClass&, const WindowClass&) = default;
};
std::optional<WindowClass> class_property(const PropertyBytes& value);

// The first 32-bit item (a CARDINAL such as _NET_WM_PID, or WM_STATE's state); none when there is none.
std::optional<std::uint32_t> first_cardinal(const PropertyBytes& value);

// Every whole 32-bit item (a WINDOW list such as _NET_CLIENT_LIST_STACKING); empty unless the format is 32.
std::vector<std::uint32_t> cardinal_list(const PropertyBytes& value);

}  // namespace corvelin::record::screen
