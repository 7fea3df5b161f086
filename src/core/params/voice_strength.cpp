/*
 * Converts a voice strength between typed text, stored JSON, a cap in dB and words for display.
 * Typed input is read generously, while the JSON reader takes just the exact text "auto" or a
 * number from 0 to 1. The parser and cap_db hold the same curve in opposite directions, so a
 * change to one needs the matching change to the other.
 */
#include "core/params/voice_strength.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "core/params/debug_text.h"
#include "core/text/ascii_text.h"
#include "core/text/unicode_text.h"

namespace corvelin {

Result<VoiceStrength, std::string> VoiceStrength::parse(std::string_view text) {
  const std::string word = ascii_lowered(trim_whitespace_and_newlines(text));
  if (word == "auto" || word == "automatic") return automatic();
  if (word == "gentle") return amount(0.5);
  if (word == "full") return amount(1);
  if (word.ends_with("db")) {
    // Trimmed again so that "12 db" works; the view points into word, which must outlive it.
    const std::string_view rest = trim_whitespace_and_newlines(std::string_view(word).substr(0, word.size() - 2));
    const std::optional<double> cap = typed_decimal_to_double(rest);
    if (!cap) return unexpected(fmt::format("{} isn't a cap in dB", debug_quoted(text)));
    // Written as a negated comparison so that NaN, which fails every ordering test, is refused
    // too.
    if (!(*cap >= 0)) return unexpected(fmt::format("{}: a cap is 0 dB or more", debug_quoted(text)));
    if (*cap >= 100) return amount(1);
    // Both formulas give 0.5 at 12 dB, so the curve has no jump there: 6 dB gives 0.25 and 24 dB
    // gives 0.75.
    if (*cap <= 12) return amount(*cap / 24);
    return amount(1 - 6 / *cap);
  }
  const std::optional<double> number = typed_decimal_to_double(word);
  if (!number)
    return unexpected(
        fmt::format("{} isn't auto, gentle, full, an amount from 0 to 1 or a cap like 12dB", debug_quoted(text)));
  if (*number >= 0 && *number <= 1) return amount(*number);
  return unexpected(fmt::format("{}: an amount is from 0 to 1", debug_quoted(text)));
}

std::optional<double> VoiceStrength::cap_db(double amount) {
  const double a = amount < 0 ? 0 : amount > 1 ? 1 : amount;
  // Returning here also keeps the division below from meeting a zero divisor.
  if (a == 1) return std::nullopt;
  if (a <= 0.5) return a * 24;
  return 6 / (1 - a);
}

std::string VoiceStrength::describe() const {
  const double* a = as_amount();
  if (!a) return "auto";
  if (*a == 0.5) return "gentle (12 dB cap)";
  if (*a >= 1) return "full";
  // A negative amount is printed as it is but with the cap of 0: -1 reads "-1 (0.0 dB cap)".
  const std::optional<double> cap = cap_db(std::max(*a, 0.0));
  return fmt::format("{} ({:.1f} dB cap)", display_double_text(*a), cap.value_or(0));
}

Result<VoiceStrength, DecodeError> JsonCodec<VoiceStrength>::read(const Json& j) {
  if (const auto* s = j.as_string()) {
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
