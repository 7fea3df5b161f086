#include "media/plan/audio_envelope.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/clip_settings/clip_parameters.h"
#include "core/numeric/saturating.h"

namespace corvelin::render {

namespace {

constexpr double quarter_turn = 1.5707963267948966;
constexpr double declick_seconds = 0.003;
constexpr std::int64_t keyframe_step_limit = 24;

// How far a ramp has come, clamped to 0..1. A ramp of no length is complete from its start on, so a fade
// of zero duration gives a factor of 1 at its start instead of 0 / 0.
double ramp_fraction(double done, double length) {
  if (length == 0) return done >= 0 ? 1.0 : 0.0;
  return std::clamp(done / length, 0.0, 1.0);
}

double quarter_sine(double fraction) { return std::sin(quarter_turn * fraction); }

// base + floor(k × length / parts), without overflow for any length.
Time step_of(Time base, std::int64_t length, std::int64_t k, std::int64_t parts) {
  const __int128 offset = static_cast<__int128>(k) * length / parts;
  return Time{saturating_narrow(static_cast<__int128>(base.flicks) + offset)};
}

// The times of a ramp in eighths: its start and k/8 of the way for k = 1 … 8.
void add_eighths(std::vector<Time>& times, Time start, Time length) {
  for (std::int64_t k = 0; k <= 8; ++k) times.push_back(step_of(start, length.flicks, k, 8));
}

}  // namespace

double linear_gain(double db) { return db > -96.0 ? std::pow(10.0, db / 20.0) : 0.0; }

double AudioEnvelope::value(Time t) const {
  const Time clip_end = end_of(clip);
  const double since_start = (t - clip.start).seconds();
  const double until_end = (clip_end - t).seconds();

  double gain = linear_gain(clip_resolved_audio(clip, t - clip.start).gainDB);
  const Time own_in = audio ? audio->fadeIn : Time{};
  const Time own_out = audio ? audio->fadeOut : Time{};
  if (own_in.flicks > 0) gain *= quarter_sine(ramp_fraction(since_start, own_in.seconds()));
  if (own_out.flicks > 0) gain *= quarter_sine(ramp_fraction(until_end, own_out.seconds()));
  if (fade_in) gain *= quarter_sine(ramp_fraction((t - fade_in->start).seconds(), fade_in->duration.seconds()));
  if (fade_out) {
    const Time fade_end = fade_out->start + fade_out->duration;
    gain *= quarter_sine(ramp_fraction((fade_end - t).seconds(), fade_out->duration.seconds()));
  }
  if (declick_in) gain *= ramp_fraction(since_start, declick_seconds);
  if (declick_out) gain *= ramp_fraction(until_end, declick_seconds);
  if (project_fade) gain *= project_fade->level(t, project_end);
  return gain;
}

std::vector<GainPoint> AudioEnvelope::points(double factor) const {
  if (range.duration.flicks <= 0) return {};
  const Time lo = std::min(range.start, range.end());
  const Time hi = std::max(range.start, range.end());

  std::vector<Time> times{lo, hi};
  const Time clip_end = end_of(clip);

  // The gain curve between keyframes, in equal steps of at most 50 ms and no more than 24 of them.
  if (const auto found = clip.keyframes.find("audio.gainDB"); found != clip.keyframes.end()) {
    std::vector<Time> keys;
    keys.reserve(found->second.size());
    for (const Keyframe& k : found->second) keys.push_back(clip.start + k.time);
    std::sort(keys.begin(), keys.end());
    times.insert(times.end(), keys.begin(), keys.end());
    for (std::size_t i = 1; i < keys.size(); ++i) {
      const Time w = keys[i - 1];
      const std::int64_t diff = (keys[i] - w).flicks;
      if (diff <= 0) continue;
      const double steps = std::ceil(static_cast<double>(diff) / static_cast<double>(Time::per_second) / 0.05);
      const std::int64_t u = std::clamp<std::int64_t>(saturating_cast<std::int64_t>(steps), 1, keyframe_step_limit);
      for (std::int64_t k = 0; k <= u; ++k) times.push_back(step_of(w, diff, k, u));
    }
  }

  if (audio && audio->fadeIn.flicks > 0) add_eighths(times, clip.start, audio->fadeIn);
  if (audio && audio->fadeOut.flicks > 0) add_eighths(times, clip_end - audio->fadeOut, audio->fadeOut);
  if (fade_in && fade_in->duration.flicks > 0) add_eighths(times, fade_in->start, fade_in->duration);
  if (fade_out && fade_out->duration.flicks > 0) add_eighths(times, fade_out->start, fade_out->duration);
  if (project_fade) {
    if (project_fade->fadeIn.flicks > 0) add_eighths(times, Time{}, project_fade->fadeIn);
    if (project_fade->fadeOut.flicks > 0) {
      add_eighths(times, project_end - project_fade->fadeOut, project_fade->fadeOut);
    }
  }
  if (declick_in) times.insert(times.end(), {clip.start, clip.start + declick_length});
  if (declick_out) times.insert(times.end(), {clip_end - declick_length, clip_end});

  std::erase_if(times, [&](Time t) { return t < lo || t > hi; });
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());

  std::vector<GainPoint> out;
  out.reserve(times.size());
  for (const Time t : times) out.push_back({t, factor * value(t)});

  // Collapse flat stretches: an interior point goes when its gain equals both neighbours' exactly. Comparing
  // with the last point kept is the same as removing in place and looking again at the same place.
  if (out.size() > 2) {
    std::size_t kept = 1;
    for (std::size_t i = 1; i + 1 < out.size(); ++i) {
      const double g = out[i].gain;
      if (g == out[kept - 1].gain && g == out[i + 1].gain) continue;
      out[kept++] = out[i];
    }
    out[kept++] = out.back();
    out.resize(kept);
  }
  return out;
}

}  // namespace corvelin::render
