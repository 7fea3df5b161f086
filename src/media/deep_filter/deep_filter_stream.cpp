/*
 * Denoises sound in half-overlapping frames: each hop becomes a spectrum and normalised features,
 * the model turns the features into gains and coefficients, and the altered spectra are
 * overlap-added back into samples. `push` queues input, lets `analyse_pending` consume the whole
 * hops and calls `run` for each full batch; `finish` pads with zeros and drains through the same
 * two methods. The channels advance in step, so one set of counters serves them all: `spectra`
 * holds frames [first_spectrum_, analysed_) and the feature queues hold [ran_, analysed_). The
 * buffers in `dsp_` are shared too, so channels are transformed one after another.
 */
#include "media/deep_filter/deep_filter_stream.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <numbers>
#include <type_traits>
#include <utility>

#include "media/deep_filter/erb_bands.h"

namespace corvelin::deep_filter {
namespace {

// The zeros `finish` adds make six whole hops out of what is pending: enough for the model's lookahead, the deep
// filter's two later frames and the overlap of the last frame.
constexpr std::size_t kFlushSamples = 6 * kHop;
// The deep filter looks two frames back and two ahead; the model's outputs for frame f come with input f + 2.
constexpr std::int64_t kLookahead = 2;
// Spectra kept behind the next frames to synthesise.
constexpr std::uint64_t kHistory = 4;

// `count` must not exceed the queue's size. What remains moves to the front, so index 0 is again
// the oldest frame not yet run.
void erase_front(std::vector<float>& queue, std::size_t count) {
  queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(count));
}

// The largest of the numbers met; values that aren't numbers are passed over.
void raise_to(float& largest, float value) {
  if (!std::isnan(value) && value > largest) largest = value;
}

}  // namespace

Dsp Dsp::make() {
  Dsp dsp{.fft = dsp::RealFft<float>::create(kWindowSize),
          .frame = dsp::FftVector<float>(kWindowSize),
          .bins = dsp::FftVector<std::complex<float>>(kBins)};
  for (std::size_t i = 0; i < kWindowSize; ++i) {
    const double s = std::sin(std::numbers::pi * (static_cast<double>(i) + 0.5) / static_cast<double>(kWindowSize));
    // Half a window later s * s becomes 1 - s * s, which turns this sine into a cosine, so
    // window[i]² + window[i + kHop]² = 1. Since the window is applied both before the forward and
    // after the inverse transform, overlapping halves of an unaltered sound add up to the input.
    dsp.window[i] = static_cast<float>(std::sin(std::numbers::pi / 2 * s * s));
  }
  dsp.erb_widths = DeepFilter::erb_widths();
  return dsp;
}

// The running norms need plausible starting values, or the first features would be far out of
// scale. Band levels start on a line from -60 dB to -90 dB, bin magnitudes on one from 0.001 to
// 0.0001; the latter stay above zero so that the first division by their root works even on
// silence.
Channel Channel::initial() {
  Channel channel;
  for (std::size_t i = 0; i < kErbBands; ++i)
    channel.erb_norm[i] = -60.0f - 30.0f * static_cast<float>(i) / static_cast<float>(kErbBands - 1);
  for (std::size_t i = 0; i < kSpectrumBins; ++i)
    channel.unit_norm[i] = 0.001f - 0.0009f * static_cast<float>(i) / static_cast<float>(kSpectrumBins - 1);
  return channel;
}

// A batch of 0 is raised to 1, because the loop in `push` would otherwise run on with nothing
// waiting.
DeepFilterStream::DeepFilterStream(NetHeld net, DenoiseGates gates, std::size_t batch, std::size_t channels)
    : net_(std::move(net)), dsp_(Dsp::make()), gates_(gates), batch_(std::max<std::size_t>(batch, 1)) {
  channels_.reserve(channels);
  for (std::size_t c = 0; c < channels; ++c) channels_.push_back(Channel::initial());
}

// An owned net must not be null, as it is dereferenced here.
DeepFilterStream DeepFilterStream::held(NetHeld net, DenoiseGates gates, std::size_t batch) {
  DeepFilterNet& model = std::visit(
      [](auto& held) -> DeepFilterNet& {
        if constexpr (std::is_same_v<std::decay_t<decltype(held)>, std::unique_ptr<DeepFilterNet>>)
          return *held;
        else
          return held.get();
      },
      net);
  // The graphs carry state from run to run, so what an earlier stream left behind would colour the
  // start of this one.
  for (Channels& channel : model.channels)
    for (Model* graph : {&channel.enc, &channel.erb, &channel.df})
      for (std::vector<float>& state : graph->state) std::fill(state.begin(), state.end(), 0.0f);
  // Read before `net` is moved into the stream.
  const std::size_t channels = model.channels.size();
  return DeepFilterStream(std::move(net), gates, batch, channels);
}

