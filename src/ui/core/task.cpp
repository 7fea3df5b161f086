#include "ui/core/task.h"

#include "ui/core/dispatcher.h"

namespace corvelin::ui::detail {
namespace {

PromiseBase& root_of(PromiseBase& promise) {
  PromiseBase* root = &promise;
  while (root->parent) root = root->parent;
  return *root;
}

// The task's wake-up will never come. Only its own thread may touch it. A detached task (the root of
// its chain) is destroyed, since nobody else would; an owned one is left to its handle.
void abandon(const std::shared_ptr<TaskAnchor>& anchor) {
  if (anchor->home != std::this_thread::get_id() || !anchor->frame) return;
  PromiseBase& root = root_of(*anchor->promise);
  if (!root.detached) return;
  if (chain_running(root)) {
    root.cancelled = true;
  } else {
    root.anchor->frame.destroy();
  }
}

}  // namespace

bool chain_running(const PromiseBase& promise) {
  for (const PromiseBase* p = &promise; p; p = p->child) {
    if (p->running) return true;
  }
  return false;
}

bool chain_cancelled(const PromiseBase& promise) {
  for (const PromiseBase* p = &promise; p; p = p->parent) {
    if (p->cancelled) return true;
  }
  return false;
}

bool end_if_cancelled(PromiseBase& promise) {
  PromiseBase* topmost = nullptr;
  for (PromiseBase* p = &promise; p; p = p->parent) {
    if (p->cancelled) topmost = p;
  }
  if (!topmost) return false;
  topmost->anchor->frame.destroy();
  return true;
}

ResumeTask::~ResumeTask() {
  if (anchor_) abandon(anchor_);
}

void ResumeTask::operator()() {
  auto anchor = std::exchange(anchor_, nullptr);
  if (anchor->frame) anchor->frame.resume();
}

Waker::~Waker() {
  if (anchor_) abandon(anchor_);
}

void Waker::wake() { dispatcher_->dispatch_on_main_thread(ResumeTask(std::exchange(anchor_, nullptr))); }

void schedule(PromiseBase& promise, Dispatcher& dispatcher) {
  promise.scheduled = true;
  dispatcher.dispatch_on_main_thread(ResumeTask(promise.anchor));
}

}  // namespace corvelin::ui::detail
