#pragma once
// The character measure that sizes every transcript word: each character's advance at 12 px in a family at
// weight 400, measured once and remembered by the measure.

#include <functional>
#include <string>

namespace corvelin::app::transcript_view {

using Advance = std::function<float(char32_t)>;

// Characters the family lacks are measured in the face the text system falls back to.
Advance advance_table(std::string family);

}  // namespace corvelin::app::transcript_view