DeepFilterNet& DeepFilterStream::net() {
  if (auto* owned = std::get_if<std::unique_ptr<DeepFilterNet>>(&net_)) return **owned;
  return std::get<std::reference_wrapper<DeepFilterNet>>(net_).get();
}

Result<void, MediaError> DeepFilterStream::push(std::span<const float> samples, std::vector<float>& out) {
  const std::size_t count = channel_count();
  if (count == 0) return {};
  assert(samples.size() % count == 0 && "whole frames of every channel");
  pushed_ += samples.size() / count;
  pending_.insert(pending_.end(), samples.begin(), samples.end());
  // Leaves less than one hop per channel in `pending_`, which `finish` relies on when it counts
  // its padding.
  analyse_pending();
  while (analysed_ - ran_ >= batch_) TRY(run(batch_, out));
  return {};
}

Result<void, MediaError> DeepFilterStream::finish(std::vector<float>& out) {
  const std::size_t count = channel_count();
  if (count == 0) return {};
  const std::size_t pending_per_channel = pending_.size() / count;
  // Fills the unfinished hop as part of the six. After 1000 samples, 40 are pending, so 2840 zeros
  // are added per channel and exactly 2880 samples, six hops, are analysed.
  pending_.resize(pending_.size() + count * (kFlushSamples - pending_per_channel % kHop), 0.0f);
  analyse_pending();
  pending_.clear();

  // Taken before the runs below, since `run` raises `emitted_` by what it releases, padding
  // included.
  const std::uint64_t owed = pushed_ > emitted_ ? pushed_ - emitted_ : 0;
  // Collected apart from `out`, so that the padding's tail can be cut off and a failed run leaves
  // nothing of the flush in `out`.
  std::vector<float> flushed;
  while (analysed_ > ran_)
    TRY(run(static_cast<std::size_t>(std::min<std::uint64_t>(batch_, analysed_ - ran_)), flushed));
  const std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>(flushed.size(), count * owed));
  out.insert(out.end(), flushed.begin(), flushed.begin() + static_cast<std::ptrdiff_t>(keep));
  emitted_ = pushed_;
  return {};
}

