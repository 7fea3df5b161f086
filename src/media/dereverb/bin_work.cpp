/*
 * Estimates the late reverberation of one frequency bin from its own earlier frames and takes it
 * away. run() copies the bin into observed_, then in each pass weights the frames by the inverse
 * power of the current estimate, sums up the normal equations, has solve() find the filter and
 * writes a new estimate into the bin. The scratch is overwritten on every run, so one object
 * serves one bin at a time. Any failed check goes through pass_through(), which also undoes
 * earlier passes.
 */
#include "media/dereverb/bin_work.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/program_stop.h"

namespace corvelin::dereverb {
namespace {

// Relative floor of the power under the re-weighting, against the loudest frame of the bin.
constexpr double power_floor = 1e-10;
// A pivot at most this fraction of the largest diagonal magnitude makes the correlation ill-conditioned.
constexpr double pivot_floor = 1e-14;

bool finite(double re, double im) { return std::isfinite(re) && std::isfinite(im); }

}  // namespace

BinWork::BinWork(std::size_t frames, std::size_t taps)
    : frames_(frames),
      taps_(taps),
      observed_(2 * frames),
      power_(frames),
      correlation_(2 * taps * taps),
      cross_(2 * taps),
      stacked_(2 * taps) {}

BinWork BinWork::create(std::size_t frames, std::size_t taps) { return BinWork(frames, taps); }

void BinWork::pass_through(std::span<std::complex<double>> bin) const {
  for (std::size_t t = 0; t < frames_; ++t) bin[t] = {observed_[2 * t], observed_[2 * t + 1]};
}

void BinWork::run(std::span<std::complex<double>> bin, const WpeConfig& config) {
  if (bin.size() != frames_)
    stop_program(fmt::format("a bin of {} frames given to scratch made for {}", bin.size(), frames_));
  const std::size_t frames = frames_, taps = taps_, delay = config.delay;
  // The bin is overwritten with estimates, so everything that needs the original sound reads this
  // copy.
  const double* y = observed_.data();
  for (std::size_t t = 0; t < frames; ++t) {
    observed_[2 * t] = bin[t].real();
    observed_[2 * t + 1] = bin[t].imag();
  }
  // The stacked taps of frame t: y[t − delay − k], zero before the first frame.
  auto stack = [&](std::size_t t) {
    for (std::size_t k = 0; k < taps; ++k) {
      // Compared before subtracting because the indices are unsigned. With delay 3, tap 2 of frame
      // 4 would reach back 5 frames, before the start, and becomes zero.
      const std::size_t back = delay + k;
      if (back <= t) {
        stacked_[2 * k] = y[2 * (t - back)];
        stacked_[2 * k + 1] = y[2 * (t - back) + 1];
      } else {
        stacked_[2 * k] = stacked_[2 * k + 1] = 0;
      }
    }
  };

  std::vector<double> filter(2 * taps);
  for (std::size_t pass = 0; pass < config.iterations; ++pass) {
    // Weights from the current estimate, which the bin holds.
    double loudest = 0;
    // A separate flag is needed because std::max(loudest, NaN) keeps `loudest`, so a NaN frame
    // would go unnoticed. Testing the power also catches finite values whose squares overflow.
    bool all_finite = true;
    for (std::size_t t = 0; t < frames; ++t) {
      const double re = bin[t].real(), im = bin[t].imag();
      const double p = re * re + im * im;
      all_finite = all_finite && std::isfinite(p);
      power_[t] = p;
      loudest = std::max(loudest, p);
    }
    if (!all_finite || !(loudest > 0) || !std::isfinite(loudest)) return pass_through(bin);
    // Keeps silent frames from dividing by zero and from outweighing everything else: with a
    // loudest power of 4 no weight exceeds 1 / 4e-10 = 2.5e9.
    const double floor = power_floor * loudest;
    for (std::size_t t = 0; t < frames; ++t) power_[t] = 1.0 / std::max(power_[t], floor);

    // Weighted correlation of the delayed taps (upper triangle) and their cross-correlation with the bin.
    std::fill(correlation_.begin(), correlation_.end(), 0.0);
    std::fill(cross_.begin(), cross_.end(), 0.0);
    double* r = correlation_.data();
    const double* s = stacked_.data();
    // Frames before the delay have only zero taps and would add nothing. When the bin is no longer
    // than the delay, the correlation stays zero and the diagonal check below passes the bin
    // through.
    for (std::size_t t = delay; t < frames; ++t) {
      stack(t);
      const double w = power_[t];
      const double yre = y[2 * t], yim = y[2 * t + 1];
      for (std::size_t k = 0; k < taps; ++k) {
        const double are = w * s[2 * k], aim = w * s[2 * k + 1];
        if (are == 0 && aim == 0) continue;
        double* row = r + 2 * k * taps;
        // a · conj(s[n]) for n = k … taps − 1.
        for (std::size_t n = k; n < taps; ++n) {
          const double sre = s[2 * n], sim = s[2 * n + 1];
          row[2 * n] += are * sre + aim * sim;
          row[2 * n + 1] += aim * sre - are * sim;
        }
        cross_[2 * k] += are * yre + aim * yim;
        cross_[2 * k + 1] += aim * yre - are * yim;
      }
    }
    double largest_diagonal = 0;
    // The matrix is Hermitian, so the lower half is the conjugate of the upper. It has to be
    // filled in because solve() swaps and eliminates whole rows.
    for (std::size_t k = 0; k < taps; ++k) {
      for (std::size_t n = k + 1; n < taps; ++n) {
        r[2 * (n * taps + k)] = r[2 * (k * taps + n)];
        r[2 * (n * taps + k) + 1] = -r[2 * (k * taps + n) + 1];
      }
      largest_diagonal = std::max(largest_diagonal, std::hypot(r[2 * (k * taps + k)], r[2 * (k * taps + k) + 1]));
    }
    if (!(largest_diagonal > 0) || !std::isfinite(largest_diagonal)) return pass_through(bin);
    if (!solve(filter, largest_diagonal)) return pass_through(bin);
    for (std::size_t k = 0; k < taps; ++k)
      if (!finite(filter[2 * k], filter[2 * k + 1])) return pass_through(bin);

    // The new estimate subtracts the tail predicted from the observation (never from the last estimate);
    // frames before the delay keep their observed values.
    for (std::size_t t = 0; t < std::min(delay, frames); ++t) bin[t] = {y[2 * t], y[2 * t + 1]};
    for (std::size_t t = delay; t < frames; ++t) {
      stack(t);
      double re = y[2 * t], im = y[2 * t + 1];
      // conj(g) · s
      for (std::size_t k = 0; k < taps; ++k) {
        const double gre = filter[2 * k], gim = filter[2 * k + 1], sre = s[2 * k], sim = s[2 * k + 1];
        re -= gre * sre + gim * sim;
        im -= gre * sim - gim * sre;
      }
      bin[t] = {re, im};
    }
  }
}

// Gaussian elimination to an upper triangle, then back substitution. It destroys correlation_ and
// cross_, which run() clears at the start of each pass.
bool BinWork::solve(std::vector<double>& filter, double largest_diagonal) {
  const std::size_t taps = taps_;
  double* r = correlation_.data();
  double* b = cross_.data();
  auto at = [&](std::size_t row, std::size_t col) { return r + 2 * (row * taps + col); };
  const double smallest_pivot = pivot_floor * largest_diagonal;
  for (std::size_t k = 0; k < taps; ++k) {
    // Partial pivoting on squared magnitudes; among equal magnitudes the last row wins.
    std::size_t pivot = k;
    // Starts below any squared magnitude, so a column of zeros gives 0 and fails the test below.
    // If the whole column is NaN it stays -1, whose square root is NaN, and the negated comparison
    // rejects that too.
    double best = -1;
    for (std::size_t row = k; row < taps; ++row) {
      const double* v = at(row, k);
      const double m = v[0] * v[0] + v[1] * v[1];
      if (m >= best) {
        best = m;
        pivot = row;
      }
    }
    if (!(std::sqrt(best) > smallest_pivot)) return false;
    if (pivot != k) {
      std::swap_ranges(at(k, 0), at(k, 0) + 2 * taps, at(pivot, 0));
      std::swap(b[2 * k], b[2 * pivot]);
      std::swap(b[2 * k + 1], b[2 * pivot + 1]);
    }
    const double* p = at(k, k);
    // 1 / p is conj(p) / |p|², and `best` already holds |p|². A pivot of 3 + 4i has best = 25 and
    // the inverse 0.12 − 0.16i.
    const double inverse_re = p[0] / best, inverse_im = -p[1] / best;  // 1 / pivot
    for (std::size_t m = k + 1; m < taps; ++m) {
      double* v = at(m, k);
      const double fre = v[0] * inverse_re - v[1] * inverse_im, fim = v[0] * inverse_im + v[1] * inverse_re;
      if (fre == 0 && fim == 0) continue;
      double* row = at(m, 0);
      const double* top = at(k, 0);
      for (std::size_t c = k; c < taps; ++c) {
        const double tre = top[2 * c], tim = top[2 * c + 1];
        row[2 * c] -= fre * tre - fim * tim;
        row[2 * c + 1] -= fre * tim + fim * tre;
      }
      b[2 * m] -= fre * b[2 * k] - fim * b[2 * k + 1];
      b[2 * m + 1] -= fre * b[2 * k + 1] + fim * b[2 * k];
    }
  }
  // Counts down from taps − 1 to 0 without the unsigned index wrapping. Each row needs only the
  // filter values after k, which are already known.
  for (std::size_t k = taps; k-- > 0;) {
    double re = b[2 * k], im = b[2 * k + 1];
    for (std::size_t c = k + 1; c < taps; ++c) {
      const double* v = at(k, c);
      const double gre = filter[2 * c], gim = filter[2 * c + 1];
      re -= v[0] * gre - v[1] * gim;
      im -= v[0] * gim + v[1] * gre;
    }
    const double* p = at(k, k);
    const double m = p[0] * p[0] + p[1] * p[1];
    // Divides the remainder by the pivot, again by multiplying with its conjugate.
    filter[2 * k] = (re * p[0] + im * p[1]) / m;
    filter[2 * k + 1] = (im * p[0] - re * p[1]) / m;
  }
  return true;
}

}  // namespace corvelin::dereverb
