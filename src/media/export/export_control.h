#pragma once
// The requester's handle on an export running on another thread: copies share one state, so the export queue can
// cancel the export, ask whether it was cancelled and read why it failed. The export entry attaches its pipeline
// before the run and reports the outcome afterwards.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace corvelin::render {

class ExportPipeline;

class ExportControl {
 public:
  ExportControl();

  // Makes `pipeline` the one running under this handle; whether the handle was cancelled already, in which case
  // the export must not start.
  bool attach(std::shared_ptr<ExportPipeline> pipeline) const;
  // Marks the handle cancelled and cancels the attached pipeline (never with this handle's lock held).
  void cancel() const;
  bool is_cancelled() const;
  // Why the finished export failed; none while it runs and after success.
  std::optional<std::string> failure() const;
  // Detaches the pipeline and records the outcome: none for success, else the error's text.
  void finished(std::optional<std::string> failure) const;

 private:
  struct State {
    std::mutex mutex;
    std::optional<std::string> failure;
    std::shared_ptr<ExportPipeline> pipeline;
    bool cancelled = false;
  };
  std::shared_ptr<State> state_;
};

struct RenderContext;
struct ExportPreset;
struct ExportResult;
struct ExportError;
class PowerBlocker;

// The entry of one export run: builds the pipeline from its inputs, keeps the machine awake while it runs,
// reports the end to the control and keeps the pipeline it ran for its warnings.
class Exporter {
 public:
  // An exporter without inputs, only for reading warnings.
  Exporter();
  // `engine_export`: the pipeline refuses to replace a file that is not itself an engine export.
  Exporter(RenderContext context, ExportPreset preset, std::filesystem::path output,
           std::optional<ExportControl> control, bool engine_export);
  ~Exporter();

  // Runs the export once on the calling thread; `progress` gets the fraction done, on the pipeline's threads.
  // Without a power assertion (no logind) the export runs all the same.
  Result<ExportResult, ExportError> run(std::function<void(double)> progress);
  // Makes a run that has not started end at once as cancelled, and cancels the running pipeline.
  void cancel();

  // The warnings of that pipeline; empty when it never ran one.
  std::vector<std::string> warnings() const;
  void set_current(std::shared_ptr<ExportPipeline> pipeline);

  // Where the power assertion comes from; tests give their own.
  PowerBlocker* power = nullptr;

 private:
  struct Inputs;

  std::unique_ptr<Inputs> inputs_;
  mutable std::mutex mutex_;
  std::shared_ptr<ExportPipeline> current_;
  bool cancelled_ = false;
};

}  // namespace corvelin::render
