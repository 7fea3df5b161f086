/*
 * Keeps the state that copies of a control share behind one mutex, and an exporter's current
 * pipeline behind another. Attaching and cancelling take the same lock, so whichever comes second
 * sees the first: attach returns the flag, or cancel finds the pipeline.
 */
#include "media/export/export_control.h"

#include <utility>

#include "media/export/export_pipeline.h"

namespace corvelin::render {

ExportControl::ExportControl() : state_(std::make_shared<State>()) {}

bool ExportControl::attach(std::shared_ptr<ExportPipeline> pipeline) const {
  const std::lock_guard lock(state_->mutex);
  state_->pipeline = std::move(pipeline);
  return state_->cancelled;
}

void ExportControl::cancel() const {
  std::shared_ptr<ExportPipeline> pipeline;
  {
    const std::lock_guard lock(state_->mutex);
    state_->cancelled = true;
    // The copied pointer keeps the pipeline alive once the lock is gone, even if finished detaches
    // it meanwhile.
    pipeline = state_->pipeline;
  }
  if (pipeline) pipeline->cancel();
}

bool ExportControl::is_cancelled() const {
  const std::lock_guard lock(state_->mutex);
  return state_->cancelled;
}

std::optional<std::string> ExportControl::failure() const {
  const std::lock_guard lock(state_->mutex);
  return state_->failure;
}

void ExportControl::finished(std::optional<std::string> failure) const {
  const std::lock_guard lock(state_->mutex);
  // After this a late cancel still sets the flag but has no pipeline to reach.
  state_->pipeline.reset();
  state_->failure = std::move(failure);
}

std::vector<std::string> Exporter::warnings() const {
  std::shared_ptr<ExportPipeline> current;
  {
    const std::lock_guard lock(mutex_);
    current = current_;
  }
  return current ? current->warnings() : std::vector<std::string>{};
}

void Exporter::set_current(std::shared_ptr<ExportPipeline> pipeline) {
  const std::lock_guard lock(mutex_);
  current_ = std::move(pipeline);
}

}  // namespace corvelin::render