// Needs at least one channel: with none, `hop` would be 0 and the loop would not end, which is why
// `push` and `finish` return early.
void DeepFilterStream::analyse_pending() {
  const std::size_t count = channel_count();
  const std::size_t hop = kHop * count;
  const float alpha = dsp_.alpha;
  const float rest = 1.0f - alpha;
  std::size_t offset = 0;
  for (; pending_.size() - offset >= hop; offset += hop) {
    for (std::size_t c = 0; c < count; ++c) {
      Channel& channel = channels_[c];
      for (std::size_t i = 0; i < kHop; ++i) {
        const float sample = pending_[offset + i * count + c];
        // The frame is the previous hop followed by this one. The memory has to be read here
        // before the new sample overwrites it below.
        dsp_.frame[i] = channel.analysis_memory[i] * dsp_.window[i];
        dsp_.frame[kHop + i] = sample * dsp_.window[kHop + i];
        channel.analysis_memory[i] = sample;
      }
      assert(dsp_.frame.size() == dsp_.fft.size() && "a forward FFT of the planned size");
      dsp_.fft.forward(dsp_.frame, dsp_.bins);
      // Scaled once, here, so the features and the stored spectra share the scale; `run` applies
      // no further factor after the inverse transform.
      for (std::complex<float>& bin : dsp_.bins) bin *= dsp_.wnorm;

      std::size_t start = 0;
      for (std::size_t b = 0; b < kErbBands; ++b) {
        const std::size_t width = dsp_.erb_widths[b];
        float power = 0;
        for (std::size_t k = start; k < start + width && k < kBins; ++k)
          power += dsp_.bins[k].real() * dsp_.bins[k].real() + dsp_.bins[k].imag() * dsp_.bins[k].imag();
        start += width;
        // Mean power of the band in dB. The 1e-10 keeps the logarithm finite and puts silence at
        // -100 dB, the value an empty band gets without dividing by zero.
        const float level = width == 0 ? -100.0f : 10.0f * std::log10(power / static_cast<float>(width) + 1e-10f);
        // The norm takes in the new level before it is subtracted. For silence in the first band
        // at the start: 0.01 * -100 + 0.99 * -60 = -60.4, and the feature is (-100 + 60.4) / 40 =
        // -0.99.
        channel.erb_norm[b] = rest * level + alpha * channel.erb_norm[b];
        channel.erb_features.push_back((level - channel.erb_norm[b]) / 40.0f);
      }
      for (std::size_t k = 0; k < kSpectrumBins; ++k) {
        const std::complex<float> bin = dsp_.bins[k];
        // The magnitude in double precision: as exact as a hypotenuse function, without its cost, and no square
        // overflows.
        const double re = bin.real(), im = bin.imag();
        const auto magnitude = static_cast<float>(std::sqrt(re * re + im * im));
        channel.unit_norm[k] = rest * magnitude + alpha * channel.unit_norm[k];
        // Divides by the root of the running magnitude, not by the magnitude itself, so louder
        // sound still gives larger features.
        const float scale = std::sqrt(channel.unit_norm[k]);
        channel.spec_real.push_back(bin.real() / scale);
        channel.spec_imag.push_back(bin.imag() / scale);
      }
      channel.spectra.insert(channel.spectra.end(), dsp_.bins.begin(), dsp_.bins.end());
    }
    ++analysed_;
  }
  // Erased once after the loop rather than per hop, so the remainder is moved only once.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The sign is tested first because a negative `t` would turn into a huge unsigned number. The
// pointer covers kBins values and holds only until `spectra` next grows or is trimmed.
const std::complex<float>* DeepFilterStream::spectrum(const Channel& channel, std::int64_t t) const {
  if (t < 0 || static_cast<std::uint64_t>(t) < first_spectrum_ || static_cast<std::uint64_t>(t) >= analysed_)
    return nullptr;
  return channel.spectra.data() + (static_cast<std::uint64_t>(t) - first_spectrum_) * kBins;
}

// `frames` may not exceed `analysed_ - ran_`. Every channel's model runs before any synthesis,
// because gating and gains need the largest values over all channels. If a later channel fails,
// earlier ones have already given up their features while `ran_` stands still, so the stream can't
// continue; `out` is still untouched then.
Result<void, MediaError> DeepFilterStream::run(std::size_t frames, std::vector<float>& out) {
  const std::size_t count = channel_count();
  for (std::size_t c = 0; c < count; ++c) {
    Channel& channel = channels_[c];
    assert(channel.erb_features.size() >= frames * kErbBands && "analysed features");
    channel.feat_erb.assign(channel.erb_features.begin(),
                            channel.erb_features.begin() + static_cast<std::ptrdiff_t>(frames * kErbBands));
    const auto spec_end = static_cast<std::ptrdiff_t>(frames * kSpectrumBins);
    channel.feat_spec.assign(channel.spec_real.begin(), channel.spec_real.begin() + spec_end);
    // The model's input holds the real parts of all frames first, then all the imaginary parts.
    channel.feat_spec.insert(channel.feat_spec.end(), channel.spec_imag.begin(), channel.spec_imag.begin() + spec_end);
    erase_front(channel.erb_features, frames * kErbBands);
    erase_front(channel.spec_real, frames * kSpectrumBins);
    erase_front(channel.spec_imag, frames * kSpectrumBins);
    // The last run's outputs go first, so their memory serves this run's.
    channel.output = {};
    channel.output = TRY(net().run(c, frames, channel.feat_erb, channel.feat_spec));
    assert(channel.output.lsnr.size() == frames && channel.output.mask.size() == frames * kErbBands &&
           channel.output.coefs.size() == frames * kCoefficientsPerFrame);
  }

  const auto old = static_cast<std::int64_t>(ran_);
  ran_ += frames;
  // Frames that can be synthesised now end two before the frames run. With a batch of one, the
  // first two runs give no block and the third gives frame 0; a first run of four frames gives
  // frames 0 and 1.
  const std::int64_t first = std::max<std::int64_t>(old - kLookahead, 0);
  const std::int64_t end = std::max<std::int64_t>(static_cast<std::int64_t>(ran_) - kLookahead, 0);
  const std::size_t blocks = static_cast<std::size_t>(end - first);
  for (Channel& channel : channels_) channel.block.resize(blocks * kHop);

  for (std::int64_t f = first; f < end; ++f) {
    // Output row r belongs to frame old + r - 2. In the very first run rows 0 and 1 would belong
    // to frames before the start, so frame 0 uses row 2.
    const auto row = static_cast<std::size_t>(f - old + kLookahead);
    // If no channel reports a number, this stays below any finite `min_db` and the frame is
    // silenced.
    float snr = -std::numeric_limits<float>::infinity();
    gains_.fill(-std::numeric_limits<float>::infinity());
    for (const Channel& channel : channels_) {
      raise_to(snr, channel.output.lsnr[row]);
      for (std::size_t b = 0; b < kErbBands; ++b) raise_to(gains_[b], channel.output.mask[row * kErbBands + b]);
    }
    const bool silence = snr < gates_.min_db;
    const bool erb_stage = silence || snr <= gates_.max_erb_db;
    // The limits themselves are inclusive: with the default gates, 35 dB still gets both stages
    // and -15 dB isn't silenced. The deep filter never runs without the band gains.
    const bool df_stage = !silence && snr <= gates_.max_erb_db && snr <= gates_.max_df_db;

    const std::size_t slot = static_cast<std::size_t>(f - first) * kHop;
    for (Channel& channel : channels_) {
      // Borrows the analysis buffer as work memory; the stored spectrum is copied, not altered,
      // because later frames' filters still read it.
      std::span<std::complex<float>> y(dsp_.bins);
      if (const std::complex<float>* x = spectrum(channel, f))
        std::copy(x, x + kBins, y.begin());
      else
        std::fill(y.begin(), y.end(), std::complex<float>{});

      if (erb_stage && silence) {
        // Assigned rather than multiplied, so a spectrum that isn't finite is silenced too.
        std::fill(y.begin(), y.end(), std::complex<float>{});
      } else if (erb_stage) {
        std::size_t start = 0;
        for (std::size_t b = 0; b < kErbBands; ++b) {
          const std::size_t stop = std::min(start + dsp_.erb_widths[b], kBins);
          for (std::size_t k = start; k < stop; ++k) y[k] *= gains_[b];
          start = stop;
        }
      }
      if (df_stage) {
        const float* coefs = channel.output.coefs.data() + row * kCoefficientsPerFrame;
        // Tap o reads frame f - 2 + o, so tap 2 is the frame itself. For f = 1, tap 0 would be
        // frame -1 and is null.
        std::array<const std::complex<float>*, kFilterTaps> taps{};
        for (std::size_t o = 0; o < kFilterTaps; ++o)
          taps[o] = spectrum(channel, f - kLookahead + static_cast<std::int64_t>(o));
        for (std::size_t k = 0; k < kSpectrumBins; ++k) {
          float re = 0;
          float im = 0;
          for (std::size_t o = 0; o < kFilterTaps; ++o) {
            if (taps[o] == nullptr) continue;  // before the start: a zero spectrum
            const std::complex<float> x = taps[o][k];
            // Coefficients lie bin by bin, then tap by tap, as pairs of real and imaginary part.
            const float cr = coefs[k * kFilterTaps * 2 + o * 2];
            const float ci = coefs[k * kFilterTaps * 2 + o * 2 + 1];
            re += x.real() * cr - x.imag() * ci;
            im += x.real() * ci + x.imag() * cr;
          }
          // Replaces the bin, band gain included: the sum was built from the stored spectra, so in
          // these low bins the deep filter's result alone counts.
          y[k] = {re, im};
        }
      }
      // The first and last bins of a real signal's spectrum are real, but a complex coefficient
      // can give bin 0 an imaginary part.
      y.front().imag(0.0f);
      y.back().imag(0.0f);
      assert(dsp_.frame.size() == dsp_.fft.size() && "an inverse FFT of the planned size");
      dsp_.fft.inverse(y, dsp_.frame);
      float* block = channel.block.data() + slot;
      // Adds the second half kept from the previous frame; only then may the next line replace it
      // with this frame's.
      for (std::size_t i = 0; i < kHop; ++i) block[i] = dsp_.frame[i] * dsp_.window[i] + channel.synthesis_memory[i];
      for (std::size_t i = 0; i < kHop; ++i) channel.synthesis_memory[i] = dsp_.frame[kHop + i] * dsp_.window[kHop + i];
    }
  }

  const std::size_t length = blocks * kHop;
  // The first block is the half window before the first input sample. The drop is counted down
  // across runs, so it happens once: 1920 samples in single-frame batches make two blocks, 960
  // samples, of which 480 are released.
  const auto skip = static_cast<std::size_t>(std::min<std::uint64_t>(to_drop_, length));
  to_drop_ -= skip;
  const std::size_t start = out.size();
  out.resize(start + (length - skip) * count);
  for (std::size_t c = 0; c < count; ++c) {
    const std::vector<float>& block = channels_[c].block;
    for (std::size_t i = skip; i < length; ++i) out[start + (i - skip) * count + c] = block[i];
  }
  emitted_ += length - skip;

  // What the next deep filter needs reaches back four frames from the frames run so far.
  const std::uint64_t keep_from = std::min(ran_ > kHistory ? ran_ - kHistory : 0, analysed_);
  // After ten frames run, the next to synthesise is frame 8, whose tap 0 reads frame 6, so frames
  // 0 to 5 can go. Every channel drops the same number, as they share `first_spectrum_`.
  if (keep_from > first_spectrum_) {
    const auto dropped = static_cast<std::ptrdiff_t>((keep_from - first_spectrum_) * kBins);
    for (Channel& channel : channels_)
      channel.spectra.erase(channel.spectra.begin(), channel.spectra.begin() + dropped);
    first_spectrum_ = keep_from;
  }
  return {};
}

}  // namespace corvelin::deep_filter
