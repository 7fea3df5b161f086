#pragma once
// Time as agents write it: "83.5", "83.5s", "1:23.5", "1:02:03", with an optional leading "-", and the short
// texts of times for people.

#include <optional>
#include <string>
#include <string_view>

#include "core/time/time.h"

namespace corvelin::time_text {

// The time a text names, on the 1/48,000 s grid; none when the text isn't a time. One to three pieces split at
// ":" (seconds; minutes and seconds; hours, minutes and seconds), each of ASCII digits and "." with a fraction
// only in the last, every piece after the first below 60. Horizontal white space around it is ignored; a time
// beyond the range of Time is none.
std::optional<Time> parse(std::string_view text);

// "12.500s" below a minute (chosen on the unrounded seconds), else the time's display text ("01:23.500").
std::string duration(Time t);

// The text without horizontal white space at either end; line breaks are kept and stop the trimming.
std::string_view trim_whitespaces(std::string_view text);

}  // namespace corvelin::time_text
