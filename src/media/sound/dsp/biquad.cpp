#include "media/sound/dsp/biquad.h"

#include <algorithm>

#include "core/program_stop.h"

namespace corvelin::dsp {

namespace {

// One section's output. The feed-forward part and the older feedback term come first, so only the last
// subtraction waits on the previous output: the recursion's critical path is one multiply and one add.
inline double section_output(const BiquadSection& c, double x, double x1, double x2, double y1, double y2) {
  return ((c[0] * x + c[1] * x1 + c[2] * x2) - c[4] * y2) - c[3] * y1;
}

// One sample through M sections, z the delay state of the M + 1 points of the cascade.
template <std::size_t M>
inline double cascade_step(const std::array<BiquadSection, M>& c, std::array<double, 2 * M + 2>& z, double x) {
  std::array<double, M + 1> v;
  v[0] = x;
  for (std::size_t m = 0; m < M; ++m)
    v[m + 1] = section_output(c[m], v[m], z[2 * m], z[2 * m + 1], z[2 * m + 2], z[2 * m + 3]);
  for (std::size_t b = 0; b <= M; ++b) {
    z[2 * b + 1] = z[2 * b];
    z[2 * b] = v[b];
  }
  return v[M];
}

// Sample by sample through a fixed number of sections, the whole state in registers.
template <std::size_t M>
void run_fixed(const BiquadSection* sections, const double* in, double* out, std::size_t n, double* delay) {
  std::array<BiquadSection, M> c;
  std::copy_n(sections, M, c.begin());
  std::array<double, 2 * M + 2> z;
  std::copy_n(delay, z.size(), z.begin());
  for (std::size_t i = 0; i < n; ++i) out[i] = cascade_step(c, z, in[i]);
  std::copy(z.begin(), z.end(), delay);
}

// Two channels at once: their recursions are independent, so each hides the other's latency.
template <std::size_t M>
void run_fixed_pair(const BiquadSection* sections, double* a, double* b, std::size_t n, double* delay_a,
                    double* delay_b) {
  std::array<BiquadSection, M> c;
  std::copy_n(sections, M, c.begin());
  std::array<double, 2 * M + 2> za, zb;
  std::copy_n(delay_a, za.size(), za.begin());
  std::copy_n(delay_b, zb.size(), zb.begin());
  for (std::size_t i = 0; i < n; ++i) {
    a[i] = cascade_step(c, za, a[i]);
    b[i] = cascade_step(c, zb, b[i]);
  }
  std::copy(za.begin(), za.end(), delay_a);
  std::copy(zb.begin(), zb.end(), delay_b);
}

// Any length of cascade: the same arithmetic per sample, the state through memory.
void run_any(std::span<const BiquadSection> sections, const double* in, double* out, std::size_t n, double* delay) {
  const std::size_t m_count = sections.size();
  std::vector<double> v(m_count + 1);
  for (std::size_t i = 0; i < n; ++i) {
    v[0] = in[i];
    for (std::size_t m = 0; m < m_count; ++m)
      v[m + 1] = section_output(sections[m], v[m], delay[2 * m], delay[2 * m + 1], delay[2 * m + 2], delay[2 * m + 3]);
    for (std::size_t b = 0; b <= m_count; ++b) {
      delay[2 * b + 1] = delay[2 * b];
      delay[2 * b] = v[b];
    }
    out[i] = v[m_count];
  }
}

}  // namespace

BiquadSetupD BiquadSetupD::create(std::vector<BiquadSection> sections) {
  if (sections.empty()) stop_program("a biquad needs a section");
  return BiquadSetupD(std::make_shared<const std::vector<BiquadSection>>(std::move(sections)));
}

void BiquadSetupD::run(std::span<const double> in, std::span<double> out, std::span<double> delay) const {
  if (out.size() < in.size()) stop_program("a biquad's output is shorter than its input");
  if (delay.size() != delay_length()) stop_program("a biquad's delay state has the wrong length");
  const std::vector<BiquadSection>& s = *sections_;
  switch (s.size()) {
    case 1: return run_fixed<1>(s.data(), in.data(), out.data(), in.size(), delay.data());
    case 2: return run_fixed<2>(s.data(), in.data(), out.data(), in.size(), delay.data());
    default: return run_any(s, in.data(), out.data(), in.size(), delay.data());
  }
}

void BiquadSetupD::run_channels(std::span<double* const> buffers, std::size_t n, std::span<double> delays) const {
  const std::size_t length = delay_length();
  if (delays.size() != buffers.size() * length) stop_program("a biquad's delay state has the wrong length");
  std::size_t c = 0;
  if (sections_->size() == 2) {
    for (; c + 1 < buffers.size(); c += 2)
      run_fixed_pair<2>(sections_->data(), buffers[c], buffers[c + 1], n, delays.data() + c * length,
                        delays.data() + (c + 1) * length);
  }
  for (; c < buffers.size(); ++c) run({buffers[c], n}, {buffers[c], n}, delays.subspan(c * length, length));
}

}  // namespace corvelin::dsp
