#pragma once
// What the render side measures of the mixed sound and of each track's gain, as the loudness operation
// reports it. Only written, never read back.

#include <optional>
#include <string>
#include <vector>

#include "core/time/time.h"

namespace corvelin {
class Json;
}

namespace corvelin::seams {

struct LoudnessPoint {
  Time time;
  std::optional<double> momentary;   // LUFS
  std::optional<double> short_term;  // LUFS
  std::optional<double> peak;        // dBFS
  friend bool operator==(const LoudnessPoint&, const LoudnessPoint&) = default;
};

// The loudness of the mixed sound over a range.
struct MixLoudness {
  std::optional<double> integrated;  // LUFS
  std::optional<double> true_peak;   // dBTP
  std::vector<LoudnessPoint> points;
  Time start, end, step;
  friend bool operator==(const MixLoudness&, const MixLoudness&) = default;
};

// A stretch where a track's measured gain departs from the expected one; the ends on whole 48 kHz samples.
struct GainMismatch {
  Time start, end;
  double expected_db = 0;
  double measured_db = 0;
  friend bool operator==(const GainMismatch&, const GainMismatch&) = default;
};

// How one audio track follows its expected gain.
struct GainFollow {
  std::optional<double> late_by;   // seconds
  std::optional<double> worst_db;  // decibels
  std::string track_id;
  std::string track;  // the track's name
  std::vector<GainMismatch> mismatches;
  double compared = 0;  // seconds of sound compared, counted in 10 ms blocks
  friend bool operator==(const GainFollow&, const GainFollow&) = default;
};

// Times as seconds, every other number as a double, absent values left out.
Json to_json(const LoudnessPoint& point);
Json to_json(const MixLoudness& mix);
Json to_json(const GainMismatch& mismatch);
Json to_json(const GainFollow& follow);

}  // namespace corvelin::seams
