/*
 * Turns doubles, 64-bit integers and times in flicks into text in several styles, and reads
 * decimal text back into numbers. The double writers either take the shortest digits that read
 * back as the same value and place the point themselves, or ask for a fixed precision and trim the
 * result. Many functions append to the caller's string, with a twin that returns a new one.
 * Nothing is kept between calls. The number readers return none for text they refuse, but overflow
 * of a double is an infinity, not a refusal.
 */
#include "core/json/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "core/numeric/decimal_rounding.h"
#include "core/numeric/saturating.h"

namespace corvelin {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Checks the JSON number grammar (with an optional leading '+'), returning the decimal exponent of the
// first significant digit (10^order <= |x| < 10^(order+1)) clamped well outside the double range, or
// none when the text is no number. All-zero significands give order 0.
std::optional<long long> number_order(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  const std::size_t int_start = i;
  while (i < t.size() && is_digit(t[i])) ++i;
  const std::size_t int_end = i;
  // A digit must come before the point, so ".5" is refused. Leading zeros are accepted.
  if (int_end == int_start) return std::nullopt;
  std::size_t frac_start = i, frac_end = i;
  if (i < t.size() && t[i] == '.') {
    frac_start = ++i;
    while (i < t.size() && is_digit(t[i])) ++i;
    frac_end = i;
    // A point needs a digit after it: "1." is refused.
    if (frac_end == frac_start) return std::nullopt;
  }
  long long exponent = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    const std::size_t exp_start = i;
    while (i < t.size() && is_digit(t[i])) {
      // Growth stops once the exponent reaches 10^9, so it stays below 10^10 and cannot overflow
      // however many digits follow. The digits beyond that are still checked and skipped.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (t[i] - '0');
      ++i;
    }
    if (i == exp_start) return std::nullopt;
    if (negative) exponent = -exponent;
  }
  // Whatever is left over, a trailing space included, makes the text no number.
  if (i != t.size()) return std::nullopt;
  // Position of the first non-zero digit relative to the decimal point.
  for (std::size_t k = int_start; k < int_end; ++k)
    if (t[k] != '0') return static_cast<long long>(int_end - k - 1) + exponent;
  // In "0.0012e5" the first non-zero digit is at offset 2 of the fraction, giving -3 + 5 = 2, and
  // the value is indeed 120.
  for (std::size_t k = frac_start; k < frac_end; ++k)
    if (t[k] != '0') return -static_cast<long long>(k - frac_start + 1) + exponent;
  return 0;
}

// The shortest round-trip significant digits of a finite, non-zero magnitude and the decimal
// exponent of the first: 1234.5 gives "12345" and 3.
struct ShortestDigits {
  // Not null-terminated: count gives the length. A double's shortest form has at most 17 digits.
  char digits[32];
  std::size_t count = 0;
  int exponent = 0;
};

// Float stays the caller's type because the shortest digits depend on it. The magnitude must be
// finite, since the text of an infinity or NaN holds no exponent to split at.
template <typename Float>
ShortestDigits shortest_digits(Float magnitude) {
  ShortestDigits out;
  char buf[64];
  // Without a precision argument to_chars writes the shortest text that reads back exactly, here
  // as d.ddde+XX.
  auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
  const char* end = res.ptr;
  const char* e = static_cast<const char*>(std::memchr(buf, 'e', static_cast<std::size_t>(end - buf)));
  for (const char* p = buf; p < e; ++p)
    if (*p != '.') out.digits[out.count++] = *p;
  while (out.count > 1 && out.digits[out.count - 1] == '0') --out.count;
  // from_chars takes a '-' but no '+', so a plus sign is stepped over: "1.2345e+03" gives exponent
  // 3.
  std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), end, out.exponent);
  return out;
}

// Digits placed around the decimal point without an exponent; `min_fraction` is 0 or 1.
void append_positional(std::string& out, const ShortestDigits& d, std::size_t min_fraction) {
  if (d.exponent < 0) {
    out += "0.";
    // Digits "12" with exponent -3 need two zeros after the point: 0.0012.
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out.append(d.digits, d.count);
    return;
  }
  // Exponent 3 means four digits before the point, so "12345" becomes 1234.5. When there are fewer
  // digits than that, zeros fill up: "12" with exponent 4 becomes 12000.
  const std::size_t whole = static_cast<std::size_t>(d.exponent) + 1;
  if (d.count > whole) {
    out.append(d.digits, whole);
    out += '.';
    out.append(d.digits + whole, d.count - whole);
  } else {
    out.append(d.digits, d.count);
    out.append(whole - d.count, '0');
    if (min_fraction > 0) out += ".0";
  }
}

