/*
 * Shifts the pitch of sound without changing its length, with a ratio that may vary over time.
 * shift walks overlapping windows 512 frames apart; for each channel, Shifter::add_frame moves the
 * bins around every spectral peak to their new frequency and adds the result to a shared overlap
 * buffer. Frames that no later window can reach go to the sink in order. render feeds this from a
 * job and writes a stereo file, dropping the pre-roll on the way. The rotations kept per channel
 * tie the windows together, so they must be added in order.
 */
#include "media/sound/stretch/pitch.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "core/numeric/saturating.h"
#include "core/program_stop.h"
#include "media/sound/files/caf_file.h"
#include "media/sound/files/caf_writer.h"

namespace corvelin::av::audio::pitch {

namespace {

constexpr std::uint32_t log2_size = 13;
constexpr std::size_t size = 8192;
constexpr std::size_t last_bin = size / 2;  // 4096
// The windows at −2560 and −2048 end before frame 0 and add nothing. The one at −1536 is the first
// to reach real sound, so frame 0 already gets its full four overlapping windows.
constexpr std::int64_t first_frame = -2560;
constexpr double rate = 48000.0;

}  // namespace

Shifter::Shifter(std::size_t channels)
    : fft_(dsp::Fft::create(log2_size)),
      gain_(vocoder::round_trip_gain(fft_)),
      channels_(channels),
      rotations_(channels, std::vector<double>(last_bin + 1, 0.0)),
      magnitudes_(last_bin + 1),
      out_re_(last_bin + 1),
      out_im_(last_bin + 1),
      synth_re_(last_bin),
      synth_im_(last_bin) {
  // The channel count is a divisor in spectrum and shift, and shift builds its Shifter before
  // dividing.
  if (channels == 0) stop_program("a pitch shift needs at least one channel");
}

vocoder::Spectrum Shifter::spectrum(std::span<const float> samples, std::int64_t position, std::size_t channel) {
  const auto frames = static_cast<std::int64_t>(samples.size() / channels_);
  const vocoder::SoundView sound{samples.data(), 0, frames, frames, channels_};
  return vocoder::spectrum_of(vocoder::windowed_transform(fft_, scratch_, sound, position, channel));
}

// Expects p to be one synthesis hop past the channel's previous call, since the stored rotation is
// advanced by exactly that much. The buffer starts at frame first and must reach the window's end
// if that lies beyond first.
void Shifter::add_frame(const vocoder::SoundView& sound, std::int64_t p, double ratio, std::size_t channel,
                        std::vector<double>& buffer, std::int64_t first) {
  std::vector<double>& rotation = rotations_[channel];
  const dsp::SplitComplex a = vocoder::windowed_transform(fft_, scratch_, sound, p, channel);
  for (std::size_t k = 0; k <= last_bin; ++k) magnitudes_[k] = vocoder::bin_magnitude(a, k);
  vocoder::find_peaks(magnitudes_, true, peaks_);
  if (peaks_.empty()) {
    // Silence breaks the phase history, so the next sound starts again from no rotation.
    std::fill(rotation.begin(), rotation.end(), 0.0);
    return;  // the frame adds silence
  }
  const dsp::SplitComplex b = vocoder::windowed_transform(fft_, scratch_, sound, p + vocoder::analysis_gap, channel);

  std::fill(out_re_.begin(), out_re_.end(), 0.0);
  std::fill(out_im_.begin(), out_im_.end(), 0.0);
  for (std::size_t i = 0; i < peaks_.size(); ++i) {
    const std::size_t peak = peaks_[i];
    // Each peak owns the bins up to midway to its neighbours, with no gap or overlap: for peaks 10
    // and 15 the first region ends at 12 and the second starts at 13.
    const std::size_t from = i == 0 ? 0 : (peaks_[i - 1] + peak) / 2 + 1;
    const std::size_t to = i + 1 == peaks_.size() ? last_bin : (peak + peaks_[i + 1]) / 2;
    const double f =
        vocoder::instantaneous_frequency(vocoder::bin_phase(a, peak), vocoder::bin_phase(b, peak), peak, size);
    // For 440 Hz at ratio 2 the move is another 440 Hz, or 440 × 8192 / 48000 ≈ 75 bins.
    const double moved = ratio * f - f;
    // Any shift beyond the spectrum's width moves every bin off it.
    const auto shift_bins = static_cast<std::ptrdiff_t>(
        std::clamp<std::int64_t>(round_half_away<std::int64_t>(moved * size / (2.0 * std::numbers::pi)),
                                 -static_cast<std::int64_t>(size), static_cast<std::int64_t>(size)));
    // The bins move by whole steps, so the phase must carry the exact frequency change from window
    // to window. The 440 Hz move adds 4.69 turns per hop, which wraps to −0.31. Regions don't
    // overlap, so rotation[peak] still holds the previous window's value.
    const double turn = vocoder::wrap_phase(moved * static_cast<double>(vocoder::synthesis_hop) + rotation[peak]);
    const std::complex<double> spin = std::polar(1.0, turn);
    for (std::size_t q = from; q <= to; ++q) {
      // Kept for the whole region, even for bins that land off the spectrum, so a peak that drifts
      // to a nearby bin carries on from the same rotation.
      rotation[q] = turn;
      const std::ptrdiff_t target = static_cast<std::ptrdiff_t>(q) + shift_bins;
      if (target < 0 || target > static_cast<std::ptrdiff_t>(last_bin)) continue;
      // m (cos, sin)(turn + phase) is the bin's own value turned.
      const std::complex<double> v = std::complex<double>(vocoder::bin_re(a, q), vocoder::bin_im(a, q)) * spin;
      // Added, not assigned, because regions moved by different amounts can land on the same bin.
      out_re_[static_cast<std::size_t>(target)] += v.real();
      out_im_[static_cast<std::size_t>(target)] += v.imag();
    }
  }

  // Packs the spectrum as the inverse expects: the Nyquist value goes into the imaginary slot of
  // bin 0, and the imaginary parts of both end bins are dropped.
  synth_re_[0] = static_cast<float>(out_re_[0]);
  synth_im_[0] = static_cast<float>(out_re_[last_bin]);
  for (std::size_t k = 1; k < last_bin; ++k) {
    synth_re_[k] = static_cast<float>(out_re_[k]);
    synth_im_[k] = static_cast<float>(out_im_[k]);
  }
  const std::vector<float> frame = fft_.inverse(synth_re_, synth_im_);
  const std::vector<float>& w = vocoder::hann_window();
  // The Hann window is applied twice, before the transform and after it. Four overlapping squared
  // windows add up to 4 × 3/8 = 1.5.
  const double scale = 1.0 / (1.5 * gain_);
  for (std::size_t n = 0; n < vocoder::window_frames; ++n) {
    const std::int64_t at = p + static_cast<std::int64_t>(n);
    // Frames before first have already been handed on or lie before the start of the sound.
    if (at < first) continue;
    buffer[static_cast<std::size_t>(at - first) * channels_ + channel] +=
        static_cast<double>(frame[n]) * static_cast<double>(w[n]) * scale;
  }
}

Result<void, std::string> shift(std::span<const float> samples, std::size_t channels, std::int64_t total_frames,
                                const RatioAt& ratio, const Sink& sink) {
  if (total_frames <= 0) return {};
  Shifter shifter(channels);
  const auto frames = static_cast<std::int64_t>(samples.size() / channels);
  const vocoder::SoundView sound{samples.data(), 0, frames, frames, channels};

  std::vector<double> buffer;  // overlap-add, from frame `handed` on
  std::vector<float> block;
  std::int64_t handed = 0;
  for (std::int64_t p = first_frame;;) {
    // The ratio is taken at the window's centre, but never before frame 0.
    double a = ratio(std::max<std::int64_t>(p + 1024, 0));
    if (!(std::isfinite(a) && a > 0)) a = 1.0;
    const std::int64_t reach = p + static_cast<std::int64_t>(vocoder::window_frames);
    // The check also keeps a negative difference from turning into a huge unsigned size in the
    // first windows.
    if (reach > handed) buffer.resize(std::max(buffer.size(), static_cast<std::size_t>(reach - handed) * channels));
    for (std::size_t c = 0; c < channels; ++c) shifter.add_frame(sound, p, a, c, buffer, handed);

    p += vocoder::synthesis_hop;
    // Later windows start at p or after, so everything before it is final. With 1000 frames in
    // total the sink gets 512, then 488.
    const std::int64_t ready = std::min(total_frames, p);
    if (ready > handed) {
      const auto count = static_cast<std::size_t>(ready - handed) * channels;
      block.resize(count);
      for (std::size_t i = 0; i < count; ++i) block[i] = static_cast<float>(i < buffer.size() ? buffer[i] : 0.0);
      buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(std::min(count, buffer.size())));
      handed = ready;
      // The block is reused for the next hop, so a sink must not hold on to the span. Its error
      // ends the shift.
      if (auto sent = sink(block); !sent) return sent;
    }
    if (p >= total_frames) return {};
  }
}

