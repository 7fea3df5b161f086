/*
 * Finds where a project is being held and sends one operation there, trying again until it gets
 * through or time runs out. Each turn of `run` looks at the lock afresh and takes one of three
 * ways: a holder with port and token is called over HTTP, a holder without them is waited for, and
 * with no live holder the operation runs here on a pooled service. Errors that another try might
 * cure lead to a pause and a new turn; other outcomes go straight back to the caller.
 */
#include "api/host/project_client.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "api/host/headless_pool.h"
#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "core/files/project_folder.h"
#include "core/files/resolving_symlinks.h"
#include "core/json/utf8.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

struct NoticeSlot {
  std::mutex mutex;
  ProjectClient::NoticeHook hook;
};

NoticeSlot& notice_slot() {
  static NoticeSlot slot;
  return slot;
}

// A name that isn't valid UTF-8 becomes empty, so the messages built from it stay valid text.
std::string file_name_text(const fs::path& project_file) {
  std::string name = project_file.filename().string();
  return utf8::is_valid(name) ? name : std::string();
}

Steady::time_point after(Steady::time_point start, double seconds) {
  if (!(seconds > 0)) seconds = 0;
  return start + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
}

bool is_code(const ServiceError& error, ServiceErrorCode code) { return error.known_code() == code; }

}  // namespace

ProjectClient::ProjectClient(const fs::path& project_file, std::string author, Periods periods)
    : project_file_(resolving_symlinks(project_folder::standardized(project_file))),
      author_(std::move(author)),
      periods_(periods) {}

Result<std::string, ServiceError> ProjectClient::run(ServiceOperation operation, const std::string& body,
                                                     bool changes_project,
                                                     std::shared_ptr<const EventCallback> on_event) const {
  const Steady::time_point start = Steady::now();
  bool noticed = false;
  auto pause = std::chrono::milliseconds(20);
  while (true) {
    const std::optional<SessionLock> holder = live_lock(project_file_);
    const bool app_holds = holder && holder->owner == SessionOwner::app;
    // Measured from the start of the call, not from this turn, so a project that passes from a
    // command to the application after 10 s gets 80 s more by default, not 90.
    const Steady::time_point deadline = after(start, app_holds ? periods_.app_wait : periods_.busy_wait);
    if (holder && holder->port && holder->token) {
      auto outcome = remote(*holder, operation, body, on_event);
      if (outcome) return outcome;
      // An interrupted change may have landed: never send it twice; the caller checks the history.
      const bool again = is_code(outcome.error(), ServiceErrorCode::unavailable) ||
                         (is_code(outcome.error(), ServiceErrorCode::interrupted) && !changes_project);
      // Since the deadline is only checked after a try, even periods of 0 give one attempt.
      if (!again || Steady::now() >= deadline) return outcome;
    } else if (holder) {
      if (Steady::now() >= deadline) {
        return unexpected(ServiceError::create(ServiceErrorCode::locked, busy_message(*holder, project_file_)));
      }
      if (app_holds && !noticed && Steady::now() >= after(start, periods_.notice_delay)) {
        noticed = true;
        notice(
            fmt::format("The engine has {} open but isn't answering yet (it's opening or closing it). Waiting for "
                        "it\u2026",
                        file_name_text(project_file_)));
      }
    } else {
      auto outcome = in_process(operation, body);
      if (outcome) return outcome;
      // Another process may have taken the lock between the look and the open.
      if (outcome.error().code != word_of(ServiceErrorCode::locked) || Steady::now() >= deadline) return outcome;
    }
    std::this_thread::sleep_for(pause);
    // Doubles up to a ceiling: 20, 40, 80, 160, then 250 ms for each further turn.
    pause = std::min(pause * 2, std::chrono::milliseconds(250));
  }
}

Result<std::string, ServiceError> ProjectClient::remote(const SessionLock& holder, ServiceOperation operation,
                                                        const std::string& body,
                                                        const std::shared_ptr<const EventCallback>& on_event) const {
  // `run` treats `unavailable` as worth another try, so a lock that is rewritten with a good port
  // is picked up on a later turn.
  if (*holder.port <= 0 || *holder.port > 65535) {
    return unexpected(
        ServiceError::create(ServiceErrorCode::unavailable,
                             fmt::format("The project's lock file names no usable port ({}).", *holder.port)));
  }
  const http::EngineHTTPClient client(static_cast<std::uint16_t>(*holder.port), *holder.token, author_);
  const std::string_view name = service_operation::raw(operation);
  if (!on_event) return client.post(name, body, http::EngineHTTPClient::call_timeout_seconds);

  // The events are a courtesy: when the stream or its reader can't be had, the call goes on without them.
  std::thread reader;
  std::unique_ptr<http::StreamCloser> closer;
  if (auto stream = client.events()) {
    closer = stream->closer();
    // Without a closer there would be no way to end the reader from here, and the join below could
    // hang.
    if (closer) {
      try {
        reader = std::thread([stream = std::move(*stream), on_event]() mutable {
          while (auto item = stream.next()) {
            if (*item) (*on_event)(**item);
          }
        });
      } catch (const std::system_error&) {
        // The stream went down with the closure that never started, so there is nothing left to
        // close.
        closer.reset();
      }
    }
  }
  auto outcome = client.post(name, body, http::EngineHTTPClient::call_timeout_seconds);
  // Closing ends the reader's wait in `next`, so it has to come before the join; the join has to
  // come before returning, as destroying a joinable thread terminates the process.
  if (closer) closer->close_stream();
  if (reader.joinable()) reader.join();
  return outcome;
}

Result<std::string, ServiceError> ProjectClient::in_process(ServiceOperation operation, const std::string& body) const {
  const CallContext caller = CallContext::create(author_);
  HeadlessPool& pool = HeadlessPool::shared();
  auto service = pool.acquire(project_file_);
  if (!service) return unexpected(std::move(service.error()));
  auto outcome = (*service)->handle(operation, body, caller);
  // When this is the pool's only user, the session closes here, so the lock is held no longer than
  // the call.
  pool.release(project_file_);
  return outcome;
}

std::string ProjectClient::busy_message(const SessionLock& lock, const fs::path& project_file) {
  const std::string name = file_name_text(project_file);
  if (lock.owner == SessionOwner::app) {
    return fmt::format("{} is open in the app (pid {}), but the app isn't serving its API. Update or restart the app.",
                       name, lock.pid);
  }
  return fmt::format("{} is busy in another nimbrello command (pid {}). Try again when it finishes.", name, lock.pid);
}

void ProjectClient::notice(const std::string& message) {
  // Copied under the mutex and called outside it, so a hook may itself call `set_notice_hook`
  // without deadlocking.
  NoticeHook hook;
  {
    std::lock_guard guard(notice_slot().mutex);
    hook = notice_slot().hook;
  }
  if (hook) hook(message);
}

void ProjectClient::set_notice_hook(NoticeHook hook) {
  std::lock_guard guard(notice_slot().mutex);
  notice_slot().hook = std::move(hook);
}

}  // namespace corvelin