// A whole finite number below 10^15 in magnitude as integer text ("0" for -0).
std::optional<std::string> whole_number_text(double x) {
  // The range check comes before the cast below, because converting an infinity, a NaN or a double
  // too large for the integer type is undefined.
  if (!std::isfinite(x) || x != std::trunc(x) || std::fabs(x) >= 1e15) return std::nullopt;
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(x));
  return std::string(buf, res.ptr);
}

// Whether a decimal text that std::from_chars found out of range is too large (rather than too small):
// the position of its first non-zero digit, plus its exponent, is above zero.
bool overflows(std::string_view text) {
  const std::size_t e = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = text.substr(e + 1);
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
      negative = digits[0] == '-';
      digits.remove_prefix(1);
    }
    for (char c : digits)
      if (is_digit(c) && exponent < 1'000'000'000) exponent = exponent * 10 + (c - '0');
    if (negative) exponent = -exponent;
  }
  // Without a point, find returns npos and the point is taken to stand at the end of the mantissa.
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  for (std::size_t i = 0; i < mantissa.size(); ++i) {
    if (!is_digit(mantissa[i]) || mantissa[i] == '0') continue;
    const long long order = i < point ? static_cast<long long>(point - i - 1) : -static_cast<long long>(i - point);
    // Zero is enough as the dividing line because the caller already knows the value is out of
    // range, so its order is some three hundred above or below it.
    return order + exponent > 0;
  }
  return false;
}

// NaN and the infinities as both debug and display texts write them; false for other values.
bool append_non_finite(std::string& out, double x) {
  if (std::isnan(x)) {
    out += "NaN";
    return true;
  }
  if (std::isinf(x)) {
    out += x < 0 ? "-inf" : "inf";
    return true;
  }
  return false;
}

// Shortest digits of the value's own type: a float is written as the shortest text that reads back as that float.
template <typename Float>
void append_debug_number(std::string& out, Float x) {
  // Has to come first: shortest_digits needs a finite value.
  if (append_non_finite(out, x)) return;
  // signbit rather than x < 0, so that negative zero is written "-0.0".
  if (std::signbit(x)) out += '-';
  if (x == 0) {
    out += "0.0";
    return;
  }
  const Float magnitude = std::fabs(x);
  const ShortestDigits d = shortest_digits(magnitude);
  // Very large and very small values get an exponent with no plus sign or padding, such as 1e16 or
  // 1.5e-7. Values between stay positional, and whole ones gain ".0" to read as 3.0.
  if (magnitude >= 1e16 || magnitude < 1e-4) {
    out += d.digits[0];
    if (d.count > 1) {
      out += '.';
      out.append(d.digits + 1, d.count - 1);
    }
    out += 'e';
    out += std::to_string(d.exponent);
    return;
  }
  append_positional(out, d, 1);
}

}  // namespace

void append_debug_double(std::string& out, double x) { append_debug_number(out, x); }

// Keeps the float instantiation: 0.1f is written 0.1, where its value as a double would need
// 0.10000000149011612.
void append_debug_float(std::string& out, float x) { append_debug_number(out, x); }

std::string debug_double_text(double x) {
  std::string s;
  append_debug_double(s, x);
  return s;
}

// Never uses an exponent: 1e20 is written as a 1 and twenty zeros, and 1e-7 as 0.0000001. Whole
// values have no ".0", and negative zero is "-0".
std::string display_double_text(double x) {
  std::string out;
  if (append_non_finite(out, x)) return out;
  if (std::signbit(x)) out += '-';
  if (x == 0) {
    out += '0';
    return out;
  }
  append_positional(out, shortest_digits(std::fabs(x)), 0);
  return out;
}

