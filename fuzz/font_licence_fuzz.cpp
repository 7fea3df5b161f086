// Fonts inside kit files: arbitrary bytes through the licence reader and its line.
#include <cstddef>
#include <cstdint>
#include <span>

#include "media/text/font_licence.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  corvelin::text::FontLicence font;
  font.name = "fonts/fuzz.ttf";
  if (auto problem = font.fill(std::span(data, size))) font.problem = problem;
  (void)font.line();
  (void)corvelin::text::name_strings(std::span(data, size));
  return 0;
}
