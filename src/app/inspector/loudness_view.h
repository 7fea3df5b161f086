#pragma once
// What the sound panel's loudness meter shows, and the measurement it shows. The sound panel fills them in;
// until then the view describes nothing and nothing is measured.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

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

  friend bool operator==(const Measured&, const Measured&) = default;
};

// How the last measurement stands against the sound as it is now.
enum class LoudnessState : std::uint8_t { stale = 0, stale_measuring = 1, measuring = 2, fresh = 3 };

struct LoudnessView {
  LoudnessState state = LoudnessState::measuring;

  // The meter's one-line read-out, "loudness={state} {loudness} {peak} [{value}]": the sound panel's.
  std::string describe() const { return {}; }

  friend bool operator==(const LoudnessView&, const LoudnessView&) = default;
};

}  // namespace corvelin::app::inspector::sound
