/*
 * Turns preset tables into filter sections and runs the sample loops of the filters, the de-esser
 * and the leveller. An EQ preset is looked up by name, each band is designed with its scaled gain,
 * and the results become independent sections that the caller runs one after another. The de-esser
 * and the leveller use the same section arithmetic inside, measure the mean of the channels and
 * derive one smoothed gain per frame from it. Their smoothing has one form throughout: new =
 * target + k × (old - target), where k is the share of the old distance that is kept.
 */
#include "media/sound/dynamics/voice_dsp.h"

#include <algorithm>

#include "core/program_stop.h"
#include "media/sound/dsp/dynamics_units.h"

namespace corvelin::render::voice_dsp {
namespace {

using K = BandKind;

// Each row is kind, frequency in Hz, q and gain in dB. Shelves carry a 0 as q only to reach the
// gain, and high-pass rows stop after the frequency.
constexpr Band warm[] = {{K::lowShelf, 180, 0, 3}, {K::peaking, 3000, 1.0, -1.5}, {K::highShelf, 8000, 0, -2.5}};
constexpr Band clear[] = {
    {K::highPass, 80}, {K::peaking, 250, 1.0, -2.5}, {K::peaking, 3500, 0.9, 3}, {K::highShelf, 10000, 0, 2}};
constexpr Band broadcast[] = {{K::highPass, 70},
                              {K::peaking, 120, 0.9, 2.5},
                              {K::peaking, 450, 1.2, -3},
                              {K::peaking, 2800, 1.0, 3.5},
                              {K::highShelf, 11000, 0, 2}};
constexpr Band thin_mic_fix[] = {
    {K::highPass, 60}, {K::lowShelf, 220, 0, 5}, {K::peaking, 2500, 1.4, -3}, {K::highShelf, 9000, 0, -2}};

constexpr EqPreset presets[] = {
    {"warm", warm}, {"clear", clear}, {"broadcast", broadcast}, {"thinMicFix", thin_mic_fix}};

// An amount clamped to 0..1, with not-a-number as 0.
double unit_amount(double amount) { return amount > 0 ? std::min(amount, 1.0) : 0.0; }

// The amount scales decibels, not the linear factor: broadcast's 3.5 dB bell at amount 0.5 becomes
// 1.75 dB. The high-pass has no gain to scale, so any amount that gets this far applies it in
// full.
BiquadDesign band_design(const Band& band, double amount, double sample_rate) {
  const double gain_db = band.gain_db * amount;
  switch (band.kind) {
    case K::highPass: return high_pass_design(sample_rate, limited_cutoff(sample_rate, band.frequency_hz));
    case K::lowShelf: return low_shelf_design(sample_rate, band.frequency_hz, gain_db);
    case K::peaking: return peaking_design(sample_rate, band.frequency_hz, band.q, gain_db);
    case K::highShelf: return high_shelf_design(sample_rate, band.frequency_hz, gain_db);
  }
  // Reached only by a value outside the enumerators; it gives the function a result on every path.
  return high_pass_design(sample_rate, band.frequency_hz);
}

// Biquad::run over frames × N interleaved samples, with the state of the N channels in locals so the compilers
// keep it in registers and the channels' recursions overlap.
template <std::size_t N>
void run_frames(const BiquadCoefficients& k, double* state, float* s, std::size_t frames) {
  double z1[N], z2[N];
  // The state is stored in pairs, so channel c has z1 at 2c and z2 at 2c + 1.
  for (std::size_t c = 0; c < N; ++c) z1[c] = state[2 * c], z2[c] = state[2 * c + 1];
  for (std::size_t f = 0; f < frames; ++f, s += N) {
    for (std::size_t c = 0; c < N; ++c) s[c] = static_cast<float>(Biquad::step(k, s[c], z1[c], z2[c]));
  }
  // Without this copy back the next call would resume from old state and the output would depend
  // on the block sizes.
  for (std::size_t c = 0; c < N; ++c) state[2 * c] = z1[c], state[2 * c + 1] = z2[c];
}

}  // namespace

Biquad Biquad::from(const std::array<double, 3>& b, const std::array<double, 3>& a, std::size_t channels) {
  return Biquad(BiquadCoefficients::from(b, a), channels);
}

void Biquad::process(std::span<float> samples, std::size_t frames) {
  const std::size_t n = channels();
  // Dividing the sample count avoids the overflow that frames × n could have, and the test of n
  // first avoids a division by zero. Nine stereo samples hold 9 / 2 = 4 frames, so asking for 5
  // stops the program.
  if (n != 0 && frames > samples.size() / n) stop_program("Biquad was given fewer samples than its frames need");
  switch (n) {
    case 1: run_frames<1>(k_, state_.data(), samples.data(), frames); break;
    case 2: run_frames<2>(k_, state_.data(), samples.data(), frames); break;
    // Other channel counts go through run() with the same arithmetic on the stored state. With no
    // channels the inner loop has nothing to do.
    default:
      for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t c = 0; c < n; ++c) {
          float& x = samples[f * n + c];
          x = static_cast<float>(run(x, c));
        }
  }
}

