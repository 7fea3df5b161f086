#pragma once
// When a window draws. Frames are drawn on demand only: when something the window drew has changed
// (`request_frame`: as soon as the window's minimum frame interval since the last frame allows), and
// for animations (`request_animation_frame`: one frame per display refresh, never sooner than the
// minimum interval; `request_frame_after`: a slower animation's next frame). A frame serves every request
// made before it began, whoever asked for it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "ui/core/dispatcher.h"
#include "ui/core/host_clock.h"

namespace corvelin::ui {

class FramePacer {
 public:
  // `draw` runs on the main thread when a frame is due; it should call `frame_began`.
  FramePacer(Dispatcher& dispatcher, std::function<void()> draw);
  ~FramePacer();
  FramePacer(const FramePacer&) = delete;
  FramePacer& operator=(const FramePacer&) = delete;

  // One display refresh: 1/60 s until told otherwise.
  void set_refresh_interval(Delay interval);
  void set_min_interval(Delay interval);
  Delay refresh_interval() const;

  void request_frame();
  void request_animation_frame();
  // A frame `interval` after the last one (never sooner than the minimum interval): for something that
  // moves at a low rate of its own, so that it does not cost a frame at every display refresh.
  void request_frame_after(Delay interval);
  // A frame begins now: the requests so far are served.
  void frame_began();

  // When the next frame is due, if one was asked for.
  std::optional<Instant> due() const;

 private:
  struct Shared;

  void schedule(Instant at);
  // The earliest a frame may begin, `interval` after the last one.
  Instant earliest(Delay interval) const;

  Dispatcher& dispatcher_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace corvelin::ui
