#pragma once
// Numbers as text, locale-free: the shortest round-trip double text every writer uses, and the readers
// of decimal number texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvelin {

// The shortest text that reads back as the same double: "1" for 1.0, "1e+16", "1e-05", "0", "-0",
// "nan", "inf", "-inf".
std::string shortest_double_text(double x);
// Appends shortest_double_text(x) to out.
void append_shortest_double(std::string& out, double x);

// The debug text of a double: plain decimal with at least one fraction digit ("64.0", "0.5",
// "1000000000000000.0", "-0.0"), or, from 1e16 on and below 1e-4 in magnitude, the shortest digits
// in exponent form ("1e16", "2.5e-5"); "NaN", "inf", "-inf".
std::string debug_double_text(double x);
void append_debug_double(std::string& out, double x);
// The same for a 32-bit float, with the shortest digits that read back as that float (700.0f gives "700.0",
// 0.1f gives "0.1").
void append_debug_float(std::string& out, float x);

// The shortest text that reads back as the same double, never in exponent form and without a
// trailing ".0" ("120", "0.5", "-3", "100000000000000000000", "-0"); "NaN", "inf", "-inf".
std::string display_double_text(double x);

// The number text of user-facing messages and descriptions: shortest_double_text, with ".0" added to a finite
// whole number written without an exponent ("100.0", "-0.0", "2.5", "1e+16", "nan", "-inf").
std::string message_number_text(double x);

// A whole finite number below 10^15 in magnitude as an integer ("24", "0" for -0), any other number as
// shortest_double_text ("0.5", "1e+15", "nan"): the number text of design tokens and pixel sizes.
std::string plain_number_text(double x);

// A whole finite number below 10^15 in magnitude as an integer ("24", "0" for -0), any other number as
// message_number_text ("0.5", "1000000000000000.0", "1e+16"): the number text of graphics.
std::string graphic_number_text(double x);

// Numbers written the way C's "%g" writes them: six significant digits, trailing zeros dropped, exponent form
// below 1e-4 and from 1e6 on ("1.23457e+06", "1e-05", "0.0001", "100000", "-0", "nan", "-inf").
std::string format_g(double x);

// A whole finite number below 10^15 in magnitude as an integer ("2", "0" for -0), any other as format_g
// ("1.23456", "1e+15", "nan"): the plain number of the read-outs and of command texts.
std::string whole_or_g_text(double x);

// The number rounded to `decimals` places (0 to 9), halves away from zero, then written as whole_or_g_text:
// with 3 decimals 1.23456 gives "1.235", 89.9996 "90", 2.0004 "2"; with 1, -3.25 gives "-3.3". Numbers from
// 10^15 on are whole already and are not scaled (the scaling could overflow). The read-outs' short number
// (3 decimals) and one-decimal number; not short_number below, which writes two decimals.
std::string rounded_g_text(double x, int decimals);

// A number with at most two decimals: written with exactly two, then trailing zeros and a trailing
// point dropped ("0.4", "2", "1.25", "0" for 0.004); "nan", "inf", "-inf".
std::string short_number(double x);

// The number text of change descriptions: a whole number below 10^9 in magnitude as an integer ("3",
// "-2", "0" for -0); any other number rounded to four decimals (halves away from zero) and written
// like C's "%g", six significant digits without trailing zeros ("1.5", "0.0012", "123457",
// "1.23457e+06", "1e+09", "-0" for a small negative number); "nan", "inf", "-inf".
std::string change_number_text(double x);

// Seconds from a count of flicks (705,600,000 a second) with exactly three decimals and a trailing
// "s": signed always shows a sign ("+1.500s", "-0.250s", "+0.000s"), unsigned only a minus ("0.500s").
std::string signed_seconds_text(std::int64_t flicks);
std::string unsigned_seconds_text(std::int64_t flicks);

// A length given in flicks: below 60 seconds in magnitude (judged on the unrounded seconds) the seconds with
// exactly three decimals, rounded to the millisecond halves away from zero, and "s" ("4.250s", "60.000s" for
// 59.9996 s, "0.063s" for 0.0625 s, no sign when it rounds to zero); otherwise flicks_display_text ("01:15.000").
std::string flicks_duration_text(std::int64_t flicks);
// Appends flicks_duration_text(flicks) to out.
void append_flicks_duration_text(std::string& out, std::int64_t flicks);

// A decimal number text (optional sign, digits, optional fraction and exponent) read as the nearest
// double: an infinity on overflow, zero on underflow; none when the text is no such number.
std::optional<double> decimal_to_double(std::string_view text);

// A decimal number as people type it: an optional sign ('+' too), digits with an optional point, fraction
// and exponent (".5" and "5." included), or the words for infinity and not-a-number. No hexadecimal forms.
// Overflow gives an infinity, underflow zero; none when the whole text is no such number.
std::optional<double> typed_decimal_to_double(std::string_view text);

// The whole text as an optional sign ('-' always, '+' when allowed) followed only by decimal digits,
// when its value fits the type.
std::optional<std::int64_t> parse_decimal_i64(std::string_view text, bool allow_plus);
std::optional<std::uint64_t> parse_decimal_u64(std::string_view text, bool allow_plus);

// The canonical text of a number read as text: an integer that fits 64 bits in decimal, else the
// shortest double text of a finite value, else the text as it stands.
void append_canonical_number_text(std::string& out, std::string_view text);

// The display text of a time given in flicks (705,600,000 a second), rounded to the millisecond:
// "01:05.500", "-00:02.000" below an hour, "1:02:05.250" from an hour on. A time that rounds to
// zero milliseconds shows no sign.
std::string flicks_display_text(std::int64_t flicks);
// Appends flicks_display_text(flicks) to out.
void append_flicks_display_text(std::string& out, std::int64_t flicks);

// A number written with exactly `decimals` fraction digits (0 to 17), then trailing zeros and a
// trailing point dropped: with six decimals 1.5 gives "1.5", 2 gives "2", a third "0.333333";
// "nan", "inf", "-inf". short_number is the two-decimal form.
std::string trimmed_fixed_text(double x, int decimals);

}  // namespace corvelin
