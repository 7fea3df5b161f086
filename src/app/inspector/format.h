#pragma once
// How an inspector value is shown, put into the input when someone starts typing, and read back from
// what they typed. Values are in the field's own unit; a percent is a fraction (0.5 shows "50 %").
// Decibels, LUFS and signed amounts write their minus as U+2212, and typed text may use it too.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace corvelin::app::inspector {

struct Format {
  // As the first case it has no member initializer, which would keep the variant from being default-made
  // (zeroed) inside this class.
  struct Percent {  // "50 %"
    std::uint16_t decimals;
    friend bool operator==(const Percent&, const Percent&) = default;
  };
  struct Times {  // "1.50×"
    std::uint16_t decimals = 0;
    friend bool operator==(const Times&, const Times&) = default;
  };
  struct Seconds {  // "1.5 s"
    std::uint16_t decimals = 0;
    friend bool operator==(const Seconds&, const Seconds&) = default;
  };
  struct Decibels {  // "−3.3 dB"; "−∞ dB" at -96 and below
    friend bool operator==(const Decibels&, const Decibels&) = default;
  };
  struct Lufs {  // "−14.0 LUFS"
    friend bool operator==(const Lufs&, const Lufs&) = default;
  };
  struct Points {  // "48 pt"
    friend bool operator==(const Points&, const Points&) = default;
  };
  struct Number {  // "0.25"
    std::uint16_t decimals = 0;
    friend bool operator==(const Number&, const Number&) = default;
  };
  struct Signed {  // "+0.25", "−0.25"
    std::uint16_t decimals = 0;
    friend bool operator==(const Signed&, const Signed&) = default;
  };
  std::variant<Percent, Times, Seconds, Decibels, Lufs, Points, Number, Signed> value;

  // The value with its unit, rounded to the format's digits. A text that shows no digit but zeros never
  // carries a minus sign ("0.00", not "-0.00").
  std::string show(double v) const;
  // The value without unit or plus sign, with a plain "-", trailing zeros and a trailing point dropped
  // ("1.5", "2", "-14"); percents times 100, decibels and LUFS to 2 digits, points to none.
  std::string editable(double v) const;
  // What was typed: trimmed, U+2212 read as "-", trailing letters, white space, "%" and "×" dropped,
  // then a decimal number (optional sign, point, exponent); a percent divided by 100. None for anything
  // else, infinities and NaN included.
  std::optional<double> parse(std::string_view text) const;

  friend bool operator==(const Format&, const Format&) = default;
};

}  // namespace corvelin::app::inspector
