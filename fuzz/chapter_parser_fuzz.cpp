// Scripts are typed or pasted by the user: the chapter and cue readers take any text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/script/chapter_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace chapters = corvelin::format;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)chapters::writer_chapters(text);
  (void)chapters::draft_chapters(text);
  (void)chapters::cue_markers(text);
  return 0;
}
