#pragma once
// The export's number texts: loudness, frame rates, file sizes and times as the export sheet, the queue and
// the settings show them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvelin::app::exporting {

// A loudness in LUFS: a whole number without decimals, any other with one; every minus is U+2212
// ("−14", "−16.5").
std::string lufs(double value);

// A frame rate: without decimals within 0.005 of a whole number, else with two ("30", "29.97").
std::string fps_text(double fps);

// The text with every "-" turned into the minus sign U+2212, as the export writes its negative numbers.
std::string with_minus_signs(std::string_view text);
// The number a person typed: White_Space trimmed from both ends, every minus sign U+2212 read as "-", and
// the whole of what is left a decimal number ("−16", " -16.5 "); none otherwise.
std::optional<double> read_number(std::string_view text);

// A size in decimal units: "under 1 MB" below one megabyte, whole megabytes below 1,000 MB ("5 MB"), else
// gigabytes with one decimal ("1.5 GB").
std::string byte_text(std::int64_t bytes);

// A time in whole seconds (rounded halves away from zero, negative as 0): "m:ss" under an hour, "h:mm:ss" from
// an hour on ("1:05", "1:02:05").
std::string clock_text(double seconds);

// A chapter's time as YouTube reads it: "mm:ss" under an hour, "h:mm:ss" from an hour on; negative as 0
// ("00:00", "01:30", "1:02:05").
std::string chapter_time(std::int64_t seconds);

}  // namespace corvelin::app::exporting
