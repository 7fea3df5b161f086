/*
 * Stretches sound by taking analysis frames from the input at one spacing and overlap-adding them
 * to the output at another, with phases carried on so that the overlaps agree. `append` queues
 * input, and `pull` runs `synthesize` for each channel while enough input is held, then hands out
 * the frames no later window can touch. Positions are absolute frames; both buffers hold only a
 * moving part of the sound, starting at `input_start_` and `output_start_`. Each synthesis frame
 * builds on the phases left by the one before, so they must run in order, once per channel.
 */
#include "media/sound/stretch/stretch.h"

#include <algorithm>
#include <cmath>

#include "core/numeric/saturating.h"
#include "core/program_stop.h"

namespace corvelin::av::audio::stretch {

namespace {

constexpr std::uint32_t log2_size = 11;
// A real transform of 2048 points has bins 0 to 1024.
constexpr std::size_t bins = 1025;
constexpr std::int64_t half_window = 1024;
constexpr std::int64_t window = 2048;
// The last input frame an analysis centred on F reads is F + 1151 (the second spectrum starts 128 later).
constexpr std::int64_t lookahead = half_window + vocoder::analysis_gap;

// Lengths beyond the signed range stop at INT64_MAX, since a plain cast would make them negative
// and end the loops at once.
std::int64_t as_signed(std::uint64_t n) {
  return static_cast<std::int64_t>(std::min<std::uint64_t>(n, static_cast<std::uint64_t>(INT64_MAX)));
}

}  // namespace

// Lengths of zero count as one in the ratio, so 0 frames in and 4 out give 0.25 and nothing
// divides by zero. The synthesis halves have 1024 entries, one fewer than the bins, because bins 0
// and 1024 share entry 0.
Stretch::Stretch(std::size_t channels, std::uint64_t input_frames, std::uint64_t output_frames)
    : fft_(dsp::Fft::create(log2_size)),
      gain_(vocoder::round_trip_gain(fft_)),
      channels_(channels),
      input_frames_(input_frames),
      output_frames_(output_frames),
      ratio_(static_cast<double>(std::max<std::uint64_t>(input_frames, 1)) /
             static_cast<double>(std::max<std::uint64_t>(output_frames, 1))),
      state_(channels, Channel{std::vector<double>(bins, 0.0),
                               std::vector<std::uint32_t>(bins, unlocked),
                               std::vector<double>(bins, 0.0),
                               std::vector<double>(bins, 0.0),
                               {}}),
      magnitudes_(bins),
      phases_a_(bins),
      synth_re_(bins - 1),
      synth_im_(bins - 1) {
  // Frame counts are found by dividing by the channel count.
  if (channels == 0) stop_program("a stretch needs at least one channel");
}

void Stretch::append(std::span<const float> samples) {
  const std::int64_t end = as_signed(input_frames_);
  const std::int64_t held_end = input_start_ + held_frames();
  const auto frames = static_cast<std::int64_t>(samples.size() / channels_);
  // Only what still fits the declared length is kept: with 10000 input frames and input received
  // up to 8192, a block of 2048 adds 1808. Once the end is reached this is 0.
  const std::int64_t kept = std::clamp<std::int64_t>(end - held_end, 0, frames);
  input_.insert(input_.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(kept) * channels_);
}

// The view points into `input_`, so it must not be used after an append or after `pull` drops
// input.
vocoder::SoundView Stretch::held() const {
  return {input_.data(), input_start_, held_frames(), as_signed(input_frames_), channels_};
}

vocoder::Spectrum Stretch::spectrum(std::int64_t position, std::size_t channel) {
  return vocoder::spectrum_of(vocoder::windowed_transform(fft_, scratch_, held(), position, channel));
}

std::vector<float> Stretch::pull() {
  const std::int64_t total = as_signed(output_frames_);
  const std::int64_t input_end = as_signed(input_frames_);
  // The output frame on which the next synthesis window is centred.
  auto hop_frame = [this] { return saturating_mul(static_cast<std::int64_t>(hop_count_), vocoder::synthesis_hop); };

  // A window matters as long as it starts before the end of the output: for a total of 1, centres
  // up to output frame 1024 still run.
  while (hop_frame() - half_window < total) {
    const auto centre = round_half_away<std::int64_t>(static_cast<double>(hop_frame()) * ratio_);
    // At the first centre, 0, this asks for 1152 frames. Near the end it is capped at the input's
    // length, as what lies beyond is silence and no more feeding will come.
    const std::int64_t needed = std::min(input_end, saturating_add(centre, lookahead));
    if (input_start_ + held_frames() < needed) break;

    const std::int64_t output_at = hop_frame() - half_window;
    const auto wanted = static_cast<std::size_t>(output_at + window - output_start_) * channels_;
    // New room is zeroed because `synthesize` adds to what is there.
    if (output_.size() < wanted) output_.resize(wanted, 0.0);
    for (std::size_t c = 0; c < channels_; ++c) synthesize(centre, output_at, c);

    // Counted only after all channels are done, since `synthesize` takes hop 0 as the first frame
    // of its channel.
    ++hop_count_;
    // Centres never move back, so input before the next window's start is finished with: for a
    // next centre of 3000, frames before 1976 go. When the window starts beyond what is held, only
    // the held frames are dropped, which keeps `input_start_` in step with the next append.
    const std::int64_t next_start =
        round_half_away<std::int64_t>(ratio_ * static_cast<double>(hop_frame())) - half_window;
    if (input_start_ < next_start) {
      const std::int64_t drop = std::min(held_frames(), next_start - input_start_);
      input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(drop) * channels_);
      input_start_ += drop;
    }
  }

