// Any text gives a URL or nothing, never a crash; a URL made once is made again unchanged, and encoding a part
// that is already encoded changes nothing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "media/io/net/url_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto url = corvelin::net::url_from_string(text)) {
    if (corvelin::net::url_from_string(*url) != url) std::abort();
  }
  std::string once;
  corvelin::net::encode_url_part(text, once);
  std::string twice;
  corvelin::net::encode_url_part(once, twice);
  if (twice != once) std::abort();
  return 0;
}
