/*
 * Turns a track's gain points into linear ramps and multiplies samples by them. TrackGain::create
 * sorts the segments by start and makes one piece from each pair of points that moves forward in
 * time. TrackGain::apply then walks a clock through the pieces, handling the longest run of frames
 * that shares one ramp or one silence at a time. Frames does the writing for any sample layout,
 * and run_length makes sure that each step moves on by at least one frame.
 */
#include "media/sound/mix/audio_gain.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace corvelin::render {

namespace {

// Frames up to a point `distance` steps away: at least one, so every call finishes, and at most what is left.
std::size_t run_length(double distance, std::size_t remaining) {
  // The small allowance absorbs rounding: a distance of 5.0000000001 steps gives 5 frames, not 6.
  const double run = std::ceil(distance - 1e-9);
  // Written as a negation so that a distance that is not a number also takes all that is left,
  // instead of reaching the cast below.
  if (!(run < static_cast<double>(remaining))) return remaining;
  return run < 1.0 ? 1 : static_cast<std::size_t>(run);
}

// The first piece whose end is after t (the pieces follow each other, so their ends ascend).
std::size_t first_after(const std::vector<GainPiece>& pieces, double t) {
  std::size_t lo = 0, hi = pieces.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (pieces[mid].end <= t) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// Whether channel c sits at offset c of interleaved frames `stride` samples apart.
bool is_interleaved(std::span<const std::size_t> offsets, std::size_t stride) {
  if (stride != offsets.size()) return false;
  for (std::size_t c = 0; c < offsets.size(); ++c) {
    if (offsets[c] != c) return false;
  }
  return true;
}

// A view of the caller's samples that owns nothing and does no bounds checks.
struct Frames {
  float* samples;
  std::span<const std::size_t> offsets;
  std::size_t stride;
  bool interleaved;

  void clear(std::size_t first, std::size_t count) const {
    if (interleaved) {
      std::fill_n(samples + first * stride, count * stride, 0.0f);
      return;
    }
    for (const std::size_t offset : offsets) {
      float* s = samples + offset + first * stride;
      for (std::size_t k = 0; k < count; ++k) s[k * stride] = 0.0f;
    }
  }

  // Every channel times g0, g0 + dg, g0 + 2dg, … in 32-bit floats.
  void ramp(std::size_t first, std::size_t count, float g0, float dg) const {
    if (interleaved && stride == 2) {
      float* s = samples + first * 2;
      for (std::size_t k = 0; k < count; ++k) {
        // The gain is worked out from k each time rather than added up, so rounding errors do not
        // pile up over a long run.
        const float g = g0 + static_cast<float>(k) * dg;
        s[2 * k] *= g;
        s[2 * k + 1] *= g;
      }
      return;
    }
    for (const std::size_t offset : offsets) {
      float* s = samples + offset + first * stride;
      for (std::size_t k = 0; k < count; ++k) s[k * stride] *= g0 + static_cast<float>(k) * dg;
    }
  }
};

}  // namespace

TrackGain TrackGain::create(std::span<const PlannedSegment> segments, Time frame_duration) {
  std::vector<std::size_t> order(segments.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Sorting indices leaves the segments uncopied, and the stable sort keeps segments with equal
  // starts in the order given.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return segments[a].start < segments[b].start; });

  TrackGain gain;
  for (const std::size_t index : order) {
    const PlannedSegment& segment = segments[index];
    // A held frame plays one project frame of source over the segment's whole duration.
    double speed =
        segment.freeze_frame ? frame_duration.seconds() / std::max(segment.duration.seconds(), 1e-9) : segment.speed;
    // The negated test also catches a speed that is not a number. apply divides by the speed, so
    // it has to be above 0.
    if (!(speed > 0)) speed = 1.0;
    const std::vector<GainPoint>& points = segment.gain_points;
    for (std::size_t i = 1; i < points.size(); ++i) {
      const GainPoint& p = points[i - 1];
      const GainPoint& q = points[i];
      // Points at the same time make a jump and need no piece. Skipping them also keeps the slope
      // in apply from dividing by 0.
      if (!(p.time < q.time)) continue;
      gain.pieces.push_back(
          {p.time.seconds(), q.time.seconds(), speed, static_cast<float>(p.gain), static_cast<float>(q.gain)});
    }
  }
  return gain;
}

double TrackGain::apply(std::span<float> samples, std::span<const std::size_t> channel_offsets, std::size_t stride,
                        std::size_t frames, double time, double rate) const {
  const Frames out{samples.data(), channel_offsets, stride, is_interleaved(channel_offsets, stride)};
  const double plain_step = 1.0 / rate;
  double t = time;
  std::size_t i = first_after(pieces, t);
  std::size_t done = 0;
  while (done < frames) {
    while (i < pieces.size() && pieces[i].end <= t) ++i;
    const std::size_t remaining = frames - done;
    if (i == pieces.size()) {
      out.clear(done, remaining);
      // After the last piece there is no speed to follow, so the clock runs on at the plain rate.
      return t + plain_step * static_cast<double>(remaining);
    }
    const GainPiece& piece = pieces[i];
    if (t < piece.start) {
      const std::size_t run = run_length((piece.start - t) / plain_step, remaining);
      out.clear(done, run);
      done += run;
      t += plain_step * static_cast<double>(run);
      continue;
    }
    // At 10 frames a second and speed 0.5, each frame moves the clock 0.2 s.
    const double step = 1.0 / (rate * piece.speed);
    // Rounding up makes the run end on the first frame at or after the piece's end, which then
    // belongs to whatever follows.
    const std::size_t run = run_length((piece.end - t) / step, remaining);
    const double slope = (static_cast<double>(piece.to) - static_cast<double>(piece.from)) / (piece.end - piece.start);
    const auto g0 = static_cast<float>(piece.from + (t - piece.start) * slope);
    const auto dg = static_cast<float>(step * slope);
    // At a steady gain of 1 the samples are left as they are, which saves the work.
    if (!(g0 == 1.0f && dg == 0.0f)) out.ramp(done, run, g0, dg);
    done += run;
    t += step * static_cast<double>(run);
  }
  return t;
}

PlannedSegment flattened(const PlannedSegment& segment) {
  PlannedSegment copy = segment;
  // Adding points to a segment that has none would make a silent segment sound.
  if (!copy.gain_points.empty()) {
    copy.gain_points = {GainPoint{segment.start, 1.0}, GainPoint{segment.start + segment.duration, 1.0}};
  }
  return copy;
}

}  // namespace corvelin::render
