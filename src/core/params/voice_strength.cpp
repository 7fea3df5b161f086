#include "core/params/voice_strength.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "core/params/debug_text.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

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
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  for (std::size_t i = 0; i < mantissa.size(); ++i) {
    if (!is_digit(mantissa[i]) || mantissa[i] == '0') continue;
    const long long order = i < point ? static_cast<long long>(point - i - 1) : -static_cast<long long>(i - point);
    return order + exponent > 0;
  }
  return false;
}

// A decimal number as people type it: optional sign, digits with an optional fraction and exponent,
// or the words for infinity and not-a-number. Locale-free; none when the whole text is no such number.
std::optional<double> read_number(std::string_view text) {
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  double value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ptr != end) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    const bool negative = text[0] == '-';
    const double magnitude = overflows(text) ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
  }
  if (ec != std::errc()) return std::nullopt;
  return value;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

Result<VoiceStrength, std::string> VoiceStrength::parse(std::string_view text) {
  const std::string word = ascii_lower(trim_whitespace_and_newlines(text));
  if (word == "auto" || word == "automatic") return automatic();
  if (word == "gentle") return amount(0.5);
  if (word == "full") return amount(1);
  if (word.ends_with("db")) {
    const std::string_view rest = trim_whitespace_and_newlines(std::string_view(word).substr(0, word.size() - 2));
    const std::optional<double> cap = read_number(rest);
    if (!cap) return unexpected(fmt::format("{} isn't a cap in dB", debug_quoted(text)));
    if (!(*cap >= 0)) return unexpected(fmt::format("{}: a cap is 0 dB or more", debug_quoted(text)));
    if (*cap >= 100) return amount(1);
    if (*cap <= 12) return amount(*cap / 24);
    return amount(1 - 6 / *cap);
  }
  const std::optional<double> number = read_number(word);
  if (!number)
    return unexpected(
        fmt::format("{} isn't auto, gentle, full, an amount from 0 to 1 or a cap like 12dB", debug_quoted(text)));
  if (*number >= 0 && *number <= 1) return amount(*number);
  return unexpected(fmt::format("{}: an amount is from 0 to 1", debug_quoted(text)));
}

std::optional<double> VoiceStrength::cap_db(double amount) {
  const double a = amount < 0 ? 0 : amount > 1 ? 1 : amount;
  if (a == 1) return std::nullopt;
  if (a <= 0.5) return a * 24;
  return 6 / (1 - a);
}

std::string VoiceStrength::describe() const {
  const double* a = as_amount();
  if (!a) return "auto";
  if (*a == 0.5) return "gentle (12 dB cap)";
  if (*a >= 1) return "full";
  const std::optional<double> cap = cap_db(std::max(*a, 0.0));
  return fmt::format("{} ({:.1f} dB cap)", display_double_text(*a), cap.value_or(0));
}

Result<VoiceStrength, DecodeError> JsonCodec<VoiceStrength>::read(const Json& j) {
  if (const std::string* s = j.as_string()) {
    if (*s == "auto") return VoiceStrength::automatic();
    return unexpected(DecodeError::create(fmt::format("a strength is \"auto\" or a number, not {}", debug_quoted(*s))));
  }
  const double a = TRY(JsonCodec<double>::read(j));
  if (a >= 0 && a <= 1) return VoiceStrength::amount(a);
  return unexpected(DecodeError::create(fmt::format("a strength is from 0 to 1, not {}", display_double_text(a))));
}

Json JsonCodec<VoiceStrength>::write(const VoiceStrength& s) {
  if (const double* a = s.as_amount()) return JsonCodec<double>::write(*a);
  return Json(std::string("auto"));
}

}  // namespace corvelin