  // Later windows start at the next hop's start or after it, so everything before that has
  // received all its parts.
  const std::int64_t complete = std::min(total, hop_frame() - half_window);
  const auto from = static_cast<std::int64_t>(emitted_);
  // Also the way out in the first hops, when only frames before output frame 0 are finished.
  if (complete <= from) return {};
  std::vector<float> out;
  out.reserve(static_cast<std::size_t>(complete - from) * channels_);
  for (std::int64_t f = from; f < complete; ++f) {
    const auto at = static_cast<std::size_t>(f - output_start_) * channels_;
    for (std::size_t c = 0; c < channels_; ++c) {
      out.push_back(at + c < output_.size() ? static_cast<float>(output_[at + c]) : 0.0f);
    }
  }
  // On the first handout this also removes the 1024 lead-in frames before output frame 0: for
  // `complete` at 512, 1536 frames go.
  const auto used = std::min(output_.size(), static_cast<std::size_t>(complete - output_start_) * channels_);
  output_.erase(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(used));
  output_start_ = complete;
  emitted_ = static_cast<std::uint64_t>(complete);
  return out;
}

// A locked bin was turned by the same angle as its peak, so its phase is its own analysis phase
// plus that turn. With the peak moved from 1.0 to 3.0 and the bin analysed at 0.5, this gives 2.5.
double Stretch::last_phase(const Channel& state, std::size_t k) const {
  const std::uint32_t r = state.locked_to[k];
  if (r == unlocked) return state.phase[k];
  return vocoder::wrap_phase(state.peak_phase[r] + vocoder::bin_phase(state.analysis, k) - state.peak_analysis[r]);
}

namespace {

// Bins [from, to] of `a` turned by (tr, ti) into the packed halves.
void put_turned(const dsp::SplitComplex& a, std::size_t from, std::size_t to, double tr, double ti, float* synth_re,
                float* synth_im) {
  // Bins 0 and 1024 are real and packed as the two halves of entry 0. Each keeps only the real
  // part of its turned value, and is taken out of the range so that the loop below doesn't treat
  // entry 0 as a complex bin or run past the last entry.
  if (from == 0) {
    synth_re[0] = static_cast<float>(static_cast<double>(a.re[0]) * tr - 0.0 * ti);
    from = 1;
  }
  if (to == bins - 1) {
    synth_im[0] = static_cast<float>(static_cast<double>(a.im[0]) * tr - 0.0 * ti);
    --to;
  }
  for (std::size_t k = from; k <= to; ++k) {
    const auto re = static_cast<double>(a.re[k]), im = static_cast<double>(a.im[k]);
    synth_re[k] = static_cast<float>(re * tr - im * ti);
    synth_im[k] = static_cast<float>(re * ti + im * tr);
  }
}

}  // namespace

