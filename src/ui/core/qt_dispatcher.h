#pragma once
// The dispatcher of the running application: main-thread work is posted to Qt's event queue and runs
// in the application's event loop, in order; background and delayed work go to an own worker pool.
// Make it on the main thread once the Qt application exists.

#include <memory>

#include "ui/core/dispatcher.h"

namespace corvelin::ui {

class QtDispatcher final : public Dispatcher {
 public:
  QtDispatcher();
  // Stops the pool (running work finishes), then drops what is still queued for the main thread.
  ~QtDispatcher() override;

  bool is_main_thread() const override;
  void dispatch(Runnable work, Priority priority) override;
  void dispatch_on_main_thread(Runnable work) override;
  void dispatch_after(Delay delay, Runnable work) override;
  void dispatch_on_main_thread_when_idle(Runnable work) override;
  std::optional<Delay> idle_time_left() const override;
  Result<void, std::string> spawn_realtime(Runnable callback) override;
  Instant now() const override;
  Release increase_timer_resolution() override;
  Release prevent_app_nap(std::string_view reason) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvelin::ui
