#pragma once
// A project's canvas, frame rate, sound and colour settings, and the alternate frame sizes an export
// can produce.

#include <cstdint>
#include <string>
#include <vector>

#include "core/json/json_codec.h"
#include "core/model/loudness.h"
#include "core/time/frame_rate.h"

namespace corvelin {

// One further frame size an export may produce, such as a 9:16 short.
struct OutputFormat {
  std::string id;
  std::string name;  // shown to the user
  std::int64_t width = 0;
  std::int64_t height = 0;

  // The stock portrait format the short vertical cut uses: "portrait", "Short (9:16)", 1080 x 1920.
  static OutputFormat portrait();

  friend bool operator==(const OutputFormat&, const OutputFormat&) = default;
};

// As JSON: "id", "name", "width" and "height" all required and always written.
template <>
struct JsonCodec<OutputFormat> {
  static Result<OutputFormat, DecodeError> read(const Json& j);
  static Json write(const OutputFormat& f);
};

struct ProjectSettings {
  std::int64_t width = 3840;  // canvas, in pixels
  std::int64_t height = 2160;
  FrameRate frameRate{30, 1};
  std::int64_t sampleRate = 48000;  // hertz
  double loudnessTarget = -14.0;    // the master's loudness, LUFS
  double truePeakCeiling = -1.0;    // the master limiter's ceiling, dBTP
  double speechLoudness = -20.0;    // what speech clips are levelled to, LUFS
  // The defaults say levelled; new projects made for the user start raw (see Project::standard).
  LoudnessMode loudness = LoudnessMode::levelled;
  std::string colorSpace = "rec709";
  std::vector<OutputFormat> alternateFormats;

  static ProjectSettings defaults() { return ProjectSettings{}; }

  // Doubles compare by value: -0.0 equals 0.0 and NaN equals nothing.
  friend bool operator==(const ProjectSettings&, const ProjectSettings&) = default;
};

// As JSON: every key takes its default when missing or null, so {"width": 1920} keeps every other
// default; every key is always written ("alternateFormats" also when empty).
template <>
struct JsonCodec<ProjectSettings> {
  static Result<ProjectSettings, DecodeError> read(const Json& j);
  static Json write(const ProjectSettings& s);
};

}  // namespace corvelin
