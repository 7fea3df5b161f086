// Answer heads of any bytes, cut into lines as they arrive, keep only fields of text and never crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json/utf8.h"
#include "media/io/net/http_head.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  corvelin::net::HeadReader head;
  head.feed_lines(bytes);
  for (const auto& [name, value] : head.fields()) {
    if (name.empty() || !corvelin::utf8::is_valid(name) || !corvelin::utf8::is_valid(value)) std::abort();
    if (corvelin::net::header_value(head.fields(), name) != value) std::abort();
  }
  return 0;
}
