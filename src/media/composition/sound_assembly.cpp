/*
 * Lays planned sound segments out as mix tracks. A segment is resolved to a file, then its clip's
 * voice chain, dynamics and pitch renders replace that file in turn, each fed the previous result;
 * a render that fails leaves the file as it was and adds a warning. The prepared sounds are dealt
 * onto lanes, where insert appends their edits behind a cursor that moves forward, which is why
 * segments are sorted by start first. build_sound plans the project and opens the files before it
 * hands over to assemble_sound.
 */
#include "media/composition/sound_assembly.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/clip_settings/clip_parameters.h"
#include "core/editing/audio_levels.h"
#include "core/model/take_holding.h"
#include "core/params/effect_registry.h"
#include "core/params/voice_chain.h"
#include "core/text/path_parts.h"
#include "core/text/unicode_text.h"
#include "media/composition/composition_assembler.h"
#include "media/plan/planner.h"
#include "media/plan/planner_stages.h"
#include "media/render/decode/av_decoder.h"
#include "media/sound/mix/audio_gain.h"
#include "media/sound/renders/audio_effects.h"
#include "media/sound/renders/pitch_shift.h"

namespace corvelin::render::sound_assembly {

using av::audio::mix::TrackEdit;

namespace {

void add_source(std::vector<TrackEdit>& edits, const std::string& path, Time from, Time length, Time at) {
  edits.push_back(TrackEdit{TrackEdit::Insert{path, from, length, at}});
}
void add_silence(std::vector<TrackEdit>& edits, Time at, Time duration) {
  edits.push_back(TrackEdit{TrackEdit::InsertEmpty{at, duration}});
}
void add_stretch(std::vector<TrackEdit>& edits, Time at, Time length, Time duration) {
  edits.push_back(TrackEdit{TrackEdit::Scale{at, length, duration}});
}

}  // namespace

// Works along the timeline: silence from the cursor, a lead-in where reading starts before the
// file's sound, the sound itself, and a tail to the segment's end. p marks how far the timeline is
// filled and t where the file is read; the pieces meet without a gap because p moves by exactly
// the length just laid.
void insert(const PlannedSegment& segment, std::vector<TrackEdit>& edits, const std::string& path, Time audio_start,
            Time audio_duration, Time& cursor, bool hold_edges, Time hold_length) {
  const Time f = segment.start;
  const Time g = segment.duration;
  if (g <= Time{}) return;
  const Time h = f + g;
  // A speed of 0 or less counts as 1, which also keeps 1.0 / s from dividing by zero.
  const double s = segment.speed > 0 ? segment.speed : 1.0;
  const bool unit_speed = s == 1.0;
  const Time a = audio_start;
  const Time m = a + audio_duration;
  // At least one tick, so there is something to stretch, and otherwise no longer than the sound
  // itself.
  const Time b = std::min(std::max(audio_duration, Time{1}), hold_length);
  // False for a file whose sound has no length, where even one tick doesn't fit; its edges are
  // then silent.
  const bool can_hold = hold_edges && m - b >= a;
  // Timeline time played at the segment's speed as source time, and back, on the 48 kHz grid.
  const auto to_source = [&](Time timeline) { return unit_speed ? timeline : render_planner::media_time(timeline, s); };
  const auto to_timeline = [&](Time source) {
    return unit_speed ? source : render_planner::media_time(source, 1.0 / s);
  };

  if (cursor < f) add_silence(edits, cursor, f - cursor);
  cursor = h;

  if (segment.freeze_frame) {
    // The start is pulled inside the sound so that a whole piece fits: with 10 s of sound, a
    // freeze at 20 s holds the piece that ends at 10 s.
    add_source(edits, path, std::min(m - b, std::max(segment.source_start, a)), b, f);
    add_stretch(edits, f, b, g);
    return;
  }

  const Time needed = to_source(g);
  Time t = segment.source_start;
  Time p = f;
  Time lead_source;
  const bool lead_in = t < a;
  if (lead_in) {
    // At speed 2, with the sound starting 1 s into the file, a segment read from 0 waits 0.5 s.
    // The cap covers a segment that ends before the sound begins.
    const Time u = std::min(g, to_timeline(a - t));
    if (can_hold) {
      add_source(edits, path, a, b, f);
      add_stretch(edits, f, b, u);
    } else {
      add_silence(edits, f, u);
    }
    // This much of needed is already spent: 3 s at speed 2 need 6 s, the 0.5 s lead-in accounts
    // for 1 s, and 5 s are left to read.
    lead_source = to_source(u);
    t = a;
    p = f + u;
  }

  // Zero or negative when reading starts at or past the sound's end; the tail then covers the
  // rest.
  const Time v = std::min(needed - lead_source, m - t);
  if (v > Time{}) {
    add_source(edits, path, t, v, p);
    // When the file supplies the whole segment, its planned duration is used as it is, since
    // converting to source time and back could round to a different tick and leave a gap.
    Time length = !lead_in && v == needed ? g : to_timeline(v);
    length = std::min(length, h - p);
    if (length != v) add_stretch(edits, p, v, length);
    p += length;
  }

  if (p < h) {
    if (can_hold) {
      add_source(edits, path, m - b, b, p);
      add_stretch(edits, p, b, h - p);
    } else {
      add_silence(edits, p, h - p);
    }
  }
}

}  // namespace corvelin::render::sound_assembly

