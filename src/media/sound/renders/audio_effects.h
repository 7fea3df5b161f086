#pragma once
// A clip's dynamics effects ("compressor", "limiter", "voiceCleanup") as a processor chain, and the cached
// render of a clip's whole source sound through them that the mix plays instead of the source. Also the file
// stamp that stands for a source's version in the identities of every cached sound render.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/params/effect.h"
#include "core/result.h"
#include "media/plan/render_error.h"
#include "media/sound/dynamics/audio_dynamics.h"
#include "media/sound/dynamics/limiter.h"

namespace corvelin {
struct Clip;
class EffectRegistry;
}  // namespace corvelin

namespace corvelin::render::audio_effects {

using AudioEffectChainStage = std::variant<audio_dynamics::Compressor, limiter::TruePeakLimiter,
                                           audio_dynamics::HighPass, audio_dynamics::Expander>;

class AudioEffectChain {
 public:
  // The stages of the enabled dynamics effects in order, for interleaved sound of `channels` channels at the
  // rate, working gain_db above it; none when no effect builds a stage.
  static std::optional<AudioEffectChain> with_rate(std::span<const Effect> effects, const EffectRegistry& registry,
                                                   std::size_t channels, double gain_db, double sample_rate);

  // In place: the gain, every stage over the block's whole frames, the gain divided out. A block with fewer
  // samples than channels is left as it is. Allocates nothing.
  void process(std::span<float> samples);
  // Frames the output lags the input: each limiter's look-ahead plus 6.
  std::size_t latency() const;
  // The tail the limiters hold back: latency × channels samples of silence run through the chain.
  std::vector<float> flush();

  const std::vector<AudioEffectChainStage>& stages() const { return stages_; }
  std::size_t channels() const { return channels_; }
  double gain() const { return gain_; }

 private:
  std::vector<AudioEffectChainStage> stages_;
  std::size_t channels_ = 0;
  double gain_ = 1;
};

// "{modified}|{size}": the modification time in seconds since 1970 as the project JSON writes numbers ("0.0"
// before 1970 or when unreadable) and the size in bytes. A missing file stamps as "0.0|0".
std::string file_stamp(const std::filesystem::path& path);

// The clip's enabled audio effects of a dynamics type, in the clip's order.
std::vector<Effect> effects(const Clip& clip, const EffectRegistry& registry);

// "level {gain_db:.3}" and then, per enabled dynamics effect, "{type}({key=value,...})" of its resolved
// parameters in key order, all joined with "|". Numbers carry 4 decimals; other values their debug form.
std::string identity(std::span<const Effect> effects, const EffectRegistry& registry, double gain_db);

// The process-wide "dynamics" cache folder.
std::filesystem::path cache_folder();

// The cached render of the source through the effects at gain_db, made now when missing; the source path itself
// when the effects build no stage (nothing is written then).
Result<std::filesystem::path, RenderError> file(const std::filesystem::path& source, std::span<const Effect> effects,
                                                const EffectRegistry& registry, double gain_db);

// Writes the source through the chain into a stereo 48 kHz 24-bit file at output.
Result<void, RenderError> render(const std::filesystem::path& source, AudioEffectChain& chain,
                                 const std::filesystem::path& output);

// The next block of interleaved samples (whole frames), none at the end, or a failure.
using Pull = std::function<Result<std::optional<std::span<float>>, RenderError>()>;
using Write = std::function<Result<void, std::string>(std::span<const float>)>;

// Pulls every block through the chain and writes it with the chain's delay removed, then the flushed tail: as
// many frames come out as went in.
Result<void, RenderError> render_chain(AudioEffectChain& chain, std::size_t channels, const Pull& pull,
                                       const Write& write);

}  // namespace corvelin::render::audio_effects
