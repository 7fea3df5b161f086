// Any bytes become valid UTF-8: the result passes the check, an input that passed it comes back
// unchanged, the offsets of the input land in order inside the result, and UTF-16 offsets of the result
// map to UTF-8 offsets and back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ui/text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::size_t> offsets;
  const std::string valid = corvelin::ui::valid_utf8(input, &offsets);
  if (!corvelin::ui::is_valid_utf8(valid)) std::abort();
  if (corvelin::ui::is_valid_utf8(input) && valid != input) std::abort();
  if (offsets.size() != size + 1 || offsets.back() != valid.size()) std::abort();
  for (std::size_t i = 1; i < offsets.size(); ++i) {
    if (offsets[i] < offsets[i - 1]) std::abort();
  }
  corvelin::ui::Utf16Cursor cursor(valid);
  for (std::size_t utf16 = 0;; ++utf16) {
    const std::size_t utf8 = cursor.utf8_at(utf16);
    if (cursor.utf16_at(utf8) < utf16 && utf8 < valid.size()) std::abort();
    if (utf8 >= valid.size()) break;
  }
  return 0;
}
