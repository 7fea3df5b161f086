#pragma once
// The cloud-link job: renders a share master of the open edit (or reuses a kept one), hashes it, creates the
// upload, sends its parts, completes it and waits until the video plays, then hands the link over. Everything
// heavy runs on one named thread per job; the UI keeps the handle, reads copies of its small view and steers
// it only through the shared upload control and the render's export control.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <variant>

#include "app/cloud_link/client.h"
#include "app/cloud_link/kept.h"
#include "app/cloud_link/upload.h"
#include "app/export_model/export_options.h"
#include "core/result.h"
#include "media/export/export_control.h"

namespace corvelin {
class EngineService;
}

namespace corvelin::app::cloud_link::job {

// What the caller asks for; of the options only the loudness target, the mastering and the captions count.
struct NewLink {
  exporting::ExportOptions options;
  std::string title;
  std::string project_id;
  std::optional<std::string> project_title;
  bool uhd = false;  // a 2160p master, else 1080p
};

struct Env {
  CloudClient client;
  std::string token;
  std::filesystem::path folder;  // holds "masters" and "uploads"
  upload::RetryPolicy retry;     // its clock is the job's clock for every wait
  double ready_every = 5;        // seconds between two checks of whether the video plays
  double ready_within = 1800;    // seconds of checking before the job stops waiting

  static Env standard(std::string token);
};

struct Step {
  struct Rendering {
    double fraction = 0;
    friend bool operator==(const Rendering&, const Rendering&) = default;
  };
  struct Preparing {
    friend bool operator==(const Preparing&, const Preparing&) = default;
  };
  struct Uploading {
    std::uint64_t bytes_sent = 0;
    std::uint64_t bytes_total = 0;
    std::uint64_t parts_done = 0;
    std::uint64_t parts_total = 0;
    friend bool operator==(const Uploading&, const Uploading&) = default;
  };
  struct Completing {
    friend bool operator==(const Completing&, const Completing&) = default;
  };
  struct Processing {
    friend bool operator==(const Processing&, const Processing&) = default;
  };
  struct Ready {
    friend bool operator==(const Ready&, const Ready&) = default;
  };
  struct StillProcessing {
    friend bool operator==(const StillProcessing&, const StillProcessing&) = default;
  };
  struct Paused {
    friend bool operator==(const Paused&, const Paused&) = default;
  };
  struct Failed {
    std::string message;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  struct Cancelled {
    friend bool operator==(const Cancelled&, const Cancelled&) = default;
  };

  std::variant<Rendering, Preparing, Uploading, Completing, Processing, Ready, StillProcessing, Paused, Failed,
               Cancelled>
      value = Preparing{};

  // "rendering:43", "uploading:2/4", "paused", ...: for logs, the driver and change detection.
  std::string key() const;
  // What the pane shows.
  std::string words() const;
  // Rendering to Processing.
  bool running() const { return value.index() <= 4; }

  template <class Case>
  bool is() const {
    return std::holds_alternative<Case>(value);
  }
  template <class Case>
  const Case* as() const {
    return std::get_if<Case>(&value);
  }
  friend bool operator==(const Step&, const Step&) = default;
};

// The snapshot the UI reads.
struct View {
  Step step;
  std::string title;
  std::optional<std::string> url;
  std::optional<std::string> video_id;
  std::optional<std::string> upload_id;
  std::optional<kept::Kept> kept;  // a master kept for Try again
};

// What the render hands back.
struct Rendered {
  std::filesystem::path file;
  kept::Facts facts;
};
struct RenderCancelled {};
struct RenderFailed {
  std::string message;
};
using RenderOutcome = std::variant<Rendered, RenderCancelled, RenderFailed>;

// Where the master comes from: what the edit is (read once at the start), and the render of it to the path.
using SourceTask = std::function<kept::Source()>;
using RenderTask = std::function<RenderOutcome(const std::filesystem::path& path, const render::ExportControl& control,
                                               const std::function<void(double)>& progress)>;
using OnReady = std::function<void(const std::string& link)>;
using OnPart = std::function<void(const upload::Checkpoint&)>;

// The state the job's thread and the handle share.
struct Shared {
  std::mutex view_mutex;
  View view;
  upload::Control control;
  render::ExportControl export_control;
};

class LinkJob {
 public:
  LinkJob(LinkJob&&) noexcept = default;
  LinkJob& operator=(LinkJob&& other) noexcept;
  // A thread still running is left to finish on its own; it owns what it uses.
  ~LinkJob();

  // A new link of the service's open project; the service stays shared with the job's thread.
  static LinkJob start(Env env, std::shared_ptr<EngineService> service, NewLink link, OnReady on_ready);
  static LinkJob make(Env env, NewLink link, SourceTask source, RenderTask render, OnReady on_ready, OnPart on_part);
  // The upload a checkpoint describes, picked up again.
  static LinkJob resume(Env env, upload::Checkpoint checkpoint, OnReady on_ready, OnPart on_part);

  View view() const;
  upload::Control& control() const { return shared_->control; }
  const render::ExportControl& export_control() const { return shared_->export_control; }
  bool has_thread() const { return thread_.joinable(); }

  // Pause: the control set to paused.
  void pause() const;
  // Cancel: the render first, then the cancel flag, then the control.
  void cancel() const;
  // Pauses an upload or cancels a render, then waits for the thread as `wait` does.
  void stop_for_quit(double timeout_seconds);
  // Looks every 20 ms, up to the timeout, whether the thread has ended, and joins it when it has; whether it
  // has. A thread still running is left running.
  bool wait(double timeout_seconds);

 private:
  LinkJob(std::shared_ptr<Shared> shared, upload::PolicyClock clock);
  // Starts the thread; a thread that can't start leaves the handle without one and the view at Preparing.
  void launch(std::function<void()> body);

  std::shared_ptr<Shared> shared_;
  std::shared_ptr<std::atomic<bool>> finished_;
  upload::PolicyClock clock_;
  std::thread thread_;
};

// The file's SHA-256 as 64 lower-case hexadecimal digits, read through one 1 MiB buffer.
Result<std::string, std::error_code> sha256_file(const std::filesystem::path& file);
// A 36-character upper-case key of the digest, the length and the file's place, the same for the same master.
std::string idempotency_key(std::string_view digest, std::uint64_t length, const std::filesystem::path& file);

// The share master's options: the sound and captions of the link's options, H.264 of the whole main frame.
exporting::ExportOptions master_options(const NewLink& link);

}  // namespace corvelin::app::cloud_link::job
