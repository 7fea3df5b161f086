#pragma once
// A cascade of double-precision biquad sections in direct form I. The setup holds only coefficients and is
// shared by every channel that runs it; each channel carries its own delay state between calls, so a stream
// may be filtered in pieces of any size with the same result.

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace corvelin::dsp {

// b0, b1, b2, a1, a2, with a0 normalised to 1.
using BiquadSection = std::array<double, 5>;

class BiquadSetupD {
 public:
  // Stops the program with "a biquad needs a section" when the list is empty.
  static BiquadSetupD create(std::vector<BiquadSection> sections);

  std::span<const BiquadSection> sections() const { return *sections_; }

  // Doubles of delay state per channel: the last two values at each of the sections + 1 points of the
  // cascade (its input, between sections, its output). Zero at the start of a stream.
  std::size_t delay_length() const { return 2 * sections_->size() + 2; }

  // Filters in.size() samples into out (which may be in itself), carrying delay across calls. out must hold
  // at least in.size() values and delay exactly delay_length(); anything else stops the program.
  void run(std::span<const double> in, std::span<double> out, std::span<double> delay) const;
  // Filters n samples of each channel in place in its own buffer, channel c carrying delay_length() doubles of
  // delays from c × delay_length() on. The same arithmetic as run, with two channels' recursions in flight at once.
  void run_channels(std::span<double* const> buffers, std::size_t n, std::span<double> delays) const;

 private:
  explicit BiquadSetupD(std::shared_ptr<const std::vector<BiquadSection>> sections) : sections_(std::move(sections)) {}

  std::shared_ptr<const std::vector<BiquadSection>> sections_;
};

}  // namespace corvelin::dsp
