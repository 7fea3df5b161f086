#pragma once
// What the sound panel's loudness meter shows. The sound panel fills it in; until then it describes
// nothing.

#include <string>

namespace corvelin::app::inspector::sound {

struct LoudnessView {
  // The meter's one-line read-out, "loudness={state} {loudness} {peak} [{value}]": the sound panel's.
  std::string describe() const { return {}; }

  friend bool operator==(const LoudnessView&, const LoudnessView&) = default;
};

}  // namespace corvelin::app::inspector::sound