std::vector<Biquad> EqPreset::filters(std::string_view name, std::size_t channels, double amount, double sample_rate) {
  amount = unit_amount(amount);
  const auto preset = std::find_if(std::begin(presets), std::end(presets), [&](auto& p) { return p.name == name; });
  // An amount of 0 returns no sections at all, so the high-pass goes too, although it would be at
  // full effect for the smallest amount above 0.
  if (amount == 0 || preset == std::end(presets)) return {};
  std::vector<Biquad> out;
  out.reserve(preset->bands.size());
  for (const Band& band : preset->bands) out.push_back(Biquad::from(band_design(band, amount, sample_rate), channels));
  return out;
}

DeEsser DeEsser::create(std::size_t channels, double sample_rate, double frequency_hz, double threshold_db,
                        double amount) {
  // Checked before construction because process() divides by the channel count.
  if (channels == 0) stop_program("DeEsser needs at least one channel");
  return DeEsser(channels, sample_rate, frequency_hz, threshold_db, amount);
}

// Both crossover filters share one frequency, and each is stored once although it is applied twice
// per band. The envelopes rise within about 1 ms and fall over 60 ms, the reduction sets in over 2
// ms and lets go over 50 ms, so it follows an "s" quickly and releases it gently.
DeEsser::DeEsser(std::size_t channels, double sample_rate, double frequency_hz, double threshold_db, double amount)
    : channels_(channels),
      low_(low_pass_design(sample_rate, frequency_hz).normalized()),
      high_(high_pass_design(sample_rate, frequency_hz).normalized()),
      crossover_(channels, CrossoverState{}),
      low_band_(channels),
      high_band_(channels),
      sidechain_(Biquad::from(low_pass_design(sample_rate, 9000), 1)),
      envelope_attack_(hold_coefficient(sample_rate, 0.001)),
      envelope_release_(hold_coefficient(sample_rate, 0.06)),
      reduction_attack_(hold_coefficient(sample_rate, 0.002)),
      reduction_release_(hold_coefficient(sample_rate, 0.05)),
      max_reduction_db_(12.0 * unit_amount(amount)),
      threshold_db_(threshold_db) {}

void DeEsser::process(std::span<float> samples) {
  const std::size_t frames = samples.size() / channels_;
  switch (channels_) {
    case 1: run_frames<1>(samples.data(), frames); break;
    case 2: run_frames<2>(samples.data(), frames); break;
    default: run_frames<0>(samples.data(), frames); break;
  }
}

// For one and two channels the crossover state and the bands live in locals for the length of the call, so the
// compilers keep them in registers.
template <std::size_t N>
void DeEsser::run_frames(float* s, std::size_t frames) {
  const std::size_t n = N ? N : channels_;
  const auto count = static_cast<double>(n);
  // With N = 0 these arrays are empty and the pointers below stay on the member vectors, which are
  // sized for any channel count.
  std::array<CrossoverState, N> local_state;
  std::array<double, N> local_low, local_high;
  CrossoverState* z = crossover_.data();
  double* low = low_band_.data();
  double* high = high_band_.data();
  if constexpr (N > 0) {
    std::copy_n(crossover_.begin(), N, local_state.begin());
    z = local_state.data(), low = local_low.data(), high = local_high.data();
  }
  for (std::size_t f = 0; f < frames; ++f, s += n) {
    double high_sum = 0, input_sum = 0;
    for (std::size_t c = 0; c < n; ++c) {
      const double x = s[c];
      CrossoverState& st = z[c];
      // State entries 0 to 3 belong to the two low-pass passes and 4 to 7 to the two high-pass
      // ones. The output of the first pass feeds the second.
      low[c] = Biquad::step(low_, Biquad::step(low_, x, st[0], st[1]), st[2], st[3]);
      high[c] = Biquad::step(high_, Biquad::step(high_, x, st[4], st[5]), st[6], st[7]);
      high_sum += high[c];
      input_sum += x;
    }
    // The gain needs the sums over all channels, so the bands are kept until a second loop mixes
    // them. Using one gain for the frame keeps the balance between channels.
    const double gain = high_band_gain(high_sum / count, input_sum / count);
    for (std::size_t c = 0; c < n; ++c) s[c] = static_cast<float>(low[c] + gain * high[c]);
  }
  // Only the filter state has to outlive the call; the band values are rewritten for every frame.
  if constexpr (N > 0) std::copy_n(local_state.begin(), N, crossover_.begin());
}

