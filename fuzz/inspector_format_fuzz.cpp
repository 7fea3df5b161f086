// What people type into an inspector value: any bytes parse to a finite number or to nothing, and what a
// number parses to shows and reads back again. The first byte picks the format and its digits.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/inspector/format.h"

namespace {

using corvelin::app::inspector::Format;

Format format_of(std::uint8_t byte) {
  const std::uint16_t decimals = byte >> 3;  // 0 to 31
  switch (byte & 7) {
    case 0: return {Format::Percent{decimals}};
    case 1: return {Format::Times{decimals}};
    case 2: return {Format::Seconds{decimals}};
    case 3: return {Format::Decibels{}};
    case 4: return {Format::Lufs{}};
    case 5: return {Format::Points{}};
    case 6: return {Format::Number{decimals}};
    default: return {Format::Signed{decimals}};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Format format = format_of(data[0]);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto value = format.parse(text);
  if (!value) return 0;
  if (!std::isfinite(*value)) std::abort();
  if (format.show(*value).empty()) std::abort();
  // The editable text is a plain number: it reads back, except a percent too large to multiply by 100.
  const bool percent = std::holds_alternative<Format::Percent>(format.value);
  if (!format.parse(format.editable(*value)) && !(percent && !std::isfinite(*value * 100))) std::abort();
  return 0;
}
