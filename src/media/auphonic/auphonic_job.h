#pragma once
// The record "job.json" that follows one clean-up job at the outside service from "waiting" to the lined-up
// result, so that a job resumes where it stopped after a restart; the report of the result check it keeps; and
// the project's consent to upload.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_codec.h"
#include "media/auphonic/auphonic_preset.h"

namespace corvelin::auphonic {

// A job's phases in the order it moves through them; `Done` and everything after it are final.
enum class AuphonicPhase {
  Waiting,     // the record exists; nothing was sent
  Created,     // the production exists at the service ("uuid" known); the upload is under way
  Uploaded,    // "upload.wav" has been sent
  Started,     // the service is processing; "status" and "statusText" follow it
  Downloaded,  // "result.wav" is on disk; the check runs
  Done,        // "aligned.wav" is ready; "check" holds the report
  Failed,      // the job stopped; "error" says why
  Cancelled,
};

std::string_view word(AuphonicPhase phase);
// Exact words only.
std::optional<AuphonicPhase> phase_from_raw(std::string_view word);
inline bool is_final(AuphonicPhase phase) { return phase >= AuphonicPhase::Done; }

// Seconds since 1970-01-01 00:00 UTC on the system clock, nanoseconds included; a clock before 1970 gives 0.
double now_seconds();

// How the returned voice was checked against the one sent.
struct AlignReport {
  std::optional<double> correlation;   // median waveform correlation over the windows ("aligned" only)
  std::string method;                  // "aligned" (waveform check) or "resynthesised" (lined up by speech)
  std::vector<double> windows;         // per window the lag found: samples for "aligned", milliseconds otherwise
  std::int64_t shift_samples = 0;      // how far the result is moved earlier in "aligned.wav"
  double worst_residual_ms = 0;        // the largest deviation of one window
  std::int64_t length_difference = 0;  // result frames minus upload frames

  friend bool operator==(const AlignReport&, const AlignReport&) = default;
};

struct AuphonicJob {
  std::string media_id;
  std::string path;  // the source file's path as the project stores it
  AuphonicPreset preset = AuphonicPreset::StudioVoice;
  std::string source_stamp;  // source_stamp of the source when the job was made
  AuphonicPhase phase = AuphonicPhase::Waiting;
  std::optional<std::string> uuid;  // the service's id of the production
  std::optional<std::int64_t> status;
  std::optional<std::string> status_text;
  std::optional<std::string> error;
  double seconds = 0;        // length of "upload.wav"
  std::uint64_t frames = 0;  // frames of "upload.wav", the length "aligned.wav" is cut or padded to
  double credits_estimate_hours = 0;
  std::optional<double> credits_used_hours;
  std::optional<double> credits_left_hours;
  bool cancel_requested = false;
  std::optional<AlignReport> check;
  double updated = 0;  // seconds since 1970 of the last save

  // A fresh record in `Waiting`, updated now.
  static AuphonicJob create(std::string media_id, std::string path, AuphonicPreset preset, std::string source_stamp);

  friend bool operator==(const AuphonicJob&, const AuphonicJob&) = default;
};

struct AuphonicConsent {
  std::string by;  // who allowed it; the inspector writes "person"
  double at = 0;   // seconds since 1970

  friend bool operator==(const AuphonicConsent&, const AuphonicConsent&) = default;
};

}  // namespace corvelin::auphonic

namespace corvelin {

template <>
struct JsonCodec<auphonic::AlignReport> {
  static Result<auphonic::AlignReport, DecodeError> read(const Json& j);
  static Json write(const auphonic::AlignReport& report);
};

// A word that names no preset or phase fails with "no Auphonic preset {}" or "no job phase {}" and the word in
// its quoted debug form, without a key path; missing and ill-typed fields fail with their key.
template <>
struct JsonCodec<auphonic::AuphonicJob> {
  static Result<auphonic::AuphonicJob, DecodeError> read(const Json& j);
  static Json write(const auphonic::AuphonicJob& job);
};

// {"allowed": true, "at": at, "by": by}. Reading consent is the folder's, which turns every fault into none.
template <>
struct JsonCodec<auphonic::AuphonicConsent> {
  static Json write(const auphonic::AuphonicConsent& consent);
};

}  // namespace corvelin
