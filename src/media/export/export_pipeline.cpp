/*
 * Keeps the state of a running export behind one mutex and works out which stretch of the timeline
 * to export and where reading has to start. The preset, timings and warnings are handed out as
 * copies, so the run can go on writing while another thread looks at them. Calls that leave the
 * object, such as aborting an encoder or reporting progress, are made after the lock is released.
 * The range and read-start calculations keep no results between calls.
 */
#include "media/export/export_pipeline.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/numeric/saturating.h"
#include "core/text/ascii_text.h"
#include "media/composition/built_composition.h"
#include "media/export/video_encoder.h"
#include "media/io/quicktime/sync_intervals.h"
#include "media/render/compose/frame_composer.h"

namespace corvelin::render {

std::string ExportError::text() const {
  if (const auto* render = std::get_if<RenderError>(&value)) return render->text();
  if (const auto* plan = std::get_if<ExportPlanError>(&value)) return plan->text();
  return std::get<Io>(value).message;
}

ExportPipeline::ExportPipeline(RenderContext context, std::filesystem::path output, ExportPreset preset,
                               Progress progress, bool snapshot)
    : context_(std::move(context)), output_(std::move(output)), progress_(std::move(progress)), snapshot_(snapshot) {
  state_.preset = std::move(preset);
}

void ExportPipeline::cancel() {
  // The local shared_ptr keeps the encoder alive if set_encoder replaces it meanwhile, so the
  // abort can run without the lock. A second cancel aborts again whatever encoder is then set.
  std::shared_ptr<VideoEncoder> encoder;
  {
    const std::lock_guard lock(mutex_);
    state_.cancelled = true;
    encoder = state_.encoder;
  }
  if (encoder) encoder->abort(false);
}

bool ExportPipeline::is_cancelled() const {
  const std::lock_guard lock(mutex_);
  return state_.cancelled;
}

ExportPreset ExportPipeline::preset() const {
  const std::lock_guard lock(mutex_);
  return state_.preset;
}

std::vector<std::pair<std::string, double>> ExportPipeline::timings() const {
  const std::lock_guard lock(mutex_);
  return state_.timings;
}

std::vector<std::string> ExportPipeline::warnings() const {
  const std::lock_guard lock(mutex_);
  return state_.warnings;
}

void ExportPipeline::set_preset(ExportPreset preset) {
  const std::lock_guard lock(mutex_);
  state_.preset = std::move(preset);
}

void ExportPipeline::set_warnings(std::vector<std::string> warnings) {
  const std::lock_guard lock(mutex_);
  state_.warnings = std::move(warnings);
}

void ExportPipeline::add_timing(std::string label, double seconds) {
  const std::lock_guard lock(mutex_);
  state_.timings.emplace_back(std::move(label), seconds);
}

void ExportPipeline::set_encoder(std::shared_ptr<VideoEncoder> encoder) {
  std::shared_ptr<VideoEncoder> previous;
  {
    const std::lock_guard lock(mutex_);
    previous = std::exchange(state_.encoder, std::move(encoder));
  }
  // `previous` may be the last reference: the session ends outside the lock.
}

void ExportPipeline::report(bool final, double fraction) {
  // A fraction that is not a number counts as no progress at all.
  const double x = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
  {
    const std::lock_guard lock(mutex_);
    // The last value starts at -1, so the first report passes even at 0. After 0.001, a report of
    // 0.004 is dropped and one of 0.012 passes; a fall in progress is dropped too unless it is
    // final.
    if (!final && x - state_.last_progress < 0.005) return;
    state_.last_progress = x;
  }
  // Called unlocked, so the callback may itself cancel the export or read its state without a
  // deadlock.
  if (progress_) progress_(x);
}

bool is_sound_file(const std::filesystem::path& path) {
  // The extension keeps its dot, so a file named just "m4a" has none and doesn't match.
  const std::string extension = ascii_lowered(path.extension().string());
  return extension == ".m4a" || extension == ".wav";
}

bool is_movie_file(const std::filesystem::path& path) {
  const std::string extension = ascii_lowered(path.extension().string());
  return extension == ".mp4" || extension == ".mov" || extension == ".m4v";
}

bool ExportPipeline::audio_only() const { return is_sound_file(output_); }

TimeRange ExportPipeline::export_range(Time total) const {
  const std::optional<TimeRange> range = preset().range;
  if (!range) return {Time{0}, total};
  const Time start = std::min(std::max(range->start, Time{0}), total);
  // The end is taken from the unclamped start, so time cut off before 0 isn't added at the back:
  // start -5 s with duration 10 s gives 0 to 5 s. Raising the end to `start` turns a negative
  // duration into an empty range.
  const Time end = std::min(std::max(range->start + range->duration, start), total);
  return {start, end - start};
}

Time ExportPipeline::read_start(Time start, const BuiltComposition& composition, const SyncIntervalsOf& intervals) {
  constexpr int kRounds = 8;
  constexpr double kSamplesPerSecond = 48'000;
  const Time frame = composition.scene ? composition.scene->frame_duration : Time{0};

  // Each file's table is read once per call.
  std::map<std::filesystem::path, std::optional<std::vector<TimeRange>>> read;
  // An answer of none is remembered as well. The returned reference stays valid because a std::map
  // doesn't move its entries when others are added.
  auto table_of = [&](const av::SourceTrack& track) -> const std::optional<std::vector<TimeRange>>& {
    auto found = read.find(track.path);
    if (found == read.end()) {
      found = read.emplace(track.path, intervals ? intervals(track) : av::read_sync_intervals(track.path)).first;
    }
    return found->second;
  };

  Time t = start;
  for (int round = 0; round < kRounds; ++round) {
    // Each round looks up the segment again, since stepping back may land in an earlier one whose
    // sources need a step of their own. Segments are half-open: at a shared boundary the later one
    // counts.
    const auto segment =
        std::find_if(composition.instructions.begin(), composition.instructions.end(),
                     [&](const PlannedInstruction& i) { return i.start <= t && t < i.start + i.duration; });
    if (segment == composition.instructions.end() || segment->stack.empty() || !composition.scene) return t;

    Time earliest = t;
    for (const StackNode& node : segment->stack) {
      for (const LayerRef& layer : node.layers()) {
        const SceneClip* clip = composition.scene->clip(layer.clip_id);
        if (clip == nullptr) continue;
        const std::optional<av::SourceTrack>* tracks[] = {layer.lane ? &clip->picture_track : nullptr,
                                                          layer.matte_lane ? &clip->matte_track : nullptr};
        for (const std::optional<av::SourceTrack>* track : tracks) {
          if (track == nullptr || !*track) continue;
          const std::optional<std::vector<TimeRange>>& table = table_of(**track);
          if (!table) continue;
          const Time q = clip_source_time(*clip, t);
          // The search needs the table sorted by start. It finds the first interval that begins
          // after `q`, so the one before it is the only candidate to contain `q`.
          auto after = std::upper_bound(table->begin(), table->end(), q,
                                        [](Time value, const TimeRange& r) { return value < r.start; });
          if (after == table->begin()) continue;
          const TimeRange& interval = *std::prev(after);
          // A source already at its sync sample needs nothing earlier.
          if (!(interval.start < q && q < interval.end())) continue;
          // Turns source time into timeline time: 8 s past the sync sample at speed 2 is 4 s of
          // timeline. The floor keeps a speed of zero from dividing by zero.
          const double behind = (q - interval.start).seconds() / std::max(clip->clip.speed, 0.0001);
          const Time back = frame + Time{saturating_mul(round_half_away<std::int64_t>(behind * kSamplesPerSecond),
                                                        Time::per_sample_48k)};
          earliest = std::min(earliest, t - back);
        }
      }
    }
    if (earliest >= t) return t;
    // At 0 a trimmed source may still ask for more; later rounds then give 0 again until the limit
    // ends them.
    t = std::max(earliest, Time{0});
  }
  return t;
}

}  // namespace corvelin::render
