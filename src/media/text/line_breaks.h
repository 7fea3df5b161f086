#pragma once
// Unicode line-break analysis (line breaking with word boundaries) on the calling thread's own ICU iterators.

#include <cstdint>
#include <string>
#include <vector>

namespace corvelin::text {

// The class of the boundary before every UTF-16 unit of the text, plus one final entry: 0 none, 1 word boundary,
// 2 line-break opportunity, 3 mandatory break. Unit 0 holds 0 (the second unit of a surrogate pair as well), the
// final entry 3.
std::vector<std::uint8_t> line_break_classes(const std::u16string& units);

}  // namespace corvelin::text
