#pragma once
// For tests and benchmarks: a room's ringing without the talker. Bursts of four steady tones, one in each band
// the reverb measure follows, are cut off and then die away exponentially at a set rate, over a faint hiss.

#include <cstddef>
#include <vector>

namespace corvelin::testing_support {

struct DecayingBursts {
  std::size_t bursts = 3;
  double decay_ms = 300;    // time for the ringing to fall by 60 dB
  double steady_s = 0.25;   // each burst's steady part
  double gap_s = 1.2;       // from a burst's cut-off to the next burst
  double lead_s = 0.3;      // hiss before the first burst
  double amplitude = 0.05;  // of each tone
  double hiss = 1e-5;       // amplitude of the hiss under everything
};

// Mono samples at 48 kHz.
std::vector<float> decaying_bursts(const DecayingBursts& bursts = {});

}  // namespace corvelin::testing_support
