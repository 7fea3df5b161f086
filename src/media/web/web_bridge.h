#pragma once
// The one thread, "corvelin web", that owns every web view session's browser, and the way other threads
// reach it: `on_main` queues a piece of work there and waits, at most 20 seconds, for its one reply. Work
// runs in the order it was queued and never blocks the thread: it starts browser commands whose answers
// are queued back onto the same thread, where they fill the reply slot (`Once`). Calls made on this
// thread, or on the process's main thread (the UI's), are refused at once.
//
// Browsers are started on this thread because bubblewrap kills its browser when the thread that started it
// ends; the thread lives as long as the process.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/result.h"

namespace corvelin::web {

inline constexpr int kAnswerSeconds = 20;

// Whether this process's main thread serves web views (SERVES): false until the application's entry, or a
// test, says so. The web view operations themselves do not read it.
void set_main_thread_serves(bool serves);
bool main_thread_serves();

// Proof, handed to queued work, that it runs on the web thread.
class OnWebThread {
 private:
  OnWebThread() = default;
  friend void run_queued(std::function<void(OnWebThread)>& work);
};

// Queues work on the web thread without waiting. Allowed from any thread, the web thread included.
void post(std::function<void(OnWebThread)> work);
bool on_web_thread();
// The process's main thread (the one whose thread id is the process id).
bool on_process_main_thread();

namespace detail {

template <class T>
struct Channel {
  std::mutex lock;
  std::condition_variable changed;
  std::optional<T> value;
  bool closed = false;  // every sender went without answering
};

template <class T>
struct Sender {
  std::shared_ptr<Channel<T>> channel;
  explicit Sender(std::shared_ptr<Channel<T>> c) : channel(std::move(c)) {}
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;
  ~Sender() {
    {
      const std::lock_guard lock(channel->lock);
      channel->closed = true;
    }
    channel->changed.notify_all();
  }
};

}  // namespace detail

// The single-use reply slot of one request, shared by reference between the completion handlers that may
// answer it: the first `send` answers, later ones are dropped. When the last copy goes unanswered the
// waiting caller stops waiting.
template <class T>
class Once {
 public:
  explicit Once(std::shared_ptr<detail::Channel<T>> channel)
      : sender_(std::make_shared<detail::Sender<T>>(std::move(channel))) {}

  void send(T value) const {
    const auto& channel = sender_->channel;
    {
      const std::lock_guard lock(channel->lock);
      if (channel->value || channel->closed) return;
      channel->value.emplace(std::move(value));
    }
    channel->changed.notify_all();
  }

 private:
  std::shared_ptr<detail::Sender<T>> sender_;
};

inline constexpr std::chrono::milliseconds kAnswerLimit{kAnswerSeconds * 1000};

// "the web view didn't answer within 20 s ({label})", the limit in seconds
std::string no_answer_text(std::string_view label, std::chrono::milliseconds limit = kAnswerLimit);
// "the built-in graphics renderer can't render on the main thread"
std::string_view main_thread_text();

// Runs the work on the web thread with its reply slot and waits for the reply. The reply is returned
// unchanged; no reply within the limit (20 s unless a test shortens it), or a slot dropped unanswered, gives
// the no-answer text.
template <class T>
Result<T, std::string> on_main(std::string_view label,
                               std::function<void(OnWebThread, Once<Result<T, std::string>>)> work,
                               std::chrono::milliseconds limit = kAnswerLimit) {
  if (on_web_thread() || on_process_main_thread()) return unexpected(std::string(main_thread_text()));
  using Reply = Result<T, std::string>;
  auto channel = std::make_shared<detail::Channel<Reply>>();
  post([work = std::move(work), once = Once<Reply>(channel)](OnWebThread proof) mutable {
    Once<Reply> slot = std::move(once);
    work(proof, std::move(slot));
  });
  std::unique_lock lock(channel->lock);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  if (!channel->changed.wait_until(lock, deadline, [&] { return channel->value.has_value() || channel->closed; }))
    return unexpected(no_answer_text(label, limit));
  if (!channel->value) return unexpected(no_answer_text(label, limit));
  return std::move(*channel->value);
}

// The browser's product and version ("Chrome/156.0.8078.149"), asked of a browser once per process;
// "unknown" when no browser answered.
std::string engine_version();

}  // namespace corvelin::web
