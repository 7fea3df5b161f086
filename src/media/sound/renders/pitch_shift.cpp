/*
 * Turns a planned sound segment into a cached file of its pitch-shifted source stretch. The effect
 * that shifts is picked first; `file` then builds a key text from everything that decides the
 * result and hands the cache a body that runs when no render has that key. The body reads the
 * stretch plus some context, collects it all in memory and gives it to a pitch renderer with a
 * curve of semitones over source time. That curve goes back through `semitones`, so static values
 * and keyframes take one path. Failures come back as errors, and no output is kept for them.
 */
#include "media/sound/renders/pitch_shift.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "core/clip_settings/clip_parameters.h"
#include "core/files/project_folder.h"
#include "core/json/enum_words.h"
#include "core/json/number_text.h"
#include "core/model/clip.h"
#include "core/numeric/saturating.h"
#include "core/params/effect_registry.h"
#include "media/plan/planned_segment.h"
#include "media/plan/planner_stages.h"
#include "media/sound/decode/sound_reader.h"
#include "media/sound/renders/audio_effects.h"
#include "media/sound/renders/render_cache.h"
#include "media/sound/renders/render_source.h"
#include "media/sound/stretch/pitch.h"
#include "media/sound/stretch/render_pitch.h"

namespace corvelin::render::pitch_shift {
namespace {

// Opens every key text, so raising it makes renders written under the old number no longer match;
// needed when the same inputs would give different sound.
constexpr int kVersion = 1;
constexpr double kRate = render_source::kRate;
constexpr double kContext = 0.2;  // seconds of sound the shifter gets around the stretch, when the file has it
constexpr std::string_view kType = "pitchShift";
constexpr std::string_view kPurpose = "to shift.";

std::int64_t nearest(double x) { return round_half_away<std::int64_t>(x); }

// The path under which a clip stores keyframes for this parameter. It holds the effect's id, so
// two shifts on one clip have separate curves.
std::string keyframe_key(const Effect& effect) { return fmt::format("audio.effects.{}.semitones", effect.id); }

// An empty keyframe list counts as none, so both cases fall back to the static value. The pointer
// refers into the clip's own map and lasts only as long as that entry does.
const std::vector<Keyframe>* keyframes_of(const Clip& clip, const Effect& effect) {
  const auto found = clip.keyframes.find(keyframe_key(effect));
  return found == clip.keyframes.end() || found->second.empty() ? nullptr : &found->second;
}

// Keeps the divisor in `file` above zero: a speed of 0 or less plays as 1.
double speed_of(const PlannedSegment& segment) { return segment.speed > 0 ? segment.speed : 1.0; }

}  // namespace

std::optional<Effect> effect(const Clip& clip, const EffectRegistry& registry) {
  if (!clip.audio) return std::nullopt;
  const EffectDefinition* definition = registry.definition(kType);
  for (const Effect& candidate : clip.audio->effects) {
    if (candidate.type != kType || !candidate.enabled) continue;
    // Keyframes are checked before the static value, because a curve can shift even when the
    // static semitones are 0 or no definition is registered.
    if (keyframes_of(clip, candidate)) return candidate;
    if (!definition) continue;
    // Resolved parameters are used so that an effect that doesn't set its semitones is judged by
    // what the definition resolves for it.
    const auto params = definition->resolved_params(candidate);
    const auto found = params.find("semitones");
    const double* number = found == params.end() ? nullptr : found->second.as_number();
    if (number && *number != 0) return candidate;
  }
  return std::nullopt;
}

double semitones(const Clip& clip, const std::string& effect_id, const EffectRegistry& registry, Time time) {
  // Keyframes are evaluated in clip time: for a clip starting at 5 s, timeline time 6 s asks for 1
  // s.
  const AudioProperties audio = clip_resolved_audio(clip, time - clip.start);
  const auto found =
      std::find_if(audio.effects.begin(), audio.effects.end(), [&](const Effect& e) { return e.id == effect_id; });
  if (found == audio.effects.end()) return 0;
  const EffectDefinition* definition = registry.definition(found->type);
  // Without a definition the effect's own parameters are read as they are.
  const auto params = definition ? definition->resolved_params(*found) : found->params;
  const auto value = params.find("semitones");
  const double* number = value == params.end() ? nullptr : value->second.as_number();
  return number ? std::clamp(*number, -24.0, 24.0) : 0.0;
}

// A segment of 1 s at speed 2 takes 2 s of source, but 1 s when it holds a frame, whatever its
// speed.
Time source_span(const PlannedSegment& segment) {
  if (segment.freeze_frame) return segment.duration;
  return render_planner::media_time(segment.duration, speed_of(segment));
}

ReadWindow read_window(Time source_start, Time span, Time track_start) {
  // A stretch starting at 0.1 s in a track that starts at 0.05 s gets 0.05 s of pre-roll; one at 3
  // s gets the full 0.2 s. A start before the track gives 0, not a negative length.
  const double pre_roll = std::clamp((source_start - track_start).seconds(), 0.0, kContext);
  return ReadWindow{TimeRange{Time::from_seconds(source_start.seconds() - pre_roll),
                              Time::from_seconds(span.seconds() + pre_roll + kContext)},
                    pre_roll};
}

std::filesystem::path cache_folder() {
  static render_cache::CacheStore store("pitch");
  return store.folder();
}

// With static semitones the timeline place is left out, so moving a clip keeps its render.
std::string key(const PlannedSegment& segment, const Clip& clip, const Effect& effect,
                const std::filesystem::path& source) {
  // Reads the value set on the effect itself, not the resolved one; a missing or non-numeric value
  // is written as 0.0.
  const auto own = effect.params.find("semitones");
  const double* number = own == effect.params.end() ? nullptr : own->second.as_number();
  std::string text = fmt::format("v{}|{}|{}|{}|{}|{}", kVersion, project_folder::path_string(source),
                                 audio_effects::file_stamp(source), segment.source_start.flicks,
                                 source_span(segment).flicks, message_number_text(number ? *number : 0.0));
  // With keyframes the semitones heard at a source time depend on segment start, clip start and
  // speed, so these join the key along with the whole curve.
  if (const std::vector<Keyframe>* keyframes = keyframes_of(clip, effect)) {
    text += fmt::format("|{}|{}|{}", segment.start.flicks, clip.start.flicks, message_number_text(segment.speed));
    for (const Keyframe& k : *keyframes) {
      const double* value = k.value.as_number();
      text +=
          fmt::format("|{}:{}:{}", k.time.flicks, message_number_text(value ? *value : 0.0), word_of(k.interpolation));
    }
  }
  return text;
}

Result<std::filesystem::path, RenderError> file(const PlannedSegment& segment, const Clip& clip, const Effect& effect,
                                                const std::filesystem::path& source, const EffectRegistry& registry) {
  const double source_start = segment.source_start.seconds();
  const double speed = speed_of(segment);
  // Maps source time back to the timeline. With the segment at 4 s, its source start at 10 s and
  // speed 2, source time 11 s becomes 4 + (11 - 10) / 2 = 4.5 s. The captures are references,
  // which hold because the cache runs the body before `file` returns.
  const SemitoneCurve curve = [&](double x) {
    const Time at = segment.start + Time::from_seconds((x - source_start) / speed);
    return semitones(clip, effect.id, registry, at);
  };
  const Time span = source_span(segment);
  return render_cache::find_or_write(cache_folder(), key(segment, clip, effect, source),
                                     [&](const std::filesystem::path& temporary) {
                                       return render(source, segment.source_start, span, temporary, curve);
                                     });
}

Result<void, RenderError> render(const std::filesystem::path& source, Time source_start, Time span,
                                 const std::filesystem::path& output, const SemitoneCurve& curve) {
  const std::string name = render_source::file_name(source);
  auto facts = av::audio::platform::native(source, true);
  if (!facts) return unexpected(render_source::open_error(facts.error(), name, kPurpose));

  const double start = source_start.seconds();
  // The track's start has to be known before the window is chosen, so the file's facts are read
  // ahead of opening the stream.
  const ReadWindow window = read_window(source_start, span, Time{facts->track_start});
  const double pre_roll = window.pre_roll;
  auto stream = render_source::open(source, window.range, kPurpose);
  if (!stream) return unexpected(std::move(stream).error());

  av::audio::pitch::PitchJob job;
  while (true) {
    av::audio::StreamItem item = (*stream)->next();
    if (std::holds_alternative<av::audio::EndOfStream>(item)) break;
    if (const auto* failure = std::get_if<std::string>(&item))
      return unexpected(render_source::read_error(*failure, name));
    const auto& chunk = std::get<av::audio::AudioChunk>(item);
    // Takes whole stereo frames the chunk really holds: 1000 announced frames with 1501 samples
    // give min(1000, 750) * 2 = 1500 samples. A stray half frame would swap left and right in
    // everything appended after it.
    const std::size_t samples = std::min<std::uint64_t>(chunk.frames, chunk.samples.size() / render_source::kChannels) *
                                render_source::kChannels;
    job.samples.insert(job.samples.end(), chunk.samples.begin(),
                       chunk.samples.begin() + static_cast<std::ptrdiff_t>(samples));
  }
  // Fewer than two samples is less than one stereo frame, as when the stretch lies beyond the end
  // of the sound.
  if (job.samples.size() < 2) return unexpected(RenderError::other(fmt::format("No sound in {} there.", name)));

  job.path = output;
  job.semitones = curve;
  // The source time of the first sample collected, which lies before the stretch by the pre-roll;
  // the curve is asked in this same time.
  job.origin = start - pre_roll;
  job.earliest = start;
  // Counted in frames, not samples: 0.2 s is 9600.
  job.pre_roll = static_cast<std::uint64_t>(std::max<std::int64_t>(nearest(pre_roll * kRate), 0));
  // The length comes from the span and not from what was read, so the job asks for the segment's
  // full length even where the source ends early.
  job.frames = static_cast<std::uint64_t>(std::max<std::int64_t>(nearest(span.seconds() * kRate), 0));
  const bool portable = av::audio::PORTABLE_PITCH.load(std::memory_order_acquire);
  auto rendered = portable ? av::audio::pitch::render(job) : av::audio::platform::render_pitch(job);
  (*stream)->cancel();
  if (!rendered) return unexpected(RenderError::other(std::move(rendered).error()));
  return {};
}

}  // namespace corvelin::render::pitch_shift