// The grammar check in number_order comes first and keeps out texts that from_chars would take,
// such as "inf" and ".5". A result too large comes back as an infinity, so a caller that needs a
// finite number must check for it.
std::optional<double> decimal_to_double(std::string_view text) {
  auto order = number_order(text);
  if (!order) return std::nullopt;
  const bool negative = !text.empty() && text[0] == '-';
  std::string_view body = text;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) body.remove_prefix(1);
  double value = 0;
  auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // from_chars leaves value untouched when out of range, so the order decides: "1e400" has 400
    // and gives infinity, "1e-400" has -400 and gives zero.
    value = *order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc() || ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  // The sign was cut off before parsing and is put back here, so "-1e-400" gives -0.0.
  return negative ? -value : value;
}

// Looser than decimal_to_double: whatever from_chars reads in full is accepted, so ".5", "5." and
// "inf" pass.
std::optional<double> typed_decimal_to_double(std::string_view text) {
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    // from_chars would take the '-' of "+-5" as the number's own sign, so a second sign is refused
    // here.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  double value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Checked before the range error, because from_chars still reports where the number ended when
  // the value does not fit: "1e400x" is refused, not infinite.
  if (ptr != end) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    const bool negative = text[0] == '-';
    const double magnitude = overflows(text) ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
  }
  if (ec != std::errc()) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> parse_decimal_u64(std::string_view t, bool allow_plus) {
  std::size_t i = 0;
  if (allow_plus && !t.empty() && t[0] == '+') i = 1;
  // Refuses empty text and a lone '+'.
  if (i == t.size()) return std::nullopt;
  std::uint64_t v = 0;
  for (; i < t.size(); ++i) {
    if (!is_digit(t[i])) return std::nullopt;
    const unsigned d = static_cast<unsigned>(t[i] - '0');
    // Tests before multiplying, so v never wraps. With v at 1844674407370955161 a next digit of 5
    // gives exactly the largest value, while 6 is refused.
    if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

std::optional<std::int64_t> parse_decimal_i64(std::string_view t, bool allow_plus) {
  bool negative = false;
  if (!t.empty() && t[0] == '-') {
    negative = true;
    t.remove_prefix(1);
  } else if (allow_plus && !t.empty() && t[0] == '+') {
    t.remove_prefix(1);
  }
  // The sign is already gone, so no plus is allowed now; otherwise "-+5" would pass.
  auto magnitude = parse_decimal_u64(t, false);
  if (!magnitude) return std::nullopt;
  constexpr std::uint64_t kMaxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    // The negative side reaches one further: "-9223372036854775808" has the magnitude 2^63, which
    // is kMaxPositive + 1.
    if (*magnitude > kMaxPositive + 1) return std::nullopt;
    return static_cast<std::int64_t>(0 - *magnitude);  // wraps to the negative value without overflow
  }
  if (*magnitude > kMaxPositive) return std::nullopt;
  return static_cast<std::int64_t>(*magnitude);
}

void append_shortest_double(std::string& out, double x) {
  if (x == 0) {
    out += std::signbit(x) ? "-0" : "0";
    return;
  }
  if (std::isnan(x)) {
    out += "nan";
    return;
  }
  if (std::isinf(x)) {
    out += x < 0 ? "-inf" : "inf";
    return;
  }
  // Shortest round-trip digits in scientific form: d[.ddd]e±XX.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
  const char* end = res.ptr;
  const char* e = static_cast<const char*>(std::memchr(buf, 'e', static_cast<std::size_t>(end - buf)));
  char digits[32];
  std::size_t n = 0;
  for (const char* p = buf; p < e; ++p)
    if (*p != '.') digits[n++] = *p;
  while (n > 1 && digits[n - 1] == '0') --n;
  int exponent = 0;
  std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), end, exponent);

  if (x < 0) out += '-';
  // 0.0001 stays positional while 0.00001 becomes "1e-05". From 2^53 up the exponent form is used,
  // so 9007199254740992 is written "9.007199254740992e+15".
  if (exponent < -4 || std::fabs(x) >= 9007199254740992.0) {
    out += digits[0];
    if (n > 1) {
      out += '.';
      out.append(digits + 1, n - 1);
    }
    out += 'e';
    out += exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    // The exponent has at least two digits.
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
  } else if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out.append(digits, n);
  } else {
    const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    if (n > whole) {
      out.append(digits, whole);
      out += '.';
      out.append(digits + whole, n - whole);
    } else {
      out.append(digits, n);
      out.append(whole - n, '0');
    }
  }
}

