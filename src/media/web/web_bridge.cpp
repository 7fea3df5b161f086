/*
 * Keeps a queue of work for one lazily started, detached thread, and asks a browser for its
 * version. `post` appends under the lock and wakes the thread, which takes one piece at a time and
 * runs it outside the lock, so work may itself post more. The version query doesn't use the queue:
 * it waits on a channel of its own and remembers the answer.
 */
#include "media/web/web_bridge.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fmt/format.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <system_error>
#include <thread>

#include "core/json/json.h"
#include "media/web/browser.h"

namespace corvelin::web {

void run_queued(std::function<void(OnWebThread)>& work);

namespace {

std::atomic<bool> g_serves{false};

struct WebThread {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::function<void(OnWebThread)>> queue;
  std::atomic<std::thread::id> id{};
};

WebThread& web_thread() {
  // Never destroyed: the thread runs until the process ends, and work may be queued during exit.
  static WebThread* const shared = [] {
    auto* made = new WebThread();
    std::thread serving([made] {
      ::pthread_setname_np(::pthread_self(), "corvelin web");
      for (;;) {
        // Declared inside the loop, so each piece is destroyed before the next wait; that releases
        // any reply slot it still held and lets its caller stop waiting.
        std::function<void(OnWebThread)> work;
        {
          std::unique_lock hold(made->lock);
          made->changed.wait(hold, [&] { return !made->queue.empty(); });
          work = std::move(made->queue.front());
          made->queue.pop_front();
        }
        run_queued(work);
      }
    });
    // Stored before the static is ready, so nobody can queue work or compare ids while it is still
    // empty.
    made->id.store(serving.get_id());
    serving.detach();
    return made;
  }();
  return *shared;
}

}  // namespace

void run_queued(std::function<void(OnWebThread)>& work) {
  // Work is ours and must not end the thread; a failure inside it is the work's own to report.
  try {
    work(OnWebThread());
  } catch (...) {
  }
}

void set_main_thread_serves(bool serves) { g_serves.store(serves); }
bool main_thread_serves() { return g_serves.load(); }

void post(std::function<void(OnWebThread)> work) {
  WebThread& thread = web_thread();
  {
    const std::lock_guard hold(thread.lock);
    thread.queue.push_back(std::move(work));
  }
  thread.changed.notify_one();
}

bool on_web_thread() { return web_thread().id.load() == std::this_thread::get_id(); }

bool on_process_main_thread() { return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid(); }

// Writes 20000 ms as "20" and 1500 ms as "1.5". `ended_on_silence` recognises a timeout by
// comparing with this exact text.
std::string no_answer_text(std::string_view label, std::chrono::milliseconds limit) {
  return fmt::format("the web view didn't answer within {:g} s ({})", static_cast<double>(limit.count()) / 1000, label);
}

std::string_view main_thread_text() { return "the built-in graphics renderer can't render on the main thread"; }

std::string engine_version() {
  // The first caller runs the query while others wait for it; an "unknown" is kept for the
  // process's life as well.
  static const std::string version = [] {
    namespace fs = std::filesystem;
    std::error_code ignored;
    const fs::path folder = fs::temp_directory_path(ignored) / fmt::format("corvelin-engine-{}", ::getpid());
    fs::remove_all(folder, ignored);
    fs::create_directories(folder / "profile", ignored);
    fs::permissions(folder / "profile", fs::perms::owner_all, ignored);
    std::string product = "unknown";
    if (auto browser = Browser::launch(folder / "profile", folder)) {
      // Shared with the handler, so a reply after the wait has ended still writes to a live
      // object.
      auto channel = std::make_shared<detail::Channel<std::string>>();
      (*browser)->send("Browser.getVersion", Json(Object()), false, [channel](Result<Json, std::string> reply) {
        std::string text;
        if (reply && reply->is_object())
          if (const Json* p = reply->as_object()->find("product"); p != nullptr && p->is_string())
            text = *p->as_string();
        {
          const std::lock_guard hold(channel->lock);
          if (!channel->value) channel->value = std::move(text);
        }
        channel->changed.notify_all();
      });
      std::unique_lock hold(channel->lock);
      channel->changed.wait_for(hold, std::chrono::seconds(kAnswerSeconds), [&] { return channel->value.has_value(); });
      // A reply without a product string arrives as empty text and leaves "unknown" in place.
      if (channel->value && !channel->value->empty()) product = *channel->value;
    }
    fs::remove_all(folder, ignored);
    return product;
  }();
  return version;
}

}  // namespace corvelin::web
