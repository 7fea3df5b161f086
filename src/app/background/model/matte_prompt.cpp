/*
 * Moves the prompt through its stages and runs the download on a detached thread. The thread does
 * not touch the stage: it reports through the watch and the promise, and poll turns the result
 * into idle or failed. Nothing else leaves the downloading stage, so the owner has to keep calling
 * poll, also after a cancel. The application's own store refuses to fetch, and the download gives
 * its copy a fetch that works.
 */
#include "app/background/model/matte_prompt.h"

#include <chrono>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "core/params/debug_text.h"
#include "media/io/net/download_watch.h"

namespace corvelin::app::background {

RVMModelStore app_matte_store() {
  RVMModelStore store = RVMModelStore::standard();
  // Only the fetch is replaced; the rest stays as in the standard store.
  store.fetch =
      std::make_shared<const RVMModelStore::Fetch>([](const std::string&) -> Result<std::filesystem::path, MediaError> {
        return unexpected(MediaError::failed("the matte model isn't downloaded yet"));
      });
  return store;
}

void ModelDownload::start(RVMModelStore store, std::shared_ptr<net::DownloadWatch> watch,
                          std::promise<DownloadResult> sender) {
  // The thread is detached and may outlive the prompt, so it owns its store and promise and shares
  // the watch. The lambda is mutable because set_value changes the captured promise.
  std::thread([store = std::move(store), watch = std::move(watch), sender = std::move(sender)]() mutable {
    try {
      const Result<std::filesystem::path, MediaError> installed = store.with_opt_in_fetch(watch).model_file();
      sender.set_value(installed ? DownloadResult() : DownloadResult(unexpected(installed.error().text())));
    } catch (...) {
      // The thread ends without a word; the prompt takes the broken promise for a stopped download.
    }
  }).detach();
}

void MattePrompt::ask() {
  // A running download is left alone, since replacing the stage would drop its future and watch.
  if (std::holds_alternative<Idle>(stage_) || std::holds_alternative<Failed>(stage_)) stage_ = Asking{};
}

void MattePrompt::decline() {
  if (std::holds_alternative<Asking>(stage_) || std::holds_alternative<Failed>(stage_)) stage_ = Idle{};
}

void MattePrompt::cancel() {
  // Only passes the wish on to the watch; the stage stays downloading until poll takes the result.
  if (auto* running = std::get_if<Downloading>(&stage_)) running->watch->cancel();
}

void MattePrompt::download(const RVMModelStore& store, const Start& start) {
  if (downloading()) return;
  auto watch = std::make_shared<net::DownloadWatch>();
  std::promise<DownloadResult> sender;
  // The future must be taken before the promise is moved into the starter.
  std::future<DownloadResult> receiver = sender.get_future();
  try {
    // The stage changes only once start has returned, so a refused thread doesn't leave a download
    // that cannot end.
    start(store, watch, std::move(sender));
  } catch (const std::system_error& error) {
    stage_ = Failed{fmt::format("The download couldn't start: {}.", error.what())};
    return;
  }
  stage_ = Downloading{std::move(receiver), std::move(watch)};
}

std::optional<ProgressWords> MattePrompt::progress_text() const {
  const auto* running = std::get_if<Downloading>(&stage_);
  if (running == nullptr) return std::nullopt;
  const auto [done, total] = running->watch->progress();
  // A megabyte is 1,000,000 bytes here: 3,750,000 of 15,000,000 reads "3.8 of 15.0 MB" with the
  // fraction 0.25.
  const double megabytes = static_cast<double>(done) / 1e6;
  if (!total) return ProgressWords{fmt::format("{:.1f} MB", megabytes), 0, false};
  // More bytes than the total would pass 1, so the fraction is capped; the words still show the
  // real count.
  const double fraction = std::min(static_cast<double>(done) / static_cast<double>(*total), 1.0);
  return ProgressWords{fmt::format("{:.1f} of {:.1f} MB", megabytes, static_cast<double>(*total) / 1e6), fraction,
                       true};
}

MatteOutcome MattePrompt::poll() {
  auto* running = std::get_if<Downloading>(&stage_);
  if (running == nullptr) return MatteOutcome::nothing_new;
  // Copied out first, because setting stage_ below destroys what running points to.
  const bool cancelled = running->watch->is_cancelled();
  if (running->result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return MatteOutcome::nothing_new;
  DownloadResult result;
  try {
    // A future gives its result once, so each path from here on leaves the downloading stage.
    result = running->result.get();
  } catch (const std::future_error&) {
    result = unexpected(std::string("The download stopped."));
  }
  // Success is looked at before the cancel, so a cancel that came too late still reports
  // installed.
  if (result) {
    stage_ = Idle{};
    return MatteOutcome::installed;
  }
  if (cancelled) {
    stage_ = Idle{};
    return MatteOutcome::cancelled;
  }
  stage_ = Failed{std::move(result).error()};
  return MatteOutcome::failed;
}

std::string MattePrompt::describe() const {
  if (std::holds_alternative<Idle>(stage_)) return "idle";
  if (std::holds_alternative<Asking>(stage_)) return "asking";
  if (const auto* failed = std::get_if<Failed>(&stage_))
    return fmt::format("failed {}", debug_quoted(failed->sentence));
  // Only the downloading stage is left here, so there are words to show.
  const std::optional<ProgressWords> words = progress_text();
  return fmt::format("downloading {}", words ? words->text : std::string());
}

}  // namespace corvelin::app::background
