#pragma once
// Time as agents write it: "83.5", "83.5s", "1:23.5", "1:02:03", with an optional leading "-", and the short
// texts of times for people.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/decode_error.h"
#include "core/json/obj.h"
#include "core/result.h"
#include "core/time/frame_rate.h"
#include "core/time/time.h"

namespace corvelin::time_text {

// The time a text names, on the 1/48,000 s grid; none when the text isn't a time. One to three pieces split at
// ":" (seconds; minutes and seconds; hours, minutes and seconds), each of ASCII digits and "." with a fraction
// only in the last, every piece after the first below 60. Horizontal white space around it is ignored; a time
// beyond the range of Time is none.
std::optional<Time> parse(std::string_view text);

// "12.500s" below a minute (chosen on the unrounded seconds), else the time's display text ("01:23.500").
std::string duration(Time t);

// The time's display text with every ":" as "." ("01.23.500"), for file names.
std::string file_safe(Time t);

// The start of the frame that holds the time, and the first frame start at or after it; negative times
// go towards minus and plus infinity alike. The rate's frame must last at least one flick.
Time floor_to_frame(Time t, const FrameRate& rate);
Time ceil_to_frame(Time t, const FrameRate& rate);

// Seconds on the 1/48,000 s grid as a time; none beyond the range of Time.
std::optional<Time> from_seconds(double seconds);

// A DecodeError at the path [key].
DecodeError corrupted(std::string_view key, std::string message);

// A time under `key`: a number of seconds or a text `parse` reads; absent and null give none. Another kind
// fails "expected a string", a text that isn't a time (or a number beyond the range of Time) fails with
// the sentence telling the forms.
Result<std::optional<Time>, DecodeError> decode_time(const Obj& object, std::string_view key);
// An array of such times; an element error has the path [key, "[i]"].
Result<std::optional<std::vector<Time>>, DecodeError> decode_times(const Obj& object, std::string_view key);
// decode_time in seconds (so on the 1/48,000 s grid).
Result<std::optional<double>, DecodeError> decode_seconds(const Obj& object, std::string_view key);
// A required revision or name: an integer as its decimal text, else a text.
Result<std::string, DecodeError> decode_reference(const Obj& object, std::string_view key);

// The text without horizontal white space at either end; line breaks are kept and stop the trimming.
std::string_view trim_whitespaces(std::string_view text);

}  // namespace corvelin::time_text
