#pragma once
// "loudness": the project's loudness targets, the measured loudness of its media and the level settings of
// its clips (the base report), and with range options a measured curve of the mix over a range, the mix of
// chosen audio tracks alone, the stretches whose peaks pass a threshold and a check that tracks follow
// their planned gains. The measuring is the render backend's.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "api/seams/loudness_records.h"
#include "core/json/json_codec.h"
#include "core/model/project.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {

class EngineService;

struct LoudnessRequest {
  std::optional<std::string> mediaID;
  std::optional<Time> from;
  std::optional<Time> to;
  std::optional<Time> step;
  std::optional<std::vector<std::string>> tracks;  // an array, or one text of names split at commas
  std::optional<bool> gains;
  std::optional<double> over;  // dBFS

  friend bool operator==(const LoudnessRequest&, const LoudnessRequest&) = default;
};

struct MediaLoudness {
  std::string mediaID;
  std::string path;
  std::optional<double> integratedLUFS;
  std::optional<double> truePeakDBTP;
  std::optional<double> loudnessRange;
  std::string state = "none";

  friend bool operator==(const MediaLoudness&, const MediaLoudness&) = default;
};

struct ClipLevel {
  std::string clipID;
  std::string mediaID;
  std::string track;
  double gain = 0;
  std::optional<double> normalizeTo;
  std::optional<double> normalizeGainDB;
  bool speech = false;
  std::optional<double> peakDBTP;
  std::optional<double> limiterCeiling;
  bool muted = false;

  friend bool operator==(const ClipLevel&, const ClipLevel&) = default;
};

struct PeakStretch {
  Time start;
  Time end;
  double peakDBFS = 0;
  std::int64_t windows = 0;

  friend bool operator==(const PeakStretch&, const PeakStretch&) = default;
};

struct LoudnessPeaks {
  double threshold = 0;
  std::int64_t windows = 0;  // curve points above the threshold
  std::vector<PeakStretch> stretches;

  friend bool operator==(const LoudnessPeaks&, const LoudnessPeaks&) = default;
};

struct LoudnessResult {
  double target = 0;
  double truePeakCeiling = 0;
  double speechLoudness = 0;
  std::vector<MediaLoudness> media;
  std::vector<ClipLevel> clips;
  std::optional<seams::MixLoudness> curve;
  std::optional<std::vector<std::string>> tracks;
  std::optional<std::vector<seams::GainFollow>> gains;
  std::optional<LoudnessPeaks> peaks;

  friend bool operator==(const LoudnessResult&, const LoudnessResult&) = default;
};

template <>
struct JsonCodec<LoudnessRequest> {
  static Result<LoudnessRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<MediaLoudness> {
  static Json write(const MediaLoudness& media);
};
template <>
struct JsonCodec<ClipLevel> {
  static Json write(const ClipLevel& level);
};
template <>
struct JsonCodec<PeakStretch> {
  static Json write(const PeakStretch& stretch);
};
template <>
struct JsonCodec<LoudnessPeaks> {
  static Json write(const LoudnessPeaks& peaks);
};
template <>
struct JsonCodec<LoudnessResult> {
  static Json write(const LoudnessResult& result);
};

namespace loudness_ops {

// The base report, then in range mode the measured curve and what the request adds to it.
Result<LoudnessResult, ServiceError> loudness(EngineService& service, const LoudnessRequest& request);

// The curve's step on the 48 kHz grid: a given step rounded to tenths of a second (at least 0.1 s, at most
// 100000 rows over `length`), or the first of a ladder of steps giving at most 60 points.
Result<Time, ServiceError> loudness_step(std::optional<Time> given, Time length);

// The ids, in project order, of the audio tracks that sound between `start` and `end`: unmuted, soloed
// when some track solos, and holding an enabled clip with its sound on in the range.
std::vector<std::string> playing_tracks(const Project& project, Time start, Time end);

// The points whose peak passes `over`, each covering 0.2 s either side, merged while a step apart.
LoudnessPeaks peaks(const seams::MixLoudness& curve, double over);

}  // namespace loudness_ops

namespace sound_check {

// The audio tracks the names pick (by exact id or name ignoring case), in project order, each once. The first
// name matching no audio track is refused: "badRequest" when it names a video track, else "notFound".
Result<std::vector<Track>, ServiceError> audio_tracks_named(const std::vector<std::string>& names,
                                                            const Project& project);

}  // namespace sound_check

}  // namespace corvelin
