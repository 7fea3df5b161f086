/*
 * Renders a clip's voice through its chain of effects into a cached 24-bit stereo file and
 * measures how loud the result is. The inputs, the source and its processed versions, are first
 * reduced to a list of files with weights; the render then reads them in step, mixes them block by
 * block and sends the mix through the chain. The key text names the inputs with their stamps and
 * weights as well as the level and steps, so a change in one of them leads to a new file. Loudness
 * is measured separately from a finished render and kept in a small text file beside it.
 */
#include "media/sound/renders/voice_chain_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/json/number_text.h"
#include "core/json/writer.h"
#include "core/params/voice_chain.h"
#include "core/params/voice_strength.h"
#include "core/text/unicode_text.h"
#include "media/sound/decode/audio_reader.h"
#include "media/sound/decode/planar_feed.h"
#include "media/sound/dsp/dynamics_units.h"
#include "media/sound/dynamics/voice_chain_dsp.h"
#include "media/sound/files/create_file.h"
#include "media/sound/loudness/loudness_meter.h"
#include "media/sound/renders/audio_effects.h"
#include "media/sound/renders/render_cache.h"

namespace corvelin::render::voice_chain::voice_chain_render {
namespace {

constexpr double kRate = 48'000;
constexpr std::size_t kChannels = 2;
// Frames handled per round, not samples; the interleaved buffer is twice as long.
constexpr std::size_t kBlock = 8192;
constexpr double kLookahead = 0.75;
// Part of the key, so raising it leaves older renders unused when the processing changes.
constexpr int kVersion = 2;

using audio_effects::file_stamp;
using Planar = std::array<std::vector<float>, kChannels>;

// The stamp goes with the path so that a file replaced under the same name counts as a new input.
std::string path_and_stamp(const std::filesystem::path& path) {
  return fmt::format("{}|{}", project_folder::path_string(path), file_stamp(path));
}

// Appended to the whole name, so a render ending in .caf gets a sidecar ending in .caf.lufs.
std::filesystem::path sidecar_of(const std::filesystem::path& render) {
  std::filesystem::path sidecar = render;
  sidecar += ".lufs";
  return sidecar;
}

// Every input is opened at the same rate and channel count, so frame n of one lines up with frame
// n of another.
Result<av::audio::PlanarFeed, RenderError> open_feed(const std::filesystem::path& path) {
  auto reader = av::audio::AudioReader::open(path, kRate, static_cast<std::uint32_t>(kChannels));
  if (!reader) return unexpected(RenderError::other(reader.error().text()));
  return av::audio::PlanarFeed::of(std::move(reader).value());
}

// Fills `frames` frames of the feed into the buffers; the feed's decoding failure, when it had one.
Result<void, RenderError> fill(av::audio::PlanarFeed& feed, Planar& buffers, std::size_t frames) {
  // The spans point straight into the buffers, which must already hold at least `frames` floats
  // per channel.
  const std::array<std::span<float>, kChannels> outputs{buffers[0], buffers[1]};
  feed.fill(outputs, frames);
  if (auto error = feed.take_error()) return unexpected(RenderError::other(error->text()));
  return {};
}

}  // namespace

std::filesystem::path cache_folder() {
  static render_cache::CacheStore store("voice-chain");
  return store.folder();
}

// Numbers are rounded in the text: levels that agree to 3 decimals and weights that agree to 6
// give the same identity.
std::string identity(const VoiceChain& chain, const std::optional<WeightedVoice>& denoised, double level_db) {
  const std::string mix =
      denoised ? fmt::format("{}|{:.6f}", path_and_stamp(denoised->path), denoised->weight) : std::string("none");
  std::string steps;
  for (const VoiceStep& step : chain.steps) {
    // Disabled steps leave no trace, so switching one off gives the same text as removing it.
    // Loudness steps are left out too, so changing one keeps the render.
    if (!step.enabled || step.type == VoiceStepKind::loudness) continue;
    VoiceStep keyed = step;
    keyed.enabled = true;
    // Strength is set to one fixed value before writing, so steps that differ only in strength
    // give the same text.
    keyed.strength = VoiceStrength::amount(0);
    if (!steps.empty()) steps += ',';
    steps += to_compact(to_json(keyed));
  }
  return fmt::format("level {:.3f}|mix {}|{}", level_db, mix, steps);
}

std::string identity_with(const VoiceChain& chain, const std::optional<WeightedVoice>& denoised,
                          const std::optional<DereverbInput>& dereverb, double level_db) {
  std::string text = identity(chain, denoised, level_db);
  // Added only when present, so chains without this input keep the shorter text and the renders
  // already made under it.
  if (dereverb)
    text += fmt::format("|dereverb {}|{:.6f}|{}", path_and_stamp(dereverb->path), dereverb->weight,
                        dereverb->cleaned ? path_and_stamp(*dereverb->cleaned) : std::string("none"));
  return text;
}

std::string identity_full(const VoiceChain& chain, const std::optional<WeightedVoice>& denoised,
                          const std::optional<DereverbInput>& dereverb, const std::optional<WeightedVoice>& auphonic,
                          double level_db) {
  std::string text = identity_with(chain, denoised, dereverb, level_db);
  if (auphonic) text += fmt::format("|auphonic {}|{:.6f}", path_and_stamp(auphonic->path), auphonic->weight);
  return text;
}

// The source is the first entry in every case, which the mixing loop relies on, and the weights
// add up to 1, so the overall level is kept.
std::vector<MixEntry> mix_weights(const std::filesystem::path& source, const std::optional<WeightedVoice>& denoised,
                                  const std::optional<DereverbInput>& dereverb) {
  const auto f = [](double x) { return static_cast<float>(x); };
  if (dereverb && dereverb->cleaned && denoised) {
    // Blends along two independent axes. With a = 0.8 and b = 0.5 the source gets 0.2 * 0.5 = 0.1,
    // the dereverbed file 0.1, the denoised file 0.4 and the file with both treatments 0.4.
    const double a = denoised->weight, b = dereverb->weight;
    return {{source, f((1 - a) * (1 - b))},
            {dereverb->path, f((1 - a) * b)},
            {denoised->path, f(a * (1 - b))},
            {*dereverb->cleaned, f(a * b)}};
  }
  if (dereverb && !denoised) return {{source, f(1 - dereverb->weight)}, {dereverb->path, f(dereverb->weight)}};
  // Also reached when there is a dereverbed file but none with both treatments; the denoised file
  // then decides the mix alone.
  if (denoised) return {{source, f(1 - denoised->weight)}, {denoised->path, f(denoised->weight)}};
  return {{source, 1.0f}};
}

std::vector<MixEntry> mix_weights_full(const std::filesystem::path& source,
                                       const std::optional<WeightedVoice>& denoised,
                                       const std::optional<DereverbInput>& dereverb,
                                       const std::optional<WeightedVoice>& auphonic) {
  // This input replaces the other processed versions instead of joining them: at weight 0.7 the
  // mix is 0.3 source and 0.7 of this file. The weight is clamped so that neither share can go
  // negative.
  if (auphonic) {
    const double w = std::clamp(auphonic->weight, 0.0, 1.0);
    return {{source, static_cast<float>(1 - w)}, {auphonic->path, static_cast<float>(w)}};
  }
  return mix_weights(source, denoised, dereverb);
}

Result<void, RenderError> render_full(const std::filesystem::path& source, const VoiceChain& chain,
                                      const std::optional<WeightedVoice>& denoised,
                                      const std::optional<DereverbInput>& dereverb,
                                      const std::optional<WeightedVoice>& auphonic, double level_db,
                                      const std::filesystem::path& output) {
  auto source_feed = open_feed(source);
  if (!source_feed) return unexpected(std::move(source_feed).error());

  const std::vector<MixEntry> mix = mix_weights_full(source, denoised, dereverb, auphonic);
  std::vector<av::audio::PlanarFeed> others;
  // Starts at 1 because entry 0 is the source, already open. From here on `others[i]` belongs to
  // `mix[i + 1]`.
  for (std::size_t i = 1; i < mix.size(); ++i) {
    auto feed = open_feed(mix[i].path);
    if (!feed) return unexpected(std::move(feed).error());
    others.push_back(std::move(feed).value());
  }

  VoiceChainDsp dsp = VoiceChainDsp::build(chain, kChannels, level_db, kLookahead);
  auto writer = av::audio::create_file(output, av::audio::FileSampleFormat::Int24, kChannels, kRate);
  if (!writer) return unexpected(RenderError::other(writer.error()));
  const auto write = [&](std::span<const float> samples) -> Result<void, RenderError> {
    // A block that falls wholly inside the latency leaves nothing to write.
    if (samples.empty()) return {};
    if (auto written = (*writer)->write(samples); !written) return unexpected(RenderError::other(written.error()));
    return {};
  };

  // The chain's output lags its input by this many frames. Dropping that many at the start and
  // pushing as much silence through at the end keeps the file aligned with the source and equally
  // long. With a latency of 10,000 and 20,000 frames of input, the blocks write 10,000 frames and
  // the tail the other 10,000.
  const std::size_t latency = dsp.latency();
  std::size_t skip = latency;
  Planar mixed, entry;
  for (auto& channel : mixed) channel.resize(kBlock);
  if (!others.empty())
    for (auto& channel : entry) channel.resize(kBlock);
  std::vector<float> block_samples(kBlock * kChannels);
  std::uint64_t processed = 0;

  while (true) {
    if (auto filled = fill(*source_feed, mixed, kBlock); !filled) return filled;
    // The feed's end is a total frame count, known once it has been reached. For 20,000 frames the
    // third block is min(8192, 20,000 - 16,384) = 3616.
    std::size_t block = kBlock;
    if (const auto ended = source_feed->ended())
      block = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, *ended - processed));
    // Covers an empty source, and an end that shows up only after the last full block.
    if (block == 0) break;

