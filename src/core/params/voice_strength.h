#pragma once
// How hard a voice-processing step works: "auto" (the processor decides) or an amount from 0 to 1, where
// 0.5 is called gentle and 1 full. An amount also reads as a cap in decibels: 0.5 caps at 12 dB, 1 has no
// cap. People and agents type strengths as words, amounts or caps ("gentle", "0.3", "12dB"); stored
// chains hold only "auto" or the amount.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/json/json_codec.h"

namespace corvelin {

struct VoiceStrength {
  struct Automatic {
    friend bool operator==(const Automatic&, const Automatic&) = default;
  };
  struct Amount {
    double value = 0;
    friend bool operator==(const Amount&, const Amount&) = default;
  };
  std::variant<Automatic, Amount> value;

  static VoiceStrength automatic() { return VoiceStrength{Automatic{}}; }
  static VoiceStrength amount(double a) { return VoiceStrength{Amount{a}}; }

  bool is_automatic() const { return std::holds_alternative<Automatic>(value); }
  // The amount, or null for auto.
  const double* as_amount() const {
    const Amount* a = std::get_if<Amount>(&value);
    return a ? &a->value : nullptr;
  }

  // A typed strength, trimmed and with ASCII letters lower-cased: "auto" or "automatic"; "gentle" (0.5);
  // "full" (1); a cap such as "12dB" or "12 db" (12 dB or less gives dB / 24, 100 or more gives 1,
  // between them 1 - 6 / dB); or an amount from 0 to 1. Anything else fails with a message naming the
  // input as typed.
  static Result<VoiceStrength, std::string> parse(std::string_view text);

  // The cap in dB of an amount (clamped to 0..1 first): amount x 24 up to 0.5, 6 / (1 - amount) above;
  // none for 1, which has no cap.
  static std::optional<double> cap_db(double amount);

  // "auto", "gentle (12 dB cap)" for 0.5, "full" from 1 on, else "0.25 (6.0 dB cap)".
  std::string describe() const;

  friend bool operator==(const VoiceStrength&, const VoiceStrength&) = default;
};

// As JSON: the text "auto" or a number from 0 to 1. Other texts fail with
// "a strength is \"auto\" or a number, not \"...\"", numbers outside with
// "a strength is from 0 to 1, not {}", anything else as a number reader fails.
template <>
struct JsonCodec<VoiceStrength> {
  static Result<VoiceStrength, DecodeError> read(const Json& j);
  static Json write(const VoiceStrength& s);
};

}  // namespace corvelin
