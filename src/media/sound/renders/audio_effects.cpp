/*
 * Turns a clip's enabled dynamics effects into a chain of processors and runs whole sound files
 * through it into cached copies. file() makes a key from the source path, its stamp and
 * identity(); where no render exists under it, render() opens both ends and leaves the block loop
 * to render_chain(). identity() and add_stages() both read parameters through resolved(), so key
 * and sound come from the same values. A chain carries sound over from block to block, so it
 * serves one pass, in order, flushed once at the end.
 */
#include "media/sound/renders/audio_effects.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>

#include "core/files/modification_date.h"
#include "core/files/project_folder.h"
#include "core/json/number_text.h"
#include "core/model/clip.h"
#include "core/overloaded.h"
#include "core/params/debug_text.h"
#include "core/params/effect.h"
#include "core/params/effect_registry.h"
#include "media/sound/dsp/dynamics_units.h"
#include "media/sound/files/create_file.h"
#include "media/sound/renders/render_cache.h"
#include "media/sound/renders/render_source.h"

namespace corvelin::render::audio_effects {
namespace {

using audio_dynamics::Compressor;
using audio_dynamics::Expander;
using audio_dynamics::HighPass;
using limiter::TruePeakLimiter;
using Params = std::map<std::string, ParamValue>;

constexpr double kRate = render_source::kRate;
constexpr std::size_t kChannels = render_source::kChannels;
// Part of each cache key: raise it when the same parameters start to sound different, or old
// renders will still be found.
constexpr int kVersion = 1;

// The definition's defaults with the effect's values over them, or the effect's own values for an unknown type.
Params resolved(const Effect& effect, const EffectRegistry& registry) {
  const EffectDefinition* definition = registry.definition(effect.type);
  return definition ? definition->resolved_params(effect) : effect.params;
}

// A missing key and a value that isn't a number both give the fallback, so a ratio stored as text
// counts as 3.
double number_or(const Params& params, const std::string& key, double fallback) {
  const auto found = params.find(key);
  const double* number = found == params.end() ? nullptr : found->second.as_number();
  return number ? *number : fallback;
}

// with_rate(), effects() and identity() share this test, so an effect that is switched off changes
// neither the sound nor the cache key.
bool is_dynamics(const Effect& effect) {
  static const std::set<std::string> types = EffectRegistry::dynamics_types();
  return effect.enabled && types.contains(effect.type);
}

// Milliseconds as the step-form coefficient of a time constant of at least 10 µs.
double coefficient_ms(double rate, double ms) { return step_coefficient(rate, std::max(ms / 1000.0, 0.00001)); }

void add_stages(const Effect& effect, const EffectRegistry& registry, std::size_t channels, double rate,
                std::vector<AudioEffectChainStage>& stages) {
  const Params p = resolved(effect, registry);
  if (effect.type == "limiter") {
    // A ceiling of 2 becomes 0 dB, one of -3 stays. A release of 100 ms becomes 0.1 s, and
    // anything under 1 ms counts as 1 ms.
    const double ceiling = std::min(number_or(p, "ceiling", -1), 0.0);
    const double release = std::max(number_or(p, "release", 100), 1.0) / 1000.0;
    stages.emplace_back(TruePeakLimiter::with(channels, rate, ceiling, 0.005, release));
  } else if (effect.type == "voiceCleanup") {
    // The high-pass goes first so that the expander measures sound whose lows are already cut. A
    // cutoff or range of 0 or less leaves that stage out, and with both out the effect adds
    // nothing.
    if (const double cutoff = number_or(p, "highPass", 80); cutoff > 0)
      stages.emplace_back(HighPass::create(channels, rate, cutoff));
    if (const double range = number_or(p, "expanderRange", 10); range > 0)
      stages.emplace_back(Expander{.detector_coefficient = step_coefficient(rate, 0.01),
                                   .channels = channels,
                                   .threshold_db = number_or(p, "expanderThreshold", -40),
                                   .range_db = range,
                                   .closing_coefficient = step_coefficient(rate, 0.15),
                                   .opening_coefficient = step_coefficient(rate, 0.002)});
  } else if (effect.type == "compressor") {
    // A ratio below 1 would expand rather than compress, so it is held at 1. At 48 kHz an attack
    // of 10 ms spans 480 frames and gives a coefficient of about 0.00208.
    stages.emplace_back(Compressor{.detector_coefficient = step_coefficient(rate, 0.01),
                                   .channels = channels,
                                   .threshold_db = number_or(p, "threshold", -14),
                                   .ratio = std::max(number_or(p, "ratio", 3), 1.0),
                                   .knee_db = std::max(number_or(p, "knee", 6), 0.0),
                                   .makeup_db = number_or(p, "makeup", 0),
                                   .attack_coefficient = coefficient_ms(rate, number_or(p, "attack", 10)),
                                   .release_coefficient = coefficient_ms(rate, number_or(p, "release", 200))});
  }
}

void scale(std::span<float> samples, float gain) {
  for (float& s : samples) s *= gain;
}

}  // namespace

std::optional<AudioEffectChain> AudioEffectChain::with_rate(std::span<const Effect> effects,
                                                            const EffectRegistry& registry, std::size_t channels,
                                                            double gain_db, double sample_rate) {
  AudioEffectChain chain;
  for (const Effect& effect : effects)
    if (is_dynamics(effect)) add_stages(effect, registry, channels, sample_rate, chain.stages_);
  // file() relies on this empty result to hand back the source path instead of rendering an
  // unchanged copy.
  if (chain.stages_.empty()) return std::nullopt;
  chain.channels_ = channels;
  chain.gain_ = db_gain(gain_db);
  return chain;
}

void AudioEffectChain::process(std::span<float> samples) {
  if (channels_ == 0 || samples.size() < channels_) return;
  const std::size_t frames = samples.size() / channels_;
  const auto gain = static_cast<float>(gain_);
  // The thresholds then act on the raised level: at 12 dB the stages see samples about 3.98 times
  // as large.
  if (gain != 1.0f) scale(samples, gain);
  for (AudioEffectChainStage& stage : stages_)
    std::visit(
        [&](auto& processor) {
          if constexpr (std::is_same_v<std::decay_t<decltype(processor)>, TruePeakLimiter>)
            processor.process_frames(samples, frames);
          else
            processor.process(samples, frames);
        },
        stage);
  if (const auto undo = static_cast<float>(1.0 / gain_); undo != 1.0f) scale(samples, undo);
}

// A look-ahead of 0.005 s at 48 kHz is 240 frames, so one limiter gives 246 and two in a row 492.
// Other stages count as no delay.
std::size_t AudioEffectChain::latency() const {
  std::size_t frames = 0;
  for (const AudioEffectChainStage& stage : stages_)
    if (const auto* limiter = std::get_if<TruePeakLimiter>(&stage)) frames += limiter->lookahead() + 6;
  return frames;
}

// Running silence through pushes out what the limiters hold and leaves silence in its place, so
// call it once, after the last block. Without a limiter the tail is empty.
std::vector<float> AudioEffectChain::flush() {
  std::vector<float> tail(latency() * channels_, 0.0f);
  process(tail);
  return tail;
}

std::string file_stamp(const std::filesystem::path& path) {
  struct stat metadata {};
  if (::stat(path.c_str(), &metadata) != 0) return "0.0|0";
  const std::optional<Date> modified = fingerprint::modification_date(metadata);
  double seconds = modified ? modified->seconds + Date::unix_offset : 0.0;
  // Written as a negated comparison so that NaN becomes 0 too, not just times before 1970.
  if (!(seconds >= 0)) seconds = 0;
  return fmt::format("{}|{}", message_number_text(seconds), static_cast<std::int64_t>(metadata.st_size));
}

std::vector<Effect> effects(const Clip& clip, const EffectRegistry&) {
  std::vector<Effect> out;
  if (!clip.audio) return out;
  for (const Effect& effect : clip.audio->effects)
    if (is_dynamics(effect)) out.push_back(effect);
  return out;
}

std::string identity(std::span<const Effect> effects, const EffectRegistry& registry, double gain_db) {
  std::string text = fmt::format("level {:.3f}", gain_db);
  for (const Effect& effect : effects) {
    if (!is_dynamics(effect)) continue;
    text += fmt::format("|{}(", effect.type);
    bool first = true;
    for (const auto& [key, value] : resolved(effect, registry)) {
      if (!first) text += ',';
      first = false;
      // Four decimals decide what counts as the same render: ratios 3 and 3.00001 both give
      // 3.0000. The wording for other values is part of the key, so changing it makes existing
      // renders miss.
      if (const double* number = value.as_number())
        text += fmt::format("{}={:.4f}", key, *number);
      else
        text += fmt::format("{}=Optional(EngineCore.ParamValue.{})", key, debug_text(value));
    }
    text += ')';
  }
  return text;
}

std::filesystem::path cache_folder() {
  static render_cache::CacheStore store("dynamics");
  return store.folder();
}

Result<std::filesystem::path, RenderError> file(const std::filesystem::path& source, std::span<const Effect> effects,
                                                const EffectRegistry& registry, double gain_db) {
  const std::string key = fmt::format("v{}|{}|{}|{}", kVersion, project_folder::path_string(source), file_stamp(source),
                                      identity(effects, registry, gain_db));
  const std::filesystem::path target = render_cache::file_for(cache_folder(), key);
  if (render_cache::exists(target)) return target;
  std::optional<AudioEffectChain> chain = AudioEffectChain::with_rate(effects, registry, kChannels, gain_db, kRate);
  if (!chain) return source;
  // render() gets the temporary path, so a half-written file doesn't pass the exists() check
  // above.
  return render_cache::write(target,
                             [&](const std::filesystem::path& temporary) { return render(source, *chain, temporary); });
}

Result<void, RenderError> render(const std::filesystem::path& source, AudioEffectChain& chain,
                                 const std::filesystem::path& output) {
  const std::string name = render_source::file_name(source);
  auto stream = render_source::open(source, std::nullopt, "to process.");
  if (!stream) return unexpected(std::move(stream).error());
  auto writer = av::audio::create_file(output, av::audio::FileSampleFormat::Int24, kChannels, kRate);
  if (!writer) return unexpected(RenderError::other(writer.error()));

  // Lives outside pull because the returned span points into its samples; the next pull replaces
  // them, so a block must be used up before that.
  av::audio::AudioChunk chunk;
  const Pull pull = [&]() -> Result<std::optional<std::span<float>>, RenderError> {
    av::audio::StreamItem item = (*stream)->next();
    if (std::holds_alternative<av::audio::EndOfStream>(item)) return std::optional<std::span<float>>();
    if (auto* failure = std::get_if<std::string>(&item)) return unexpected(render_source::read_error(*failure, name));
    chunk = std::move(std::get<av::audio::AudioChunk>(item));
    const std::size_t frames = std::min<std::uint64_t>(chunk.frames, chunk.samples.size() / kChannels);
    return std::optional<std::span<float>>(std::span<float>(chunk.samples.data(), frames * kChannels));
  };
  const Write write = [&](std::span<const float> samples) { return (*writer)->write(samples); };
  auto rendered = render_chain(chain, kChannels, pull, write);
  (*stream)->cancel();
  // Checked after the cancel so that the stream is stopped on failure as well; finish() then runs
  // just for a complete pass.
  if (!rendered) return rendered;
  if (auto finished = (*writer)->finish(); !finished) return unexpected(RenderError::other(finished.error()));
  return {};
}

Result<void, RenderError> render_chain(AudioEffectChain& chain, std::size_t channels, const Pull& pull,
                                       const Write& write) {
  // Counted in samples, and channels must match the chain's own count. With one stereo limiter
  // skip starts at 492: a 100-frame source loses its 200 samples below, skip falls to 292, and the
  // last 200 of the 492 tail samples are written.
  std::size_t skip = channels * chain.latency();
  while (true) {
    auto block = pull();
    if (!block) return unexpected(std::move(block).error());
    if (!*block) break;
    std::span<float> samples = **block;
    if (samples.empty()) continue;
    chain.process(samples);
    const std::size_t dropped = std::min(samples.size(), skip);
    skip -= dropped;
    if (dropped < samples.size())
      if (auto written = write(samples.subspan(dropped)); !written)
        return unexpected(RenderError::other(std::move(written).error()));
  }
  const std::vector<float> tail = chain.flush();
  // With no input, skip still equals the tail's size and nothing is written.
  if (tail.size() > skip)
    if (auto written = write(std::span<const float>(tail).subspan(skip)); !written)
      return unexpected(RenderError::other(std::move(written).error()));
  return {};
}

}  // namespace corvelin::render::audio_effects