std::string shortest_double_text(double x) {
  std::string s;
  append_shortest_double(s, x);
  return s;
}

std::string message_number_text(double x) {
  std::string s = shortest_double_text(x);
  // Whole values gain ".0", as in "5.0" and "-0.0", unless an exponent already marks them. The
  // isfinite test matters because trunc of an infinity equals itself, which would give "inf.0".
  if (std::isfinite(x) && x == std::trunc(x) && s.find('e') == std::string::npos) s += ".0";
  return s;
}

// Differs from shortest_double_text in negative zero, which is "0" here.
std::string plain_number_text(double x) {
  if (std::optional<std::string> whole = whole_number_text(x)) return *std::move(whole);
  return shortest_double_text(x);
}

// Fractions read as usual, and whole values below 10^15 have no ".0". Whole values from there up
// to 2^53 do get it: 1e15 is "1000000000000000.0".
std::string graphic_number_text(double x) {
  if (std::optional<std::string> whole = whole_number_text(x)) return *std::move(whole);
  return message_number_text(x);
}

// fmt's "g" follows printf's rules for the general conversion, NaN, infinities and negative zero included.
std::string format_g(double x) { return fmt::format("{:g}", x); }

// Whole values keep all their digits: 1234567 stays as it is, where "g" alone would give
// "1.23457e+06".
std::string whole_or_g_text(double x) {
  if (std::optional<std::string> whole = whole_number_text(x)) return *std::move(whole);
  return format_g(x);
}

std::string rounded_g_text(double x, int decimals) {
  // NaN fails the comparison and is passed on unrounded. A rounded value that is not whole is
  // still cut to six significant digits, so 12345.68 is written "12345.7".
  return whole_or_g_text(std::fabs(x) < 1e15 ? rounded_to_decimals(x, decimals) : x);
}

std::string short_number(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  // Two fixed decimals of the largest double need about 312 characters.
  char buf[400];
  // Two decimals are always written, so the trimming below stops at the point and cannot eat zeros
  // of the whole part: 100 goes from "100.00" to "100".
  const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 2);
  std::string s(buf, res.ptr);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::string change_number_text(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  // Whole values below 10^9 keep every digit. Others are rounded to four decimals and then cut to
  // six significant digits, so 1234.56789 ends as "1234.57" and 1e9 as "1e+09".
  if (std::fabs(x) < 1e9 && x == std::trunc(x)) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(x));
    return std::string(buf, res.ptr);
  }
  // From 10^15 on every double is whole already, and scaling by 10^4 could overflow to infinity.
  const double rounded = std::fabs(x) < 1e15 ? std::round(x * 10'000) / 10'000 : x;
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::general, 6);
  return std::string(buf, res.ptr);
}

// Writes a sign for zero and positive times too: 352,800,000 flicks is "+0.500s".
std::string signed_seconds_text(std::int64_t flicks) {
  return fmt::format("{:+.3f}s", static_cast<double>(flicks) / 705'600'000.0);
}

// Only the plus sign is left out; a negative time still shows its minus.
std::string unsigned_seconds_text(std::int64_t flicks) {
  return fmt::format("{:.3f}s", static_cast<double>(flicks) / 705'600'000.0);
}

