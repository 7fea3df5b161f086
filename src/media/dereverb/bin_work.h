#pragma once
// The scratch of one de-reverberation worker, made for a number of frames and taps and reused for every
// frequency bin it handles, and the per-bin estimate itself: a delayed linear-prediction filter found by
// re-weighted least squares, whose predicted reverberant tail is subtracted from the bin.

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "media/dereverb/wpe_config.h"

namespace corvelin::dereverb {

class BinWork {
 public:
  // Zeroed scratch for bins of `frames` values and filters of `taps` taps.
  static BinWork create(std::size_t frames, std::size_t taps);

  // Replaces the values of one bin, in place, by their de-reverberated estimate. A silent or non-finite bin,
  // a singular or ill-conditioned correlation, or a non-finite filter leaves the bin exactly as it came in.
  // A bin of another length than the scratch was made for stops the program.
  void run(std::span<std::complex<double>> bin, const WpeConfig& config);

 private:
  BinWork(std::size_t frames, std::size_t taps);

  // Restores the observation and reports the bin done.
  void pass_through(std::span<std::complex<double>> bin) const;
  // Solves correlation · filter = cross in place; false when a pivot is too small against `largest_diagonal`.
  bool solve(std::vector<double>& filter, double largest_diagonal);

  std::size_t frames_;
  std::size_t taps_;
  // Complex values are kept as interleaved pairs of doubles (re, im) so the loops over them vectorise.
  std::vector<double> observed_;     // 2·frames: the bin as it came in
  std::vector<double> power_;        // frames: the estimate's power, then its inverse weight
  std::vector<double> correlation_;  // 2·taps·taps, row-major; only the upper triangle is accumulated
  std::vector<double> cross_;        // 2·taps
  std::vector<double> stacked_;      // 2·taps: the delayed taps of the frame being visited
};

}  // namespace corvelin::dereverb
