#pragma once
// A few threads of the export's own on which the frames in flight are made ready side by side: a decoded picture
// scaled to the output's size, or a frame drawn and read back (frame_feed.cpp). Made ready one after another
// on the thread that hands pictures to the encoder, a 720p camera brought to 1080p (4 ms a picture on one
// thread, 2 ms on four) held a full-frame export below its encoder's speed; a picture a thread, the frames the
// feed keeps in flight are scaled at once with no thread waiting on another inside one picture. Each thread has
// a converter of its own; a converter gives the same bytes on any thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "media/io/libav/scaler.h"

namespace corvelin::render {

class FrameLanes {
 public:
  // A piece of work, given the converter of the thread it runs on. One that throws is ended there: whoever waits
  // for what it makes finds it never made.
  using Job = std::function<void(av::libav::Scaler&)>;

  // At most `lanes` threads (0 counts as 1), each started when work first finds every earlier one busy.
  explicit FrameLanes(unsigned lanes);
  // Lets the running jobs end and drops those still queued.
  ~FrameLanes();
  FrameLanes(const FrameLanes&) = delete;
  FrameLanes& operator=(const FrameLanes&) = delete;

  // Queues the job for the first free thread; runs it at once on the caller when no thread can be started.
  void post(Job job);

  // The threads started so far.
  std::size_t started() const;

 private:
  void serve();

  unsigned most_;
  mutable std::mutex mutex_;
  std::condition_variable work_;
  std::deque<Job> queue_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
  av::libav::Scaler inline_scaler_;  // the caller's, when no thread starts; guarded by mutex_
};

}  // namespace corvelin::render
