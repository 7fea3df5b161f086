#pragma once
// The offline voice-chain render the mix plays in place of a clip's source sound: the clean-up results other
// jobs wrote (denoised voice, de-reverbed voice, the Auphonic re-synthesis) mixed with the source by weights,
// then the chain's own processors over the mix, as a stereo 48 kHz file in the shared "voice-chain" cache,
// named by the digest of everything it depends on. A loudness figure is kept beside each render.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "media/plan/render_error.h"

namespace corvelin {
struct VoiceChain;
}

namespace corvelin::render::voice_chain {

// A rendered clean-up of the source and how much of it to mix in (0 to 1).
struct WeightedVoice {
  std::filesystem::path path;
  double weight = 0;
};

struct DereverbInput {
  std::filesystem::path path;                    // the de-reverbed voice
  std::optional<std::filesystem::path> cleaned;  // the de-reverbed and then denoised voice
  double weight = 0;
};

// One input of the mix; the first of a list is always the source.
struct MixEntry {
  std::filesystem::path path;
  float weight = 0;

  friend bool operator==(const MixEntry&, const MixEntry&) = default;
};

namespace voice_chain_render {

// The process-wide "voice-chain" cache folder.
std::filesystem::path cache_folder();

// "level {:.3}|mix {denoised clause}|{steps}": the level, the denoised voice ("{path}|{stamp}|{weight:.6}" or
// "none") and the compact JSON of every enabled step other than loudness, in the chain's stored order, each
// with its strength written as 0 so that the strength never changes the render's name.
std::string identity(const VoiceChain& chain, const std::optional<WeightedVoice>& denoised, double level_db);
// Adds "|dereverb {path}|{stamp}|{weight:.6}|{cleaned path}|{stamp}" ("none" without a cleaned file).
std::string identity_with(const VoiceChain& chain, const std::optional<WeightedVoice>& denoised,
                          const std::optional<DereverbInput>& dereverb, double level_db);
// Adds "|auphonic {path}|{stamp}|{weight:.6}".
std::string identity_full(const VoiceChain& chain, const std::optional<WeightedVoice>& denoised,
                          const std::optional<DereverbInput>& dereverb, const std::optional<WeightedVoice>& auphonic,
                          double level_db);

// What is mixed, with what weights: the Auphonic voice alone against the source when there is one; else the
// source, de-reverbed, denoised and cleaned voices in the four products of their weights; else whichever of
// the two is given against the source.
std::vector<MixEntry> mix_weights(const std::filesystem::path& source, const std::optional<WeightedVoice>& denoised,
                                  const std::optional<DereverbInput>& dereverb);
std::vector<MixEntry> mix_weights_full(const std::filesystem::path& source,
                                       const std::optional<WeightedVoice>& denoised,
                                       const std::optional<DereverbInput>& dereverb,
                                       const std::optional<WeightedVoice>& auphonic);

// Writes the render into output: exactly the source's frame count, in step with it, the look-ahead removed.
Result<void, RenderError> render_full(const std::filesystem::path& source, const VoiceChain& chain,
                                      const std::optional<WeightedVoice>& denoised,
                                      const std::optional<DereverbInput>& dereverb,
                                      const std::optional<WeightedVoice>& auphonic, double level_db,
                                      const std::filesystem::path& output);

// The cached render, made now when missing. Failures carry the reader's, writer's or file system's text.
Result<std::filesystem::path, RenderError> file_full(const std::filesystem::path& source, const VoiceChain& chain,
                                                     const std::optional<WeightedVoice>& denoised,
                                                     const std::optional<DereverbInput>& dereverb,
                                                     const std::optional<WeightedVoice>& auphonic, double level_db);

// The integrated loudness of a render in LUFS: from its ".lufs" sidecar when that holds a number (none when the
// number is not finite), else measured now with level_db moving only the meter's gates, and the figure kept in
// the sidecar. None when the render cannot be read.
std::optional<double> loudness(const std::filesystem::path& render, double level_db);

// The weight of the denoised voice for a denoise strength: the amount, or the fallback for auto, read as a cap
// on how far the noise is lowered (1 without a cap).
double denoise_weight(bool is_amount, double amount, double fallback);

}  // namespace voice_chain_render
}  // namespace corvelin::render::voice_chain
