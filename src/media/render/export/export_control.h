#pragma once
// The requester's handle on an export running on another thread: copies share one state, so the export queue can
// cancel the export, ask whether it was cancelled and read why it failed. The export entry attaches its pipeline
// before the run and reports the outcome afterwards.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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

// The export entry; here only the slot of the pipeline it runs or last ran.
class Exporter {
 public:
  // The warnings of that pipeline; empty when it never ran one.
  std::vector<std::string> warnings() const;
  void set_current(std::shared_ptr<ExportPipeline> pipeline);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<ExportPipeline> current_;
};

}  // namespace corvelin::render
