#pragma once
// Lining a recording up with another of the same moment by their sound (a separate microphone against a camera
// take): a coarse cross-correlation of both whole recordings at 2 kHz, then the offset measured again in up to
// 16 windows at 8 kHz and a robust line through those offsets, which also gives the drift between the two
// devices' clocks. Recordings are read at 8 kHz mono through the sound reader, or through ffmpeg when the reader
// cannot decode a file.

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "core/result.h"
#include "media/io/facts/media_error.h"
#include "media/io/ffmpeg/locate.h"

namespace corvelin::sound_sync {

struct SoundSyncRecording {
  std::string name;            // the file's last path component; empty when the path has none
  std::vector<float> samples;  // 8 kHz mono
  double start = 0;            // seconds of the first sample
  double duration = 0;         // seconds

  friend bool operator==(const SoundSyncRecording&, const SoundSyncRecording&) = default;
};

// Times in seconds on the reference's timeline.
struct SoundSyncFit {
  bool drift_reliable = false;  // the windows that measured it span at least half the overlap
  double drift = 0;             // the change of the offset across the overlap
  double offset = 0;            // how much later a moment comes in the other recording, at the overlap's middle
  double overlap_start = 0;
  double overlap_end = 0;
  double score = 0;  // of the coarse correlation

  friend bool operator==(const SoundSyncFit&, const SoundSyncFit&) = default;
};

struct SoundSyncNoMatch {
  std::string other;
  std::string reference;
  double score = 0;  // the best found; 0 when nothing peaked

  // "{} doesn't line up with {} by sound: ...", the sentence callers show.
  std::string text() const;

  friend bool operator==(const SoundSyncNoMatch&, const SoundSyncNoMatch&) = default;
};

using SoundSyncMatch = std::variant<SoundSyncFit, SoundSyncNoMatch>;

// The coarse score a match needs.
inline constexpr double kMatchScore = 15;

struct SoundSync {
  // The file's sound at 8 kHz mono: through the sound reader, or through ffmpeg (found afresh each time) when the
  // reader fails for a reason other than the work not applying, such as a file without sound.
  static Result<SoundSyncRecording, MediaError> load(const std::filesystem::path& path);

  static Result<SoundSyncRecording, MediaError> read_with_platform(const std::filesystem::path& path);
  static Result<SoundSyncRecording, MediaError> read_with_ffmpeg(const av::ffmpeg::FFmpeg& ffmpeg,
                                                                 const std::filesystem::path& path);
};

// Where `other` sits against `reference`.
SoundSyncMatch match_recordings(const SoundSyncRecording& reference, const SoundSyncRecording& other);

}  // namespace corvelin::sound_sync
