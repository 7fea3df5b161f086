#pragma once
// The matte model's download as the person sees it, and the store the application's analyses use. The
// analysis never fetches the model itself: the application's store refuses every fetch, so a matte that needs
// the model fails and says so, and only the prompt's download brings it, on a short-lived thread of its own that
// shares a download watch and one result with the main thread.

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/result.h"
#include "media/jobs/model_store.h"

namespace corvelin::net {
class DownloadWatch;
}

namespace corvelin::app::background {

// The standard matte model store whose fetch always fails with "the matte model isn't downloaded yet".
RVMModelStore app_matte_store();

// Success, or the failure's sentence.
using DownloadResult = Result<void, std::string>;

struct ModelDownload {
  // Starts an unnamed thread that installs the store's model with a fetch bound to the watch (a file already
  // in place with the right digest is kept) and sends the outcome. Throws std::system_error when no thread can
  // start.
  static void start(RVMModelStore store, std::shared_ptr<net::DownloadWatch> watch,
                    std::promise<DownloadResult> sender);
};

enum class MatteOutcome { nothing_new, installed, cancelled, failed };

// The download's progress in words: "{:.1} of {:.1} MB" with the fraction done when the total is known, else
// "{:.1} MB" and no fraction.
struct ProgressWords {
  std::string text;
  double fraction = 0;
  bool determinate = false;

  friend bool operator==(const ProgressWords&, const ProgressWords&) = default;
};

class MattePrompt {
 public:
  struct Idle {};
  struct Asking {};
  struct Downloading {
    std::future<DownloadResult> result;
    std::shared_ptr<net::DownloadWatch> watch;
  };
  struct Failed {
    std::string sentence;
  };
  using Stage = std::variant<Idle, Asking, Downloading, Failed>;
  // How a download's thread is started; ModelDownload::start unless a test says otherwise.
  using Start = std::function<void(RVMModelStore, std::shared_ptr<net::DownloadWatch>, std::promise<DownloadResult>)>;

  // The person asks for the model (from idle or a failure), declines the question or the failure, or cancels
  // a running download; each does nothing in the other stages.
  void ask();
  void decline();
  void cancel();
  // Starts the download into the store unless one runs. A thread that cannot start leaves the prompt failed.
  void download(const RVMModelStore& store, const Start& start = ModelDownload::start);

  // Only while downloading.
  std::optional<ProgressWords> progress_text() const;
  // Takes a download's end without waiting: installed, cancelled (the person cancelled it) or failed.
  MatteOutcome poll();
  // "idle", "asking", "downloading {progress}" or "failed {quoted sentence}".
  std::string describe() const;

  bool downloading() const { return std::holds_alternative<Downloading>(stage_); }
  const Stage& stage() const { return stage_; }

 private:
  Stage stage_ = Idle{};
};

}  // namespace corvelin::app::background
