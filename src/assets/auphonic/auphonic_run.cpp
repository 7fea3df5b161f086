/*
 * Takes one voice file through Auphonic step by step and saves the job after each step, so that a
 * run that breaks off can go on from there. Runner::go() loads or makes the job, then picks a
 * method by its phase until one is done or fails; the methods share that job and the paths of
 * upload.wav and result.wav. retry() and request_cancel() work on the saved job alone, and a
 * running Runner notices a cancel by reading the job back from disk. consent_text() lays out what
 * would be sent and what it costs.
 */
#include "assets/auphonic/auphonic_run.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "media/auphonic/auphonic_texts.h"
#include "media/auphonic/result_check.h"
#include "media/auphonic/upload/upload_wav.h"
#include "media/auphonic/write_aligned.h"

namespace corvelin {

using auphonic::AuphonicJob;
using auphonic::AuphonicPhase;

namespace {

// downloaded() begins its error with this and retry() recognises the saved sentence by it. With a
// changed wording, jobs saved earlier would no longer be recognised.
constexpr std::string_view kLineUpFailure = "Auphonic's result didn't line up: ";
// In seconds. Each wait is 1.5 times the one before, up to the limit: 2, 3, 4.5, 6.75, 10.125,
// then 15 from there on.
constexpr double kFirstWait = 2;
constexpr double kLongestWait = 15;
constexpr double kWaitSlice = 0.25;

// Only "/" separates. Without one the whole path is the name, and a path ending in one gives an
// empty name.
std::string last_component(std::string_view path) {
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Holds the run by reference, so the AuphonicRun must outlive it; run_job() uses a Runner for a
// single call.
class Runner {
 public:
  explicit Runner(const AuphonicRun& run) : run_(run) {}

  Result<AuphonicJob, AuphonicError> go() {
    std::string stamp = auphonic::source_stamp(run_.source);
    auto saved = run_.folder.job(run_.media_id, run_.preset);
    // A changed stamp means the saved job belongs to other audio, so it is dropped and a new one
    // begins instead of resuming.
    if (saved && saved->source_stamp == stamp) {
      job_ = std::move(*saved);
    } else {
      if (saved) (void)run_.folder.remove(run_.media_id, run_.preset);
      job_ = AuphonicJob::create(run_.media_id, run_.path, run_.preset, stamp);
    }
    // A final job is handed back without a request to the service; retry() is what sets a failed
    // or cancelled one going again.
    if (auphonic::is_final(job_.phase)) return job_;
    folder_ = run_.folder.job_folder(run_.media_id, run_.preset);
    upload_ = folder_ / "upload.wav";
    result_ = folder_ / "result.wav";

    for (;;) {
      Result<bool, AuphonicError> step = false;  // true when the job is done
      // A step that returns false has already set the next phase, so the following pass moves on.
      // A resumed job simply enters at a later case.
      switch (job_.phase) {
        case AuphonicPhase::Waiting: step = waiting(); break;
        case AuphonicPhase::Created: step = created(); break;
        case AuphonicPhase::Uploaded: step = uploaded(); break;
        case AuphonicPhase::Started: step = started(); break;
        case AuphonicPhase::Downloaded: step = downloaded(); break;
        default: return job_;
      }
      if (!step) return unexpected(std::move(step).error());
      if (*step) return job_;
    }
  }

 private:
  std::optional<AuphonicJob> saved() const { return run_.folder.job(run_.media_id, run_.preset); }

  // A save that fails doesn't stop the run: the job in memory goes on and is still reported, but a
  // later resume would start from the older saved state.
  void save_and_report() {
    // A cancel written meanwhile is kept: a paid job asked to stop stays stopped.
    if (auto on_disk = saved(); on_disk && on_disk->cancel_requested) job_.cancel_requested = true;
    (void)run_.folder.save(job_);
    if (run_.report) run_.report(job_);
  }

  // Saves the sentence and not the kind of error, which is why retry() has to go by the text.
  AuphonicError fail(AuphonicError error) {
    job_.phase = AuphonicPhase::Failed;
    job_.error = error.message();
    save_and_report();
    return error;
  }

  // Tells two stops apart. If a cancel was requested on the job, it ends as Cancelled. If only the
  // run's own callback fired, the phase stays as it was and the next run resumes there. The caller
  // gets Stopped either way.
  AuphonicError stop() {
    auto on_disk = saved();
    if (job_.cancel_requested || (on_disk && on_disk->cancel_requested)) {
      job_.cancel_requested = true;
      job_.phase = AuphonicPhase::Cancelled;
      save_and_report();
    }
    return AuphonicError::stopped();
  }

  // A Stopped error coming out of the client mustn't be saved as a failure, so it takes the way of
  // stop().
  AuphonicError stop_or_fail(AuphonicError error) {
    if (std::holds_alternative<AuphonicError::Stopped>(error.value)) return stop();
    return fail(std::move(error));
  }

  // Reads the saved job on each call, which is how a request_cancel() made during the run gets
  // noticed.
  bool asked_to_stop() const {
    if (run_.cancelled && run_.cancelled()) return true;
    auto on_disk = saved();
    return on_disk && on_disk->cancel_requested;
  }

  // Also refreshes frames and seconds, which the credit estimate and the lining-up need later.
  // Writing is broken off only by the run's callback; a cancel saved on disk is seen at the next
  // asked_to_stop().
  Result<auphonic::UploadWav, MediaError> write_upload() {
    auto written = auphonic::write_upload(run_.source, upload_, [this] { return run_.cancelled && run_.cancelled(); });
    if (written) {
      job_.frames = written->frames;
      job_.seconds = written->seconds;
    }
    return written;
  }

  // The local copy and the credit check come before create_production(), so an unreadable voice or
  // too few credits leave no production behind at the service.
  Result<bool, AuphonicError> waiting() {
    if (asked_to_stop()) return unexpected(stop());
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error) return unexpected(AuphonicError::failed(error.message()));
    if (auto written = write_upload(); !written) {
      std::string why = written.error().text();
      // A stop during writing arrives as an error text; leaving out the first letter matches
      // "Cancelled" as well as "cancelled".
      if (why.find("ancel") != std::string::npos) return unexpected(stop());
      return unexpected(fail(AuphonicError::failed(fmt::format("Couldn't read the voice to send: {}", why))));
    }
    // Counts at least 180 seconds: a voice of 60 s is estimated at 180 / 3600 = 0.05 h, one of 900
    // s at 0.25 h.
    job_.credits_estimate_hours = std::max(job_.seconds, 180.0) / 3600;
    auto account = run_.client.account();
    if (!account) return unexpected(stop_or_fail(std::move(account).error()));
    job_.credits_left_hours = account->credits;
    // The small slack keeps a rounding difference from refusing an account that has exactly
    // enough.
    if (job_.credits_estimate_hours - account->credits > 1e-9) {
      return unexpected(fail(AuphonicError::refused(
          fmt::format("this needs {} of credits and the account has {} left. Add credits on {}, then try again.",
                      auphonic::describe_credits(job_.credits_estimate_hours),
                      auphonic::describe_credits(account->credits), kAuphonicWebsite))));
    }
    auto uuid = run_.client.create_production(run_.preset, fmt::format("Nimbrello: {}", last_component(run_.path)));
    if (!uuid) return unexpected(stop_or_fail(std::move(uuid).error()));
    // Saved before anything is uploaded, so a run that breaks off goes on with this production
    // instead of making a second one.
    job_.uuid = std::move(*uuid);
    job_.phase = AuphonicPhase::Created;
    save_and_report();
    return false;
  }

  Result<bool, AuphonicError> created() {
    if (asked_to_stop()) return unexpected(stop());
    // A resumed job may find its upload file gone; it is then written again from the source.
    if (!std::filesystem::exists(upload_)) {
      if (auto written = write_upload(); !written) {
        return unexpected(
            fail(AuphonicError::failed(fmt::format("Couldn't read the voice to send: {}", written.error().text()))));
      }
    }
    std::string name = last_component(run_.path);
    // Only the last extension goes, since the file sent is a WAV: "take.1.flac" is named
    // "take.1.wav".
    if (auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    if (auto sent = run_.client.upload(job_.uuid.value_or(""), upload_, name + ".wav"); !sent) {
      return unexpected(stop_or_fail(std::move(sent).error()));
    }
    job_.phase = AuphonicPhase::Uploaded;
    save_and_report();
    return false;
  }

  // Has a phase of its own so that a break between upload and start doesn't send the file again.
  Result<bool, AuphonicError> uploaded() {
    if (asked_to_stop()) return unexpected(stop());
    if (auto started = run_.client.start(job_.uuid.value_or("")); !started) {
      return unexpected(stop_or_fail(std::move(started).error()));
    }
    job_.phase = AuphonicPhase::Started;
    save_and_report();
    return false;
  }

  // Asks for the status until it is 3, which leads to the download, or 2 or 9, which end the job
  // as failed. Other numbers mean waiting on; an error or a stop leaves the loop as well.
  Result<bool, AuphonicError> started() {
    const std::string uuid = job_.uuid.value_or("");
    double wait = kFirstWait;
    for (;;) {
      auto status = run_.client.status(uuid);
      if (!status) return unexpected(stop_or_fail(std::move(status).error()));
      // Saves and reports only when the number changes, so repeated polls don't rewrite the job.
      if (!job_.status || *job_.status != status->status) {
        job_.status = status->status;
        job_.status_text = status->text;
        save_and_report();
      }
      if (status->status == 2 || status->status == 9) {
        auto details = run_.client.details(uuid);
        // If the details can't be fetched or give no message, the number and text of the status
        // serve as the reason.
        std::string reason = details && details->error_message
                                 ? *details->error_message
                                 : fmt::format("status {} {}", status->status, status->text);
        return unexpected(fail(AuphonicError::failed(fmt::format("Auphonic couldn't process it: {}", reason))));
      }
      if (status->status == 3) {
        auto details = run_.client.details(uuid);
        if (!details) return unexpected(stop_or_fail(std::move(details).error()));
        // Noted before the checks below, so a job that then fails still records what it used.
        job_.credits_used_hours = details->used_credits;
        if (!details->download_url) {
          return unexpected(fail(AuphonicError::failed("Auphonic finished but offered no file to download.")));
        }
        if (asked_to_stop()) return unexpected(stop());
        if (auto fetched = run_.client.download(*details->download_url, result_); !fetched) {
          return unexpected(stop_or_fail(std::move(fetched).error()));
        }
        job_.phase = AuphonicPhase::Downloaded;
        save_and_report();
        return false;
      }
      // Asks for a stop before each slice, so a cancel needn't sit out a wait of up to 15 s. 4.5 s
      // makes 18 slices; 10.125 s ends with a short one of 0.125.
      for (double left = wait; left > 0; left -= kWaitSlice) {
        if (asked_to_stop()) return unexpected(stop());
        if (run_.sleep) run_.sleep(std::min(kWaitSlice, left));
      }
      wait = std::min(wait * 1.5, kLongestWait);
    }
  }

  // Makes no request: it compares the two local files, so a missing upload.wav is written again
  // first.
  Result<bool, AuphonicError> downloaded() {
    if (!std::filesystem::exists(upload_)) {
      if (auto written = write_upload(); !written) {
        return unexpected(fail(AuphonicError::failed(
            fmt::format("Couldn't read the voice to check against: {}", written.error().text()))));
      }
    }
    auto report = auphonic::check(run_.preset, upload_, result_);
    if (!report) return unexpected(fail(AuphonicError::failed(std::string(kLineUpFailure) + report.error())));
    // Uses the shift just found by check() and the frame count kept in the job since the upload
    // was written.
    auto aligned = auphonic::write_aligned(result_, folder_ / "aligned.wav", report->shift_samples, job_.frames);
    if (!aligned) {
      return unexpected(
          fail(AuphonicError::failed(fmt::format("Couldn't keep the lined-up result: {}", aligned.error().message))));
    }
    job_.check = std::move(*report);
    job_.phase = AuphonicPhase::Done;
    job_.error.reset();
    save_and_report();
    // Removed only after Done is saved. If the process ended before that, both files would still
    // be there for another check without a new download.
    std::error_code ignored;
    std::filesystem::remove(upload_, ignored);
    std::filesystem::remove(result_, ignored);
    return true;
  }

  const AuphonicRun& run_;
  AuphonicJob job_;
  std::filesystem::path folder_;
  std::filesystem::path upload_;
  std::filesystem::path result_;
};

}  // namespace

Result<AuphonicJob, AuphonicError> run_job(const AuphonicRun& run) { return Runner(run).go(); }

// Looks for the latest phase that can be taken up, from the end backwards. A result.wav on disk
// wins whatever the job says. Without an ID there is no production to go on with, so it starts
// from Waiting; a known status shows that polling had begun.
AuphonicPhase resume_point(const auphonic::AuphonicFolder& folder, const AuphonicJob& job) {
  std::error_code error;
  if (std::filesystem::exists(folder.job_folder(job.media_id, job.preset) / "result.wav", error)) {
    return AuphonicPhase::Downloaded;
  }
  if (!job.uuid) return AuphonicPhase::Waiting;
  if (job.status) return AuphonicPhase::Started;
  if (job.phase == AuphonicPhase::Started) return AuphonicPhase::Started;
  if (job.phase == AuphonicPhase::Uploaded) return AuphonicPhase::Uploaded;
  // With an ID but no sign of a finished upload, the file is sent again to the same production.
  return AuphonicPhase::Created;
}

// Succeeds without doing anything when there is no job or it is neither failed nor cancelled.
Result<void, std::error_code> retry(const auphonic::AuphonicFolder& folder, std::string_view media_id,
                                    auphonic::AuphonicPreset preset) {
  auto job = folder.job(media_id, preset);
  if (!job) return {};
  if (job->phase != AuphonicPhase::Failed && job->phase != AuphonicPhase::Cancelled) return {};
  // Resuming would find the same result.wav and put it through the same check, so the job is
  // removed and the next run begins anew.
  if (job->error && job->error->starts_with(kLineUpFailure)) return folder.remove(media_id, preset);
  job->phase = resume_point(folder, *job);
  job->error.reset();
  // A flag left set would stop the next run at its first asked_to_stop().
  job->cancel_requested = false;
  return folder.save(*job);
}

// Only marks the saved job. Without an ID it becomes Cancelled at once; with one the phase stays,
// and the run ends it in stop() when it sees the flag. A final job is left alone.
Result<void, std::error_code> request_cancel(const auphonic::AuphonicFolder& folder, std::string_view media_id,
                                             auphonic::AuphonicPreset preset) {
  auto job = folder.job(media_id, preset);
  if (!job || auphonic::is_final(job->phase)) return {};
  job->cancel_requested = true;
  if (!job->uuid) job->phase = AuphonicPhase::Cancelled;
  return folder.save(*job);
}

// Gives one line of introduction, one for each file and one for the total, so three files make
// five lines and an empty list still makes two.
std::vector<std::string> consent_text(const std::vector<UploadPlanFile>& files) {
  std::vector<std::string> lines;
  std::string what = files.size() == 1 ? "this voice file" : fmt::format("these {} voice files", files.size());
  lines.push_back(fmt::format(
      "Send {} to Auphonic ({}, in Austria) on your own key, to be cleaned up there. The result comes back into this "
      "project and plays from here; export never goes online.",
      what, kAuphonicWebsite));
  double total = 0;
  for (const UploadPlanFile& file : files) {
    lines.push_back(fmt::format("{}: {}, about {} of credits", last_component(file.path),
                                auphonic::describe_length(file.seconds), auphonic::describe_credits(file.credits)));
    // Adds up the credits given for each file instead of working from the summed length, because
    // the minimum charge applies to each file separately.
    total += file.credits;
  }
  lines.push_back(
      fmt::format("About {} in all (Auphonic charges at least 3 minutes a file).", auphonic::describe_credits(total)));
  return lines;
}

}  // namespace corvelin
