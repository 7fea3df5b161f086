// Any bytes as another client's window property, in any format, read as a title in either encoding, a class, a
// process id and a window list: never a read beyond the bytes, and every text that comes out is UTF-8. The first
// byte chooses the format; the rest is the value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/json/utf8.h"
#include "record/screen/x11_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin::record::screen;
  if (size < 1) return 0;
  static constexpr std::uint8_t kFormats[] = {8, 16, 32, 0, 7};
  const PropertyBytes value{kFormats[data[0] % std::size(kFormats)], std::span(data + 1, size - 1)};
  for (const TextEncoding encoding : {TextEncoding::utf8, TextEncoding::latin1})
    if (const auto text = text_property(value, encoding); text && !corvelin::utf8::is_valid(*text)) std::abort();
  if (const auto names = class_property(value))
    if (!corvelin::utf8::is_valid(names->instance) || !corvelin::utf8::is_valid(names->class_name)) std::abort();
  (void)first_cardinal(value);
  if (cardinal_list(value).size() > value.bytes.size() / 4) std::abort();
  return 0;
}