double job_ratio(const PitchJob& job, std::int64_t r) {
  // Frame r counts from the job's origin, in seconds; times before earliest use the value at
  // earliest. Twelve semitones give a ratio of 2, and a job without a semitone function gives 1.
  const double at = std::max(job.earliest, job.origin + static_cast<double>(r) / rate);
  return std::pow(2.0, (job.semitones ? job.semitones(at) : 0.0) / 12.0);
}

Result<void, std::string> render(const PitchJob& job) {
  auto writer = CafWriter::create(job.path, CafWriter::Format::Float32, 2, rate);
  if (!writer) return unexpected(writer.error().message());
  CafFile file(std::move(writer.value()));

  std::uint64_t dropped = 0;
  const Sink sink = [&](std::span<const float> samples) -> Result<void, std::string> {
    const std::size_t frames = samples.size() / 2;
    // With a pre-roll of 700, the first block of 512 is dropped whole and the second loses 188
    // frames. dropped never passes pre_roll, so the subtraction can't wrap.
    const auto skip = static_cast<std::size_t>(std::min<std::uint64_t>(frames, job.pre_roll - dropped));
    dropped += skip;
    if (skip == frames) return {};
    return file.write(samples.subspan(skip * 2));
  };
  const std::uint64_t total = job.pre_roll + job.frames;
  // A sum smaller than one of its parts has wrapped around; it is capped at the largest signed
  // count instead.
  const auto total_frames = static_cast<std::int64_t>(
      std::min<std::uint64_t>(total < job.pre_roll ? UINT64_MAX : total, static_cast<std::uint64_t>(INT64_MAX)));
  const RatioAt ratio = [&](std::int64_t r) { return job_ratio(job, r); };
  if (auto shifted = shift(job.samples, 2, total_frames, ratio, sink); !shifted) return shifted;
  return file.finish();
}

}  // namespace corvelin::av::audio::pitch
