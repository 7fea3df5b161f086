#pragma once
// The life of a live source's encoder thread, the same for the camera and the screen: started with a bounded wait
// for its session, given up on a failed start, and closed in order on stop. A source's shared state has `ended`
// (the one-way switch), and a mailbox with its lock, its `pictures` wake-up and its `closed` flag and key
// requests.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "core/overloaded.h"
#include "core/result.h"
#include "core/time/time.h"
#include "media/io/encode/encoder_session.h"
#include "record/capture/encoder/encoder_start.h"

namespace corvelin::record {

// Starts `body` on a new thread and waits up to 30 s for its first answer. Ok: the running thread. An error
// answer: the thread joined and its sentence. No answer: `abandon` runs (after which the thread finds its source
// ended), the thread is left to finish alone, and "The {}'s encoder took over 30 s to start."; a thread that can't
// be made: "The {}'s encoder couldn't start: {}". `noun` is "camera" or "screen".
Result<std::thread, std::string> start_encoder_thread(std::string_view noun, StartClock& clock,
                                                      std::function<void(std::shared_ptr<StartChannel>)> body,
                                                      const std::function<void()>& abandon);

// The mailbox closed: the encoder encodes what waits, flushes and ends.
template <class Shared>
void close_mailbox(Shared& shared) {
  const std::lock_guard lock(shared.mailbox_mutex);
  shared.mailbox.closed = true;
  shared.pictures.notify_all();
}

// Starts the encoder thread running `run(job)`, the job given the thread's start channel first; when the thread
// doesn't answer in time, the source ends and its mailbox closes.
template <class Shared, class Job>
Result<std::thread, std::string> start_encoder(std::string_view noun, StartClock& clock,
                                               const std::shared_ptr<Shared>& shared, Job job, void (*run)(Job)) {
  return start_encoder_thread(
      noun, clock,
      [job = std::move(job), run](std::shared_ptr<StartChannel> channel) mutable {
        job.channel = std::move(channel);
        run(std::move(job));
      },
      [&] {
        shared->ended.store(true);
        close_mailbox(*shared);
      });
}

// The encoder's output callback's common part, on its callback thread: the pictures shed just before output
// number `outputs` are announced, then the output goes on (a failure to the error slot, a dropped picture as one
// shed, a sample to the queue); nothing reaches the queue once the source has ended. `announce` runs between the
// two, for what else must come just before the picture.
template <class Shared, class Queue, class Announce>
void pass_output(Shared& shared, Queue& queue, EncoderErrorSlot& error, av::EncoderOutput output,
                 const Announce& announce) {
  const std::uint64_t n = shared.outputs.load();
  {
    const std::lock_guard lock(shared.sheds_mutex);
    if (const auto found = shared.sheds.find(n); found != shared.sheds.end()) {
      const std::uint64_t count = found->second;
      shared.sheds.erase(found);
      if (!shared.ended.load()) queue.push_shed(count);
    }
  }
  announce(n);
  std::visit(Overloaded{[&](const av::EncoderFailed& failed) { error.set(failed.status); },
                        [&](const av::NoPicture&) {
                          if (!shared.ended.load()) queue.push_shed(1);
                        },
                        [&](av::EncodedSample& sample) {
                          if (!shared.ended.load()) queue.push_picture(std::move(sample));
                        }},
             output);
  shared.outputs.fetch_add(1);
}

// A start that failed after the thread answered: nothing more reaches the take, and the thread is joined.
template <class Shared>
void give_up_encoder(Shared& shared, std::thread& thread) {
  shared.ended.store(true);
  close_mailbox(shared);
  if (thread.joinable()) thread.join();
}

template <class Shared>
void ask_for_key_frame(Shared& shared, Time from) {
  const std::lock_guard lock(shared.mailbox_mutex);
  shared.mailbox.key_requests.push_back(from);
  shared.pictures.notify_all();
}

// Stops the feed (`stop_feed`), lets the encoder finish what waits, then ends the source. A source without a
// running thread does nothing.
template <class Shared>
void stop_encoder(Shared& shared, const std::function<void()>& stop_feed, std::mutex& thread_mutex,
                  std::optional<std::thread>& encoder_thread) {
  std::optional<std::thread> thread;
  {
    const std::lock_guard lock(thread_mutex);
    thread.swap(encoder_thread);
  }
  if (!thread) return;
  stop_feed();
  close_mailbox(shared);
  if (thread->joinable()) thread->join();
  shared.ended.store(true);
}

}  // namespace corvelin::record
