#pragma once
// DeepFilterNet 3 denoising 48 kHz speech as it streams. Callers push interleaved blocks of any length and get
// denoised samples back in the same layout: output sample k belongs to input sample k, it only comes out later.
//
// The sound is cut into 960-sample frames advancing by 480-sample hops. Every hop is analysed into the model's
// ERB and deep-filter features; the model runs on batches of frames; its band gains and filter coefficients are
// applied to the spectra and overlap-add makes the sound again. With a batch of one, output trails input by three
// hops plus what is left of an unfinished hop (at most 1919 samples); `finish` flushes the rest so every pushed
// sample comes out exactly once.

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "core/result.h"
#include "media/deep_filter/deep_filter_model.h"
#include "media/io/facts/media_error.h"
#include "media/sound/dsp/real_fft.h"

namespace corvelin::deep_filter {

inline constexpr std::size_t kWindowSize = 960;
inline constexpr std::size_t kHop = kWindowSize / 2;
inline constexpr std::size_t kBins = kWindowSize / 2 + 1;
// Output samples per channel that belong before the first input sample.
inline constexpr std::size_t kLeadingSamples = kHop;

// How much processing a frame gets, by the model's local SNR for it (dB).
struct DenoiseGates {
  float min_db = -15;     // below: silenced
  float max_erb_db = 35;  // above: passes unchanged
  float max_df_db = 35;   // above: no deep filter
};

// The net a stream runs: borrowed (the caller keeps it alive for as long as the stream) or owned.
using NetHeld = std::variant<std::reference_wrapper<DeepFilterNet>, std::unique_ptr<DeepFilterNet>>;

// What every channel shares: the window, the bands and the transforms with their work memory.
struct Dsp {
  std::array<float, kWindowSize> window{};  // Vorbis
  std::array<std::size_t, kErbBands> erb_widths{};
  dsp::RealFft<float> fft;
  dsp::FftVector<float> frame;
  dsp::FftVector<std::complex<float>> bins;
  float wnorm = 1.0f / static_cast<float>(kWindowSize);
  float alpha = 0.99f;

  static Dsp make();
};

// One sound channel's state, its queues of analysed frames not yet run and its work memory.
struct Channel {
  std::array<float, kHop> analysis_memory{};     // the previous hop's input
  std::array<float, kHop> synthesis_memory{};    // the second half of the previous output frame
  std::array<float, kErbBands> erb_norm{};       // running band levels, dB
  std::array<float, kSpectrumBins> unit_norm{};  // running magnitudes of the deep-filter bins
  std::vector<std::complex<float>> spectra;      // kBins per frame, scaled, oldest first
  std::vector<float> erb_features;               // kErbBands per frame not yet run
  std::vector<float> spec_real;                  // kSpectrumBins per frame not yet run
  std::vector<float> spec_imag;

  std::vector<float> feat_erb;  // one run's inputs
  std::vector<float> feat_spec;
  ModelOutput output;        // and outputs
  std::vector<float> block;  // the samples synthesised in one run

  // The state before the first hop.
  static Channel initial();
};

class DeepFilterStream {
 public:
  // Takes the net, zeroing every carried state of its graphs, so a net serves one stream at a time. One channel
  // per channel of the net; the model runs once `batch` frames (at least 1) are waiting.
  static DeepFilterStream held(NetHeld net, DenoiseGates gates, std::size_t batch);

  // `samples` is interleaved with channel_count() channels and holds whole frames of them. Released output is
  // appended to `out` in the same layout. A failed model run is returned as it came; the stream is then spent.
  Result<void, MediaError> push(std::span<const float> samples, std::vector<float>& out);
  // Flushes the rest: afterwards `out` has received as many samples per channel as were pushed in all.
  Result<void, MediaError> finish(std::vector<float>& out);

  std::size_t channel_count() const { return channels_.size(); }

 private:
  DeepFilterStream(NetHeld net, DenoiseGates gates, std::size_t batch, std::size_t channels);

  DeepFilterNet& net();
  // Analyses every whole hop of `pending_`, oldest first, and keeps what is left of an unfinished one.
  void analyse_pending();
  // Runs the oldest `frames` analysed frames through the model and appends what they release to `out`.
  Result<void, MediaError> run(std::size_t frames, std::vector<float>& out);
  // Frame t's spectrum of channel c, or none when it is before the history kept or not yet analysed.
  const std::complex<float>* spectrum(const Channel& channel, std::int64_t t) const;

  NetHeld net_;
  Dsp dsp_;
  std::vector<Channel> channels_;
  DenoiseGates gates_;
  std::size_t batch_;
  std::vector<float> pending_;
  std::array<float, kErbBands> gains_{};
  // Hops.
  std::uint64_t analysed_ = 0;
  std::uint64_t ran_ = 0;
  std::uint64_t first_spectrum_ = 0;
  // Samples per channel.
  std::uint64_t pushed_ = 0;
  std::uint64_t to_drop_ = kLeadingSamples;
  std::uint64_t emitted_ = 0;
};

}  // namespace corvelin::deep_filter
