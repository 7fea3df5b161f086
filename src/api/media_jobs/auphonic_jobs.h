#pragma once
// Which voice files the chains send to the outside voice clean-up, whether each may go (the person's consent
// to upload, a stored key) and how far its job is; starting, retrying and cancelling those jobs on the
// project's job scheduler. The job's own steps belong to the client and its runner.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/auphonic/auphonic_run.h"
#include "core/files/project_folder.h"
#include "media/auphonic/auphonic_job.h"
#include "media/auphonic/auphonic_preset.h"

namespace corvelin {
class MediaAnalysis;
class SecretStore;
struct Project;
struct VoiceStep;
}  // namespace corvelin

namespace corvelin::auphonic_jobs {

// The key store's name of the person's key.
inline constexpr std::string_view kKeyName = "nimbrello-auphonic";

// One voice file with its preset; ordered by media id, then studio voice before aligned.
struct AuphonicTarget {
  std::string media_id;
  auphonic::AuphonicPreset preset = auphonic::AuphonicPreset::StudioVoice;

  friend auto operator<=>(const AuphonicTarget&, const AuphonicTarget&) = default;
};

// Whether a target may run.
struct TargetState {
  enum class Kind { Consent, Key, Job };
  Kind kind = Kind::Job;
  std::optional<auphonic::AuphonicJob> job;  // Job only: the saved job for the current file

  static TargetState consent() { return {Kind::Consent, std::nullopt}; }
  static TargetState key() { return {Kind::Key, std::nullopt}; }
  static TargetState of(std::optional<auphonic::AuphonicJob> job) { return {Kind::Job, std::move(job)}; }
  // "waiting for your OK to upload", "waiting for an Auphonic key (Settings)", the job's own words or "starting".
  std::string describe() const;
  // "consent", "key", the job's phase word, or "starting" for a job not made yet.
  std::string word() const;
};

// A step's preset text: aligned for "aligned" and "without-studio-voice", studio voice otherwise.
auphonic::AuphonicPreset preset_of(const VoiceStep& step);

// Replaces the process's key store (none removes it).
void set_key_store(std::shared_ptr<SecretStore> store);
// The stored key when it is not blank (returned as stored); none without a store or key.
std::optional<std::string> key();
// A client over the service's address and the key; none without a key.
std::optional<AuphonicClient> client();
// For tests: the address clients are made with instead of the service's (none restores it).
void set_service_address(std::optional<std::string> base);

std::vector<AuphonicTarget> targets(const Project& project);
TargetState state(const project_folder::ProjectFolder& folder, const Project& project, const AuphonicTarget& target);
// Starts or joins the jobs that may run; safe to call again and again.
void ensure(const std::shared_ptr<MediaAnalysis>& analysis, const Project& project);
// Resets a failed or cancelled saved job, then ensures the project's jobs.
void retry(const std::shared_ptr<MediaAnalysis>& analysis, const Project& project, const AuphonicTarget& target);
// Asks the saved job to stop and cancels its scheduler job.
void cancel(const std::shared_ptr<MediaAnalysis>& analysis, const AuphonicTarget& target);
// Each file once, with its length and the credit hours it costs (three minutes at least).
std::vector<UploadPlanFile> upload_plan(const Project& project, const std::vector<AuphonicTarget>& targets);

// "auphonic:{media id}:{preset}".
std::string job_id(const AuphonicTarget& target);

}  // namespace corvelin::auphonic_jobs