namespace corvelin::render {

using av::audio::mix::MixTrack;
using av::audio::mix::TrackEdit;

namespace {

// One sound segment made ready for its lane: the file that plays it now and where that file's sound lies.
struct Sound {
  PlannedSegment segment;
  std::filesystem::path path;
  Time audio_start;
  Time audio_duration;
  // Where reading starts in the current path. The segment's own source_start stays as planned
  // until the lanes are laid.
  Time source_start;

  // Switches to a finished render. The lane key follows the render's format, which keeps different
  // formats on separate lanes; source_start is left to the caller, because how it moves depends on
  // the render.
  void take(const std::filesystem::path& render, const av::LoadedSource& source) {
    path = render;
    audio_start = source.audio_start;
    audio_duration = source.audio_duration;
    segment.lane_key = source.audio_format;
  }
};

// Opens a finished render: the source when it has sound, none when it has none, or the error's sentence.
Result<std::optional<av::LoadedSource>, std::string> open_render(
    const Result<std::filesystem::path, RenderError>& render, const SourceLoader& load) {
  if (!render) return unexpected(render.error().text());
  Result<av::LoadedSource, MediaError> loaded = load(render.value());
  if (!loaded) return unexpected(loaded.error().text());
  if (!loaded.value().has_audio) return std::optional<av::LoadedSource>{};
  return std::optional<av::LoadedSource>{std::move(loaded.value())};
}

// The step's own amount, else the automatic one, held to 0 to 1, so an amount of 3 becomes 1.
double amount_in_unit(const VoiceStrength& strength, double automatic) {
  const double* amount = strength.as_amount();
  return std::clamp(amount ? *amount : automatic, 0.0, 1.0);
}

// The voice chain of a file-sound segment rendered into its file, with the cleaned voices the chain asks for.
// How a person knows the media item: its take's number when a take holds it, else its file's name.
std::string take_or_file(const Project& project, const MediaItem& item) {
  if (const ProductionTake* take = take_holding(project, item.id)) return fmt::format("Take {}", take->take);
  return last_path_component(item.path);
}

// Gathers the voices the chain's steps need, renders the chain and makes sound play the result. A
// voice that isn't available costs its step and a warning, not the clip. Until the render has
// opened, sound keeps its path and gains.
void run_voice_chain(Sound& sound, const VoiceChain& chain, const MediaItem& item, const Project& project,
                     const RenderAssets* assets, const SoundRenders& renders, const SourceLoader& load,
                     RenderPlannerWarnings& warnings) {
  std::optional<voice_chain::WeightedVoice> auphonic;
  if (const VoiceStep* step = chain.active(VoiceStepKind::auphonic)) {
    const std::string preset = step->text("preset");
    // Both presets look up the aligned voice and mix it in by the step's strength, 1 when
    // automatic; other presets take the studio voice at full weight and ignore the strength.
    const bool aligned = preset == "without-studio-voice" || preset == "aligned";
    if (auto voice = assets ? assets->auphonic_voice(item, aligned ? "aligned" : "studioVoice") : std::nullopt)
      auphonic = voice_chain::WeightedVoice{*voice, aligned ? amount_in_unit(step->strength, 1) : 1.0};
    else
      warnings.add(
          fmt::format("Auphonic's result for {} isn't in yet, playing it without Auphonic (and without the "
                      "de-reverb and denoise Auphonic replaces).",
                      item.path));
  }
  std::optional<voice_chain::WeightedVoice> denoised;
  // What the render runs: the chain, or without its cleaned voice the chain with the denoise off, so that the
  // step's own filters wait for the cleaned voice too and the clip sounds exactly as the warning says.
  std::optional<VoiceChain> without_denoise;
  if (const VoiceStep* step = chain.running(VoiceStepKind::denoise)) {
    if (auto voice = assets ? assets->denoised_voice(item) : std::nullopt) {
      const double* amount = step->strength.as_amount();
      denoised = voice_chain::WeightedVoice{voice->path, voice_chain::voice_chain_render::denoise_weight(
                                                             amount, amount ? *amount : 0, voice->auto_amount)};
    } else {
      if (assets && assets->denoiser_missing())
        warnings.add(fmt::format("{} plays without the denoise: DeepFilterNet 3's model isn't on this computer.",
                                 take_or_file(project, item)));
      else
        warnings.add(fmt::format("No cleaned voice for {} yet, playing it without the denoise.", item.path));
      without_denoise = chain;
      for (VoiceStep& s : without_denoise->steps)
        if (s.type == VoiceStepKind::denoise) s.enabled = false;
    }
  }
  const VoiceChain& played = without_denoise ? *without_denoise : chain;
  std::optional<voice_chain::DereverbInput> dereverb;
  if (const VoiceStep* step = chain.running(VoiceStepKind::deReverb)) {
    if (auto voice = assets ? assets->dereverbed_voice(item) : std::nullopt) {
      const double amount = amount_in_unit(step->strength, voice->auto_amount);
      if (amount > 0) {
        // Next to a denoised voice only the cleaned version of the de-reverbed voice is used; the
        // plain one is for chains playing without a denoised voice.
        if (!denoised)
          dereverb = voice_chain::DereverbInput{voice->path, std::nullopt, amount};
        else if (voice->cleaned)
          dereverb = voice_chain::DereverbInput{voice->path, voice->cleaned, amount};
        else
          warnings.add(
              fmt::format("No de-reverbed, cleaned voice for {} yet, playing it without the de-reverb.", item.path));
      }
    } else {
      warnings.add(fmt::format("No de-reverbed voice for {} yet, playing it without the de-reverb.", item.path));
    }
  }

  // A chain whose only work was the denoise leaves the file as it is, as it would with the denoise off.
  if (!played.processes()) return;
  PlannedSegment& segment = sound.segment;
  const auto render = renders.voice_chain(sound.path, played, denoised, dereverb, auphonic, segment.gain_db);
  const auto opened = open_render(render, load);
  if (!opened) {
    warnings.add(fmt::format("Couldn't run the voice chain on clip {}, playing it as it is: {}", segment.clip_id,
                             opened.error()));
    return;
  }
  if (!opened.value()) return;
  sound.take(render.value(), *opened.value());
  if (!segment.normalization) return;
  const SegmentNormalization& levelling = *segment.normalization;
  // Measured after take, so sound.path is the render, whose loudness the chain may have changed.
  const std::optional<double> gain =
      audio_levels::normalize_gain_db(levelling.target_lufs, renders.loudness(sound.path, segment.gain_db));
  // Adds just the difference to what the plan already applied: a gain of 6 dB at strength 0.5 with
  // 1 dB applied leaves 2 dB, a factor of about 1.26.
  const double extra = gain ? levelling.strength * *gain - levelling.applied_db : 0;
  if (extra == 0) return;
  const double factor = std::pow(10.0, extra / 20);
  // The points are linear factors and gain_db is in decibels, so both must shift together; the
  // later renders are handed the new gain_db.
  for (GainPoint& point : segment.gain_points) point.gain *= factor;
  segment.gain_db += extra;
}

std::string effect_names(std::span<const Effect> effects, const EffectRegistry& registry) {
  std::string names;
  for (const Effect& effect : effects) {
    const EffectDefinition* definition = registry.definition(effect.type);
    if (!definition) continue;
    if (!names.empty()) names += " and ";
    names += to_lower(definition->name);
  }
  return names;
}

}  // namespace

SoundRenders SoundRenders::standard() {
  // Filled by position, so the order must match the members of SoundRenders.
  return SoundRenders{
      voice_chain::voice_chain_render::file_full,
      voice_chain::voice_chain_render::loudness,
      audio_effects::file,
      pitch_shift::file,
  };
}

const EffectRegistry& CompositionAssembler::registry() const { return effects ? *effects : EffectRegistry::standard(); }

Time CompositionAssembler::frame_duration() const {
  const Time frame = project.settings.frameRate.frame_duration();
  // A rate without a positive frame length falls back to 30 frames a second.
  return frame > Time{} ? frame : Time{Time::per_second / 30};
}

MediaIndex media_index(const Project& project) {
  MediaIndex index;
  for (const MediaItem& item : project.media) index.try_emplace(item.id, item);
  return index;
}

std::optional<std::filesystem::path> CompositionAssembler::sound_url(const MediaIndex& media,
                                                                     const PlannedSegment& segment) const {
  const auto item = media.find(segment.media_id);
  if (item == media.end()) return std::nullopt;
  switch (segment.kind) {
    case SegmentKind::FileSound: return folder.url_for_path(item->second.path);
    case SegmentKind::IsolatedVoice: return assets ? assets->isolated_voice_url(item->second) : std::nullopt;
    case SegmentKind::Picture:
    case SegmentKind::Matte: break;
  }
  return std::nullopt;
}

// `sources` must already hold the files sound_url names, since a file absent there is reported as
// having no sound; `load` opens just the renders made here.
std::vector<MixTrack> CompositionAssembler::assemble_sound(std::span<const PlannedSegment> sound_segments,
                                                           const MediaIndex& media, const OpenSources& sources,
                                                           const SourceLoader& load,
                                                           RenderPlannerWarnings& warnings) const {
  std::unordered_map<std::string_view, std::pair<const Clip*, const Track*>> clips;
  for (const Track& track : project.audioTracks)
    for (const Clip& clip : track.clips) clips.try_emplace(clip.id, &clip, &track);
  const EffectRegistry& effect_registry = registry();

  std::vector<const PlannedSegment*> ordered;
  for (const PlannedSegment& segment : sound_segments) ordered.push_back(&segment);
  // A lane's cursor doesn't go back, so lanes are filled by rising start; the stable sort keeps
  // the plan's order among segments that start together.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const PlannedSegment* a, const PlannedSegment* b) { return a->start < b->start; });

  std::vector<Sound> sounds;
  for (const PlannedSegment* planned : ordered) {
    const std::optional<std::filesystem::path> url = sound_url(media, *planned);
    if (!url) continue;
    const auto source = sources.find(*url);
    if (source == sources.end() || !source->second.has_audio) {
      warnings.add(fmt::format("No sound in the file for clip {}.", planned->clip_id));
      continue;
    }
    Sound sound{*planned, *url, source->second.audio_start, source->second.audio_duration, planned->source_start};
    sound.segment.lane_key = source->second.audio_format;
    const auto found = clips.find(planned->clip_id);
    // Freeze frames hold one short piece of the file and go through none of the renders.
    if (!planned->freeze_frame && found != clips.end()) {
      const auto [clip, track] = found->second;
      const auto item = media.find(planned->media_id);
      if (planned->kind == SegmentKind::FileSound && item != media.end()) {
        const VoiceChain* chain = voice_chain_effective(track, *clip);
        if (chain && chain->processes())
          run_voice_chain(sound, *chain, item->second, project, assets.get(), sound_renders, load, warnings);
      }

      if (const std::vector<Effect> dynamics = audio_effects::effects(*clip, effect_registry); !dynamics.empty()) {
        const auto render = sound_renders.effects(sound.path, dynamics, effect_registry, sound.segment.gain_db);
        const auto opened = open_render(render, load);
        if (!opened) {
          warnings.add(fmt::format("Couldn't run the {} on clip {}, playing it as it is: {}",
                                   effect_names(dynamics, effect_registry), planned->clip_id, opened.error()));
        } else if (opened.value()) {
          const Time previous_start = sound.audio_start;
          sound.take(render.value(), *opened.value());
          // Keeps the same distance from the start of the sound: when the render's sound starts 1
          // s later, 3 s becomes 4 s.
          sound.source_start += sound.audio_start - previous_start;
        }
      }

      if (const std::optional<Effect> pitch = pitch_shift::effect(*clip, effect_registry)) {
        // sound.segment still has the planned source start, so the pitch render gets a copy with
        // the current one.
        PlannedSegment at_source = sound.segment;
        at_source.source_start = sound.source_start;
        const auto render = sound_renders.pitch(at_source, *clip, *pitch, sound.path, effect_registry);
        const auto opened = open_render(render, load);
        if (!opened) {
          warnings.add(fmt::format("Couldn't shift the pitch of clip {}, playing it as it is: {}", planned->clip_id,
                                   opened.error()));
        } else if (opened.value()) {
          sound.take(render.value(), *opened.value());
          // The pitch render is made for this segment and read from its beginning, so the source
          // start is replaced, not shifted.
          sound.source_start = sound.audio_start;
        }
      }
    }
    sounds.push_back(std::move(sound));
  }

  const Time frame = frame_duration();
  std::vector<PlannedSegment> segments;
  segments.reserve(sounds.size());
  // The loop below pairs segments[i] with sounds[i], so assign_tracks has to keep the order.
  for (const Sound& sound : sounds) segments.push_back(sound.segment);
  const std::size_t lane_count = render_planner::assign_tracks(segments);
  std::vector<std::vector<TrackEdit>> edits(lane_count);
  std::vector<Time> cursors(lane_count);
  std::vector<std::vector<PlannedSegment>> laid(lane_count);
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    PlannedSegment segment = segments[i];
    segment.source_start = sounds[i].source_start;
    const std::size_t lane = segment.lane;
    // Sound missing at the edges stays silent; the frame is the length a freeze frame holds.
    sound_assembly::insert(segment, edits[lane], project_folder::path_text(sounds[i].path), sounds[i].audio_start,
                           sounds[i].audio_duration, cursors[lane], false, frame);
    laid[lane].push_back(flat_gains ? flattened(segment) : std::move(segment));
  }
  std::vector<MixTrack> tracks;
  tracks.reserve(lane_count);
  for (std::size_t lane = 0; lane < lane_count; ++lane)
    tracks.push_back(MixTrack{std::move(edits[lane]), TrackGain::create(laid[lane], frame)});
  return tracks;
}

Result<std::vector<MixTrack>, RenderError> CompositionAssembler::build_sound() const {
  const RenderPlan plan = render_planner::plan(project, format, assets.get());
  if (plan.duration <= Time{}) return unexpected(RenderError{RenderError::EmptyTimeline{}});
  const MediaIndex media = media_index(project);
  av::platform::AvDecoder& decoder = av::platform::AvDecoder::shared();
  const SourceLoader load = [&decoder](const std::filesystem::path& path) { return decoder.load(path); };
  OpenSources sources;
  for (const PlannedSegment& segment : plan.sound_segments) {
    const std::optional<std::filesystem::path> url = sound_url(media, segment);
    if (!url || sources.contains(*url)) continue;
    // A file that doesn't open is left out and the build goes on; assemble_sound treats its clips
    // as having no sound.
    if (auto loaded = load(*url)) sources.emplace(*url, std::move(loaded.value()));
  }
  // assemble_sound needs somewhere to write its warnings, but this result has no place for them.
  RenderPlannerWarnings dropped;
  return assemble_sound(plan.sound_segments, media, sources, load, dropped);
}

}  // namespace corvelin::render
