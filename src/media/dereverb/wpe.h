#pragma once
// Late reverberation removed from one channel of speech by weighted prediction error in the short-time
// Fourier domain: every frequency bin gets its own delayed linear-prediction filter, and the predicted tail is
// subtracted. All arithmetic is in double precision. A `Wpe` is immutable once built; any number of threads
// may process signals through one at the same time.

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "media/dereverb/wpe_config.h"
#include "media/sound/dsp/real_fft.h"

namespace corvelin::dereverb {

class Wpe {
 public:
  // The de-reverberator of `config` whose bins spread over up to `threads` workers (0 is taken as 1). A hop of
  // 0 or an FFT size that is not a whole number of hops stops the program.
  static Wpe with_threads(const WpeConfig& config, std::size_t threads);

  // The synthesis window that undoes `window` under overlap-add at `hop`: their product sums to 1 at every
  // residue of the hop.
  static std::vector<double> biorthogonal(std::span<const double> window, std::size_t hop);

  // The de-reverberated channel, exactly as long as `signal`.
  std::vector<double> process(std::span<const double> signal) const;

  // The bin stage on a bin-major spectrum of `frames` frames (bin b of frame f at b·frames + f), in place.
  void filter(std::span<std::complex<double>> spectrum, std::size_t frames) const;

  const WpeConfig& config() const { return config_; }
  std::size_t threads() const { return threads_; }
  const std::vector<double>& analysis_window() const { return analysis_; }
  const std::vector<double>& synthesis_window() const { return synthesis_; }

 private:
  Wpe(const WpeConfig& config, std::size_t threads);

  WpeConfig config_;
  std::size_t threads_;
  std::vector<double> analysis_;
  std::vector<double> synthesis_;
  dsp::RealFft<double> fft_;
};

}  // namespace corvelin::dereverb