    for (std::size_t i = 0; i < others.size(); ++i) {
      // A full block is read even when fewer frames are used, which keeps the feeds in step; the
      // source alone decides how long the render is.
      if (auto filled = fill(others[i], entry, kBlock); !filled) return filled;
      // The source's own weight is applied once, together with the first other input; later inputs
      // are just added. Scaling on every pass would shrink the source again and again. With no
      // other input the loop is skipped, which fits the single entry's weight of 1.
      const float own = mix[0].weight, weight = mix[i + 1].weight;
      for (std::size_t c = 0; c < kChannels; ++c) {
        float* out = mixed[c].data();
        const float* in = entry[c].data();
        if (i == 0)
          for (std::size_t f = 0; f < block; ++f) out[f] = out[f] * own + in[f] * weight;
        else
          for (std::size_t f = 0; f < block; ++f) out[f] += in[f] * weight;
      }
    }

    const std::array<std::span<const float>, kChannels> planar{mixed[0], mixed[1]};
    const std::span<float> samples(block_samples.data(), block * kChannels);
    av::audio::interleave(planar, 0, block, samples);
    dsp.process(samples);
    // The latency may span several blocks: 10,000 frames take all 8192 of the first and 1808 of
    // the second.
    const std::size_t dropped = std::min(block, skip);
    skip -= dropped;
    if (auto written = write(samples.subspan(dropped * kChannels)); !written) return written;
    processed += block;
    // Stops right after the last frame instead of filling another block to find it empty.
    if (source_feed->ended() && processed >= *source_feed->ended()) break;
  }

  if (latency > 0) {
    std::vector<float> tail(latency * kChannels, 0.0f);
    dsp.process(tail);
    // A source shorter than the latency still has frames to drop here. With 4000 frames and a
    // latency of 10,000, the blocks drop 4000 and the tail drops 6000, leaving 4000 to write.
    const std::size_t dropped = std::min(latency, skip);
    if (auto written = write(std::span<const float>(tail).subspan(dropped * kChannels)); !written) return written;
  }
  // Must succeed before returning, since the cache gives the file its final name on success and
  // doesn't look inside it.
  if (auto finished = (*writer)->finish(); !finished) return unexpected(RenderError::other(finished.error()));
  return {};
}