// Adds one window of one channel to the output at `output_at`, for which `pull` has already made
// room. The phase advance between two spectra taken a short gap apart gives each peak's true
// frequency, which sets how far its phase moves over one hop.
void Stretch::synthesize(std::int64_t centre, std::int64_t output_at, std::size_t channel) {
  const vocoder::SoundView sound = held();
  Channel& state = state_[channel];
  vocoder::windowed_transform(fft_, scratch_, sound, centre - half_window, channel, a_);
  const auto hop = static_cast<double>(vocoder::synthesis_hop);
  constexpr std::size_t size = 2 * (bins - 1);

  // Every bin's new phase is A's phase turned by a rotation: zero on the first frame, the peak's own for
  // peaks and the bins locked to them. The rotated bin is A's complex value times that turn.
  if (hop_count_ == 0) {
    for (std::size_t k = 0; k < bins; ++k) {
      state.phase[k] = vocoder::wrap_phase(vocoder::bin_phase(a_, k));
      state.locked_to[k] = unlocked;
    }
    // A turn of (1, 0) leaves the spectrum as it is.
    put_turned(a_, 0, bins - 1, 1.0, 0.0, synth_re_.data(), synth_im_.data());
  } else {
    magnitudes_[0] = vocoder::bin_magnitude(a_, 0);
    magnitudes_[bins - 1] = vocoder::bin_magnitude(a_, bins - 1);
    for (std::size_t k = 1; k + 1 < bins; ++k) {
      const auto re = static_cast<double>(a_.re[k]), im = static_cast<double>(a_.im[k]);
      magnitudes_[k] = std::sqrt(re * re + im * im);
    }
    vocoder::windowed_transform(fft_, scratch_, sound, centre - half_window + vocoder::analysis_gap, channel, b_);
    vocoder::find_peaks(magnitudes_, false, peaks_);
    if (peaks_.empty()) {
      for (std::size_t k = 0; k < bins; ++k) phases_a_[k] = vocoder::bin_phase(a_, k);
      // With no peak to follow, each bin advances by its own frequency. Phases can be replaced in
      // place because `last_phase` reads no other bin's `phase`, but the locks must stay until the
      // loop ends, as it reads them too.
      for (std::size_t k = 0; k < bins; ++k) {
        const double advanced = last_phase(state, k) + hop * vocoder::instantaneous_frequency(
                                                                 phases_a_[k], vocoder::bin_phase(b_, k), k, size);
        state.phase[k] = vocoder::wrap_phase(advanced);
        const double turn = state.phase[k] - phases_a_[k];
        put_turned(a_, k, k, std::cos(turn), std::sin(turn), synth_re_.data(), synth_im_.data());
      }
      std::fill(state.locked_to.begin(), state.locked_to.end(), unlocked);
    } else {
      // The peaks' new phases, from the last frame's state before any of it is overwritten.
      advanced_.clear();
      peak_a_.clear();
      for (const std::size_t k : peaks_) {
        const double a = vocoder::bin_phase(a_, k);
        peak_a_.push_back(a);
        advanced_.push_back(last_phase(state, k) +
                            hop * vocoder::instantaneous_frequency(a, vocoder::bin_phase(b_, k), k, size));
      }
      // Each bin follows the nearer peak; on a tie the lower.
      std::size_t from = 0;
      for (std::size_t j = 0; j < peaks_.size(); ++j) {
        const std::size_t r = peaks_[j];
        // Peaks at 10 and 14 split after bin 12, the tie, and peaks at 10 and 15 also after 12.
        // The first region starts at bin 0 and the last ends at 1024, so every bin is written
        // once.
        const std::size_t to = j + 1 < peaks_.size() ? (r + peaks_[j + 1]) / 2 : bins - 1;
        const double turn = advanced_[j] - peak_a_[j];
        put_turned(a_, from, to, std::cos(turn), std::sin(turn), synth_re_.data(), synth_im_.data());
        std::fill(state.locked_to.begin() + static_cast<std::ptrdiff_t>(from),
                  state.locked_to.begin() + static_cast<std::ptrdiff_t>(to) + 1, static_cast<std::uint32_t>(r));
        // Must follow the fill, which has just locked the peak to itself.
        state.locked_to[r] = unlocked;
        state.phase[r] = vocoder::wrap_phase(advanced_[j]);
        state.peak_phase[r] = advanced_[j];
        state.peak_analysis[r] = peak_a_[j];
        from = to + 1;
      }
      // Keeps this frame's spectrum for `last_phase` without a copy. It comes last because the
      // turns above read `a_` and the peaks' phases needed the old spectrum.
      std::swap(state.analysis, a_);
    }
  }

  fft_.inverse(synth_re_, synth_im_, frame_);
  const std::vector<float>& w = vocoder::hann_window();
  // The Hann window is applied before the transform and again here, and squared Hann windows a
  // quarter of their length apart add up to 1.5. Dividing by that and by the transform's round
  // trip restores the input's level.
  const double scale = 1.0 / (1.5 * gain_);
  double* out = output_.data() + static_cast<std::size_t>(output_at - output_start_) * channels_ + channel;
  for (std::size_t n = 0; n < vocoder::window_frames; ++n) {
    out[n * channels_] += static_cast<double>(frame_[n]) * static_cast<double>(w[n]) * scale;
  }
}

}  // namespace corvelin::av::audio::stretch