void append_flicks_duration_text(std::string& out, std::int64_t flicks) {
  const double seconds = static_cast<double>(flicks) / 705'600'000.0;
  // A minute or more, either way, goes to the clock form of append_flicks_display_text.
  if (!(std::fabs(seconds) < 60)) return append_flicks_display_text(out, flicks);
  const std::int64_t ms = round_half_away<std::int64_t>(seconds * 1'000.0);
  const std::int64_t abs_ms = ms < 0 ? -ms : ms;  // below 60,000
  // The sign comes from the rounded milliseconds, so a tiny negative time that rounds to 0 is
  // written "0.000s".
  if (ms < 0) out += '-';
  // The tens digit is written only when there is one: 12,345 ms gives "12.345s" and 5,678 ms gives
  // "5.678s".
  if (abs_ms >= 10'000) out += static_cast<char>('0' + abs_ms / 10'000);
  const char digits[] = {static_cast<char>('0' + abs_ms / 1'000 % 10), '.',
                         static_cast<char>('0' + abs_ms / 100 % 10),   static_cast<char>('0' + abs_ms / 10 % 10),
                         static_cast<char>('0' + abs_ms % 10),         's'};
  // The array has no terminating zero, so its length is passed.
  out.append(digits, sizeof digits);
}

std::string flicks_duration_text(std::int64_t flicks) {
  std::string out;
  append_flicks_duration_text(out, flicks);
  return out;
}

void append_canonical_number_text(std::string& out, std::string_view text) {
  // Most number text is already a canonical integer: no sign but '-', no leading zero, not "-0", and few
  // enough digits to be in range. It is written as it stands.
  const std::size_t first = !text.empty() && text[0] == '-' ? 1 : 0;
  const std::size_t digits = text.size() - first;
  if (digits >= 1 && digits <= 18 && (text[first] != '0' || (digits == 1 && first == 0)) &&
      std::all_of(text.begin() + static_cast<std::ptrdiff_t>(first), text.end(), is_digit)) {
    out += text;
    return;
  }
  // Catches integers that need rewriting: "+5" becomes "5", "007" becomes "7" and "-0" becomes
  // "0". Integers are tried before doubles so that long ones stay exact; as a double,
  // 9223372036854775807 would lose its last digits.
  if (auto i = parse_decimal_i64(text, /*allow_plus=*/true)) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, *i);
    out.append(buf, r.ptr);
    return;
  }
  // Covers the integers above the signed range, up to 18446744073709551615.
  if (auto u = parse_decimal_u64(text, /*allow_plus=*/true)) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, *u);
    out.append(buf, r.ptr);
    return;
  }
  // Fractions and exponents take the shortest form, so "1.50" becomes "1.5" and "1e3" becomes
  // "1000". Text that overflows or is no number falls through and is copied unchanged.
  if (auto d = decimal_to_double(text); d && std::isfinite(*d)) {
    append_shortest_double(out, *d);
    return;
  }
  out += text;
}

void append_flicks_display_text(std::string& out, std::int64_t flicks) {
  const double ms_double = static_cast<double>(flicks) / 705'600'000.0 * 1'000.0;
  const std::int64_t ms = round_half_away<std::int64_t>(ms_double);
  // |ms| stays far below the 64-bit range (about 1.3e13 at most), so negating is safe.
  const std::int64_t abs_ms = ms < 0 ? -ms : ms;
  if (ms < 0) out += '-';
  // The read-outs write several times a line, so the digits are written by hand rather than formatted.
  char buf[40];
  char* end = buf + sizeof buf;
  // The buffer is filled from its end backwards, so the fields below are written last one first:
  // milliseconds, seconds, minutes, then hours.
  char* p = end;
  const auto digits = [&p](std::int64_t value, int width) {
    // Writes exactly `width` digits, lowest first, padding with zeros.
    for (int i = 0; i < width; ++i, value /= 10) *--p = static_cast<char>('0' + value % 10);
  };
  digits(abs_ms % 1'000, 3);
  *--p = '.';
  digits((abs_ms / 1'000) % 60, 2);
  *--p = ':';
  digits((abs_ms / 60'000) % 60, 2);
  // Hours appear only from one hour on and are not padded: 61,500 ms is "01:01.500" and 3,723,004
  // ms is "1:02:03.004".
  if (abs_ms > 3'599'999) {
    *--p = ':';
    std::int64_t hours = abs_ms / 3'600'000;
    do {
      *--p = static_cast<char>('0' + hours % 10);
      hours /= 10;
    } while (hours > 0);
  }
  out.append(p, end);
}

std::string flicks_display_text(std::int64_t flicks) {
  std::string out;
  append_flicks_display_text(out, flicks);
  return out;
}

std::string trimmed_fixed_text(double x, int decimals) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  decimals = std::clamp(decimals, 0, 17);
  // The largest double has 309 integer digits; 17 decimals, a sign and a point fit as well.
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  std::string s(buf, res.ptr);
  // With zero decimals there is no point, and trimming zeros would then turn "100" into "1".
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

}  // namespace corvelin