Result<std::filesystem::path, RenderError> file_full(const std::filesystem::path& source, const VoiceChain& chain,
                                                     const std::optional<WeightedVoice>& denoised,
                                                     const std::optional<DereverbInput>& dereverb,
                                                     const std::optional<WeightedVoice>& auphonic, double level_db) {
  const std::string key = fmt::format("v{}|{}|{}", kVersion, path_and_stamp(source),
                                      identity_full(chain, denoised, dereverb, auphonic, level_db));
  return render_cache::find_or_write(cache_folder(), key, [&](const std::filesystem::path& temporary) {
    return render_full(source, chain, denoised, dereverb, auphonic, level_db, temporary);
  });
}

// Gives the loudness of the render as stored, measured at the level it is played at. Pass the
// level the render was made with: a kept figure is returned without comparing levels, which works
// because the level is part of the key behind the file's name.
std::optional<double> loudness(const std::filesystem::path& render, double level_db) {
  const std::filesystem::path sidecar = sidecar_of(render);
  if (auto text = read_whole_file(sidecar)) {
    // Text that doesn't parse as a number is ignored and the render is measured afresh; a parsed
    // value that isn't finite is a kept answer of "no loudness".
    if (const auto kept = typed_decimal_to_double(trim_whitespace_and_newlines(*text))) {
      if (std::isfinite(*kept)) return *kept;
      return std::nullopt;
    }
  }

  auto reader = av::audio::AudioReader::open(render, kRate, static_cast<std::uint32_t>(kChannels));
  if (!reader) return std::nullopt;
  auto meter = loudness_meter::LoudnessMeter::create(kChannels, kRate);
  const auto gain = static_cast<float>(db_gain(level_db));
  std::vector<float> scaled;
  while (true) {
    auto more = reader->next([&](std::span<const float> samples, std::uint64_t frames, av::audio::MediaTime) {
      // The reader's samples are read-only, so the gain is applied to a copy whose storage is
      // reused from chunk to chunk.
      scaled.assign(samples.begin(), samples.end());
      for (float& s : scaled) s *= gain;
      meter.process_interleaved_frames(scaled, static_cast<std::size_t>(frames));
      return Result<void, MediaError>{};
    });
    // A decoding failure leaves no sidecar, so a figure from half a file is never kept.
    if (!more) return std::nullopt;
    if (!*more) break;
  }
  // Takes the gain back out: a render at -26 played 6 dB louder measures -20, and -20 - 6 gives
  // -26 again.
  const double value = meter.integrated() - level_db;
  // A figure that cannot be kept is measured again next time; nothing else depends on the sidecar.
  (void)write_atomically(display_double_text(value), sidecar);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// Turns a limit on noise reduction into the denoised share of the mix. The untouched share keeps
// its noise, so it has to be 10^(-c/20): a cap of 20 dB leaves 0.1 of the source and returns 0.9.
double denoise_weight(bool is_amount, double amount, double fallback) {
  const double strength = is_amount ? amount : fallback;
  const std::optional<double> cap = VoiceStrength::cap_db(strength);
  // No cap means full reduction, so the denoised file is used alone.
  if (!cap) return 1;
  // The sign is dropped, so -20 and 20 mean the same cap. From 100 dB up the source's share would
  // be 0.00001 or less and is treated as none; below 0.01 dB the source is used alone.
  const float c = std::fabs(static_cast<float>(*cap));
  if (c >= 100) return 1;
  if (c < 0.01f) return 0;
  return 1 - std::pow(10.0, -static_cast<double>(c) / 20);
}

}  // namespace corvelin::render::voice_chain::voice_chain_render
