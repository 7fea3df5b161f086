#pragma once
// What the sound panel's loudness meter shows, and the measurement it shows. The reading of a sound state
// into a view is sound/loudness_reading.h.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace corvelin {
struct LoudnessResult;
struct ServiceError;
template <class T, class E>
class Result;
}  // namespace corvelin

namespace corvelin::app::inspector::sound {

// One measurement of the mix.
struct Measured {
  // Without a default member initializer, so the variant (and Measured) can be made empty inside this class.
  struct Sound {
    double integrated;                // LUFS
    std::optional<double> true_peak;  // dBTP
    friend bool operator==(const Sound&, const Sound&) = default;
  };
  // Too quiet for the meter's -70 LUFS gate.
  struct BelowGate {
    std::optional<double> true_peak;
    friend bool operator==(const BelowGate&, const BelowGate&) = default;
  };
  // Nothing on the timeline plays any sound.
  struct Nothing {
    friend bool operator==(const Nothing&, const Nothing&) = default;
  };
  struct Failed {
    std::string text;  // why the mix wasn't measured
    friend bool operator==(const Failed&, const Failed&) = default;
  };

  std::variant<Sound, BelowGate, Nothing, Failed> value;

  // The engine's loudness answer: an error or an answer without the mix's measurement is Failed; a mix
  // without a finite integrated loudness is BelowGate. Peaks that are not finite count as absent.
  static Measured from_result(const Result<LoudnessResult, ServiceError>& result);
  // "Sound { integrated: -14.0, true_peak: Some(-1.5) }", "Nothing", "Failed(\"why\")": for diagnostics.
  std::string debug() const;

  friend bool operator==(const Measured&, const Measured&) = default;
};

// How the last measurement stands against the sound as it is now.
enum class LoudnessState : std::uint8_t { stale = 0, stale_measuring = 1, measuring = 2, fresh = 3 };

// The meter's scale runs from -60 LUFS (empty) to 0 LUFS (full).
struct LoudnessView {
  std::optional<double> loudness;  // LUFS, for a Sound measurement only
  std::optional<double> peak;      // dBTP
  std::optional<double> fill;      // 0..1, for a Sound measurement only
  std::string value;               // the big figure
  std::string note;                // the line under the meter
  std::optional<std::string> peak_text;
  double target = 0;  // where the project's loudness target sits, 0..1
  bool dim = true;    // not fresh
  LoudnessState state = LoudnessState::measuring;

  // The meter's one-line read-out, "loudness={state} {loudness} {peak} [{value}]", numbers with two
  // decimals or "-".
  std::string describe() const;

  friend bool operator==(const LoudnessView&, const LoudnessView&) = default;
};

}  // namespace corvelin::app::inspector::sound
