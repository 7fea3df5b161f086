#pragma once
// The person's download of the speech model: the store's install on a thread of its own, publishing which file
// it is on and how many bytes have arrived; the prompt that offers the model and turns the end of a download into
// an outcome. Starting a download allows the store to fetch; a download that fails (not one the person cancelled)
// withdraws that, so nothing fetches the model in the background until the person asks again.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "core/result.h"
#include "media/io/facts/media_error.h"
#include "media/io/net/download_watch.h"
#include "media/speech/parakeet_models.h"

namespace corvelin::app::transcript::model_download {

struct DownloadProgress {
  std::optional<std::uint64_t> total;  // bytes expected of the current file, when known
  std::string file;
  std::uint32_t number = 1;  // 1-based
  std::uint32_t count = 0;
  std::uint64_t received = 0;

  // "File {number} of {count}: {received} of {total} MB", whole megabytes with halves to even.
  std::string text() const;
};

class Download {
 public:
  // Runs an install: the watch, then what to call before each missing file.
  using Install =
      std::function<Result<void, MediaError>(net::DownloadWatch& watch, const ParakeetModels::OnFile& on_file)>;
  // Runs the work on a thread that nobody waits for; the system's sentence when no thread can start.
  using Spawn = std::function<Result<void, std::string>(std::function<void()> work)>;

  static Download start(const ParakeetModels& models);
  static Download start(Install install, const Spawn& spawn = {});

  DownloadProgress progress() const;
  // Asks the install to stop, at the latest before its next file.
  void cancel() const { shared_->watch.cancel(); }
  bool cancelled() const { return shared_->watch.is_cancelled(); }

  // The outcome once the thread has ended: nothing on success, else the error's text ("The download stopped."
  // when the thread ended without a word). None while it runs.
  std::optional<Result<void, std::string>> finished() const;

 private:
  // Shared with the thread, which keeps its share however long the install takes: dropping the download never
  // waits for it.
  struct Shared {
    net::DownloadWatch watch;
    std::atomic<std::uint32_t> index{0};
    std::atomic<std::uint32_t> count{0};
    mutable std::mutex mutex;
    std::string file;
    std::optional<Result<void, std::string>> result;
    bool sender_gone = false;
  };

  std::shared_ptr<Shared> shared_;
};

enum class Finished { Installed, Cancelled, Failed };

class ModelPrompt {
 public:
  struct Asking {};
  struct Downloading {
    Download download;
  };
  struct Failed {
    std::string message;
  };
  using Stage = std::variant<Asking, Downloading, Failed>;

  std::optional<Finished> poll();
  // The scripted driver's one line.
  std::string describe() const;

  Stage stage = Asking{};
  bool not_now = false;  // the person put the offer off
};

}  // namespace corvelin::app::transcript::model_download