double DeEsser::high_band_gain(double high_mean, double input_mean) {
  const double side = sidechain_.run(high_mean, 0);
  const double e = side * side, m = input_mean * input_mean;
  // A rising input uses the attack coefficient and a falling one the release. Both envelopes hold
  // power, so their difference in dB below is the sibilance relative to the full band.
  sibilance_envelope_ =
      e + (e > sibilance_envelope_ ? envelope_attack_ : envelope_release_) * (sibilance_envelope_ - e);
  full_envelope_ = m + (m > full_envelope_ ? envelope_attack_ : envelope_release_) * (full_envelope_ - m);

  const double full_db = floored_power_db(full_envelope_);
  const double ratio = floored_power_db(sibilance_envelope_) - full_db;
  // The reduction grows over the 6 dB above the threshold, and only while there is sound at all.
  const double target =
      full_db >= -55.0 ? max_reduction_db_ * std::clamp((ratio - threshold_db_) / 6.0, 0.0, 1.0) : 0.0;
  // With a threshold of -12 dB, a ratio of -9 dB is 3 dB over, half of the 6 dB ramp, so at amount
  // 1 the target is 6 dB. When the sound drops under -55 dB the target becomes 0, and the
  // reduction fades out at the release rate instead of jumping.
  reduction_db_ = target + (target > reduction_db_ ? reduction_attack_ : reduction_release_) * (reduction_db_ - target);
  return db_gain(-reduction_db_);
}

Leveler Leveler::with_lookahead(std::size_t channels, double sample_rate, double target_db, double range_db,
                                double gate_db, double amount, double lookahead_seconds) {
  // Checked before construction because process() and delay() divide by the channel count.
  if (channels == 0) stop_program("Leveler needs at least one channel");
  return Leveler(channels, sample_rate, target_db, range_db, gate_db, amount, lookahead_seconds);
}

// The delay line starts as zeros, which is the silence at the head of the output. Power is
// smoothed over 0.4 s and the gain over 0.8 s, starting at 0 dB. The range must not be negative,
// since std::clamp needs its lower bound to be no greater than its upper one; the comparison also
// turns not-a-number into 0.
Leveler::Leveler(std::size_t channels, double sample_rate, double target_db, double range_db, double gate_db,
                 double amount, double lookahead_seconds)
    : channels_(channels),
      detector_section_(Biquad::from(high_pass_design(sample_rate, limited_cutoff(sample_rate, 100)), 1)),
      delay_line_(channels * lookahead_frames(sample_rate, lookahead_seconds)),
      power_coefficient_(hold_coefficient(sample_rate, 0.4)),
      gain_coefficient_(hold_coefficient(sample_rate, 0.8)),
      target_db_(target_db),
      range_db_(range_db > 0 ? range_db : 0.0),
      gate_db_(gate_db),
      amount_(unit_amount(amount)) {}

void Leveler::process(std::span<float> samples) {
  const std::size_t n = channels_;
  const std::size_t frames = samples.size() / n;
  const auto count = static_cast<double>(n);
  float* s = samples.data();
  for (std::size_t f = 0; f < frames; ++f, s += n) {
    double sum = 0;
    for (std::size_t c = 0; c < n; ++c) sum += s[c];
    const double y = detector_section_.run(sum / count, 0), y2 = y * y;
    power_ = y2 + power_coefficient_ * (power_ - y2);
    const double level = floored_power_db(power_);
    // Pauses and breaths, well under the target, neither raise nor lower the gain.
    if (!(level < target_db_ - gate_db_)) {
      // The range limits the correction before the amount scales it. For a target of -20 dB and a
      // level of -30 dB, a range of 6 and amount 1 give 6 dB, while a range of 12 and amount 0.5
      // give 5 dB.
      const double wanted = std::clamp(target_db_ - level, -range_db_, range_db_) * amount_;
      gain_db_ = wanted + gain_coefficient_ * (gain_db_ - wanted);
    }
    // Measured up to the frame now entering but applied to the one leaving the delay line, which
    // is what gives the look-ahead.
    const auto gain = static_cast<float>(db_gain(gain_db_));
    float* slot = &delay_line_[position_ * n];
    for (std::size_t c = 0; c < n; ++c) {
      // The old sample must be read before the new one takes its slot.
      const float leaving = slot[c];
      slot[c] = s[c];
      s[c] = leaving * gain;
    }
    // The position counts frames and the line's size counts samples, hence the factor n. In stereo
    // with 240 frames, the step to 240 gives 480, the full size, and wraps to 0.
    if (++position_ * n == delay_line_.size()) position_ = 0;
  }
}

}  // namespace corvelin::render::voice_dsp
