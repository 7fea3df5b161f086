#pragma once
// How long a room rings: the sound is mixed to mono and cut into 20 ms frames every 10 ms, the energy of four
// speech bands is followed frame by frame, and every clear fall from a peak to near the noise floor gives one
// estimate of the time the room takes to decay by 60 dB. Fed chunk by chunk; it keeps only the samples a next
// frame still needs and one energy per band and frame.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "media/sound/dsp/real_fft.h"

namespace corvelin::dereverb {

// The p-th percentile (p from 0 to 100) of `values`, interpolating linearly between neighbours once they are in
// the total order of doubles; not-a-number for an empty list.
double percentile(std::vector<double> values, double p);

struct ReverbReading {
  std::optional<double> decay_ms;  // the room's decay time, when enough decays were found
  std::size_t decays = 0;          // decay estimates found over all bands

  bool measured() const { return decay_ms.has_value(); }
  friend bool operator==(const ReverbReading&, const ReverbReading&) = default;
};

class ReverbMeasure {
 public:
  static constexpr std::size_t kFftSize = 960;  // 20 ms at 48 kHz
  static constexpr std::size_t kHop = 480;      // 10 ms
  // Fewer estimates than this say too little about the room.
  static constexpr std::size_t kLeastDecays = 5;

  ReverbMeasure();

  // Appends interleaved frames of `channels` channels (0 is taken as 1); a ragged remainder is ignored.
  void push_interleaved(std::span<const float> samples, std::size_t channels);
  // The decay found in everything pushed so far.
  ReverbReading reading() const;

 private:
  std::vector<double> window_;
  std::vector<double> pending_;  // mono samples from the next frame's start on
  std::array<std::vector<double>, 4> envelopes_;
  dsp::RealFft<double> fft_;
  std::vector<double> frame_;
  std::vector<std::complex<double>> bins_;
};

}  // namespace corvelin::dereverb
