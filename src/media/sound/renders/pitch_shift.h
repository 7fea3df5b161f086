#pragma once
// The cached pitch-shift renders the mix plays in place of a clip's sound: per planned sound segment, exactly
// the segment's stretch of source sound, shifted by the clip's "pitchShift" effect (whose semitones may be
// keyframed), as a stereo 48 kHz file in the shared "pitch" cache.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/params/effect.h"
#include "core/result.h"
#include "core/time/time.h"
#include "core/time/time_range.h"
#include "media/plan/render_error.h"

namespace corvelin {
struct Clip;
class EffectRegistry;
}  // namespace corvelin

namespace corvelin::render {
struct PlannedSegment;
}

namespace corvelin::render::pitch_shift {

// The first enabled "pitchShift" effect of the clip's sound that has keyframes for its semitones or a resolved
// "semitones" other than 0; none without one.
std::optional<Effect> effect(const Clip& clip, const EffectRegistry& registry);

// The effect's semitones at a timeline time, keyframes applied, clamped to −24..+24; 0 when the clip has no
// such effect or the value is no number.
double semitones(const Clip& clip, const std::string& effect_id, const EffectRegistry& registry, Time time);

// The source stretch a segment plays: its duration when it holds a frame, else duration × speed in whole
// 48 kHz samples. A speed of 0 or less counts as 1.
Time source_span(const PlannedSegment& segment);

// What a render reads of the source: the stretch with up to 0.2 s of the sound before it (when the file has
// it, from track_start on) and 0.2 s after it, and how much comes before the stretch.
struct ReadWindow {
  TimeRange range;
  double pre_roll = 0;  // seconds
};
ReadWindow read_window(Time source_start, Time span, Time track_start);

// The process-wide "pitch" cache folder.
std::filesystem::path cache_folder();

// The identity of a segment's render: the source's version, the stretch, the static semitones and, with
// keyframes, where the segment and clip sit on the timeline and every keyframe.
std::string key(const PlannedSegment& segment, const Clip& clip, const Effect& effect,
                const std::filesystem::path& source);

// The cached render of the segment, made now when missing.
Result<std::filesystem::path, RenderError> file(const PlannedSegment& segment, const Clip& clip, const Effect& effect,
                                                const std::filesystem::path& source, const EffectRegistry& registry);

// Semitones of a source time in seconds.
using SemitoneCurve = std::function<double(double)>;

// Writes the shifted source stretch [source_start, source_start + span) into output, with up to 0.2 s of the
// sound around it as context for the shifter.
Result<void, RenderError> render(const std::filesystem::path& source, Time source_start, Time span,
                                 const std::filesystem::path& output, const SemitoneCurve& curve);

}  // namespace corvelin::render::pitch_shift
