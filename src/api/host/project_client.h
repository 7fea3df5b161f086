#pragma once
// Runs one engine operation on a project given by its path, wherever the project lives: over the API of
// the live process that holds and serves it, or in this process on a headless service from the pool when
// nobody holds it. While the project is busy elsewhere, or its holder is still opening or closing it, the
// call waits with back-off: 15 s for another command, 90 s for the application.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "api/errors/service_error.h"
#include "api/events/service_event.h"
#include "api/service/service_operation.h"
#include "api/session/session_lock.h"
#include "api/transport/http_client.h"
#include "core/result.h"

namespace corvelin {

namespace project_client {

// Whether a request may change the project. A request type says so with `changes_project()`; one that
// doesn't is taken to change it, so that an interrupted call of it is never sent twice.
template <class Request>
bool changes_project(const Request& request) {
  if constexpr (requires { request.changes_project(); }) {
    return request.changes_project();
  } else {
    return true;
  }
}

// How long a call keeps trying, in seconds.
struct Periods {
  double busy_wait = 15.0;    // busy in another command, or held by no live process
  double app_wait = 90.0;     // held by the application
  double notice_delay = 2.0;  // before telling the person that the application isn't answering yet
};

}  // namespace project_client

class ProjectClient {
 public:
  using EventCallback = std::function<void(const ServiceEvent&)>;
  using NoticeHook = std::function<void(const std::string&)>;

  using Periods = project_client::Periods;

  // The path is standardised and its symbolic links resolved.
  ProjectClient(const std::filesystem::path& project_file, std::string author, Periods periods = {});

  // `on_event` sees the holder's change events while a remote call runs, on a thread of its own.
  template <class Request>
  Result<typename Request::Reply, ServiceError> call_with_events(
      const Request& request, std::shared_ptr<const EventCallback> on_event = nullptr) const {
    auto body = run(Request::operation, http::request_body(request), project_client::changes_project(request),
                    std::move(on_event));
    if (!body) return unexpected(std::move(body.error()));
    return http::read_reply<typename Request::Reply>(service_operation::raw(Request::operation), *body);
  }

  // One operation given as its JSON body; the reply's body.
  Result<std::string, ServiceError> run(ServiceOperation operation, const std::string& body, bool changes_project,
                                        std::shared_ptr<const EventCallback> on_event = nullptr) const;

  const std::filesystem::path& project_file() const { return project_file_; }

  static std::string busy_message(const SessionLock& lock, const std::filesystem::path& project_file);
  // Hands the message to the notice hook; without one it goes nowhere.
  static void notice(const std::string& message);
  // Passing an empty function empties the hook.
  static void set_notice_hook(NoticeHook hook);

 private:
  Result<std::string, ServiceError> remote(const SessionLock& holder, ServiceOperation operation,
                                           const std::string& body,
                                           const std::shared_ptr<const EventCallback>& on_event) const;
  Result<std::string, ServiceError> in_process(ServiceOperation operation, const std::string& body) const;

  std::filesystem::path project_file_;
  std::string author_;
  Periods periods_;
};

}  // namespace corvelin
