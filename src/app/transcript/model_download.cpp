/*
 * Runs a model install on a detached thread and lets the owner poll how far it is and how it
 * ended. The thread and the Download share one state object: the install's callback publishes the
 * current file, and the thread's last step stores the outcome under the mutex. The prompt's poll
 * reads that outcome and moves its stage on, so each ending is reported once. Starting turns the
 * process-wide download permission on; a failed start or a failed outcome turns it off again.
 */
#include "app/transcript/model_download.h"

#include <cmath>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "core/params/debug_text.h"
#include "media/jobs/model_store.h"

namespace corvelin::app::transcript::model_download {
namespace {

constexpr const char* kStopped = "The download stopped.";

// Whole megabytes, a half going to the even neighbour whatever the formatter would do.
std::uint64_t megabytes(std::uint64_t bytes) {
  const std::uint64_t whole = bytes / 1'000'000;
  const std::uint64_t rest = bytes % 1'000'000;
  // 312,500,000 bytes leave a rest of exactly 500,000 on an even 312 and stay 312; 313,500,000 go
  // from the odd 313 up to 314.
  if (rest > 500'000 || (rest == 500'000 && whole % 2 == 1)) return whole + 1;
  return whole;
}

Result<void, std::string> detached(std::function<void()> work) {
  try {
    // The thread must be detached before the temporary is destroyed, since destroying a joinable
    // std::thread ends the program.
    std::thread(std::move(work)).detach();
    return {};
  } catch (const std::system_error& error) {
    return unexpected(std::string(error.what()));
  }
}

}  // namespace

std::string DownloadProgress::text() const {
  const std::string amount = total ? fmt::format("{} of {} MB", megabytes(received), megabytes(*total))
                                   : fmt::format("{} MB", megabytes(received));
  // Before the first callback the count is 0 and the number 1, so the larger of the two gives
  // "File 1 of 1".
  return fmt::format("File {} of {}: {}", number, std::max(count, number), amount);
}

Download Download::start(const ParakeetModels& models) {
  // The models are captured by copy, so the thread doesn't depend on the caller's object staying
  // alive.
  return start([models](net::DownloadWatch& watch, const ParakeetModels::OnFile& on_file) -> Result<void, MediaError> {
    Result<std::filesystem::path, MediaError> installed = models.install(watch, on_file);
    if (!installed) return unexpected(std::move(installed).error());
    return {};
  });
}

Download Download::start(Install install, const Spawn& spawn) {
  // A shared pointer keeps the work copyable, as std::function requires, with its copies sharing
  // one object.
  auto person = std::make_shared<ParakeetModels::PersonInstall>();
  set_speech_model_download_allowed(true);
  Download download;
  download.shared_ = std::make_shared<Shared>();

  std::function<void()> work = [shared = download.shared_, person, install = std::move(install)]() mutable {
    const ParakeetModels::OnFile on_file = [&shared](std::size_t index, std::size_t count, const std::string& name) {
      shared->index.store(static_cast<std::uint32_t>(index));
      shared->count.store(static_cast<std::uint32_t>(count));
      std::lock_guard lock(shared->mutex);
      shared->file = name;
    };
    std::optional<Result<void, std::string>> outcome;
    try {
      Result<void, MediaError> done = install(shared->watch, on_file);
      outcome = done ? Result<void, std::string>() : Result<void, std::string>(unexpected(done.error().text()));
    } catch (...) {
      // Ended without a word; the prompt reads that as a stopped download.
    }
    {
      // Both fields change under one lock, so a reader can't see the thread gone while its result
      // is still unset and take that for a stopped download.
      std::lock_guard lock(shared->mutex);
      shared->result = std::move(outcome);
      shared->sender_gone = true;
    }
    person.reset();
  };

  Result<void, std::string> spawned = spawn ? spawn(std::move(work)) : detached(std::move(work));
  if (!spawned) {
    // A failed start is stored like any other outcome, so the caller still gets a Download and
    // learns of it by polling.
    std::lock_guard lock(download.shared_->mutex);
    download.shared_->result = unexpected(fmt::format("The download couldn't start: {}", spawned.error()));
    download.shared_->sender_gone = true;
    set_speech_model_download_allowed(false);
  }
  return download;
}

DownloadProgress Download::progress() const {
  DownloadProgress progress;
  const auto [received, total] = shared_->watch.progress();
  progress.received = received;
  progress.total = total;
  // The install counts files from 0: index 1 is shown as file 2.
  progress.number = shared_->index.load() + 1;
  progress.count = shared_->count.load();
  std::lock_guard lock(shared_->mutex);
  progress.file = shared_->file;
  return progress;
}

std::optional<Result<void, std::string>> Download::finished() const {
  std::lock_guard lock(shared_->mutex);
  if (shared_->result) return shared_->result;
  if (shared_->sender_gone) return Result<void, std::string>(unexpected(std::string(kStopped)));
  return std::nullopt;
}

std::optional<Finished> ModelPrompt::poll() {
  auto* downloading = std::get_if<Downloading>(&stage);
  if (downloading == nullptr) return std::nullopt;
  const bool was_cancelled = downloading->download.cancelled();
  std::optional<Result<void, std::string>> outcome = downloading->download.finished();
  if (!outcome) return std::nullopt;
  // Success is tested before the cancel flag, so a cancel that came too late still counts as
  // installed.
  if (*outcome) {
    stage = Asking{};
    return Finished::Installed;
  }
  if (was_cancelled) {
    stage = Asking{};
    not_now = true;
    return Finished::Cancelled;
  }
  set_speech_model_download_allowed(false);
  // The outcome is a local copy, so its message survives this assignment, which destroys the
  // Download that the pointer above refers to.
  stage = Failed{std::move(*outcome).error()};
  return Finished::Failed;
}

std::string ModelPrompt::describe() const {
  if (const auto* downloading = std::get_if<Downloading>(&stage)) {
    const DownloadProgress progress = downloading->download.progress();
    return fmt::format("downloading {} {}", progress.file, progress.text());
  }
  if (const auto* failed = std::get_if<Failed>(&stage)) return fmt::format("failed {}", debug_quoted(failed->message));
  return fmt::format("asking not_now={}", not_now);
}

}  // namespace corvelin::app::transcript::model_download
