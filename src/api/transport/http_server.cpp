/*
 * Serves the engine's routes on the loopback interface. start() binds a socket and launches the
 * accept thread, whose door asks gate() about each head and passes those let in to admit(). That
 * registers the connection and gives it to an idle thread or a new one, which goes through run(),
 * serve() and respond() and ends with finish(). Everything these threads touch lives in Shared,
 * held by shared_ptr because connection threads are detached and may outlive the server object.
 * stop_finishing() raises the stop flag, joins the accept thread, waits for answers and cuts what
 * remains.
 */
#include "api/transport/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <system_error>

#include "api/codecs/service_json.h"
#include "api/schema/command_schema.h"
#include "api/service/engine_service.h"
#include "api/service/service_operation.h"
#include "api/transport/api_token.h"
#include "api/transport/head_door.h"
#include "api/transport/http_connection.h"
#include "api/transport/request_reader.h"
#include "api/transport/watch_stream.h"
#include "core/coordinator/project_coordinator.h"
#include "core/json/number_text.h"

namespace corvelin {

namespace {

// Sent both by gate() to callers without the token and by respond() to those with it, so the two
// answers match.
constexpr std::string_view health_body = R"({"apiVersion":"0.1.0","ok":true,"service":"vantle"})";
constexpr std::string_view busy_text = "The engine API is busy; try again in a moment.";
constexpr std::chrono::seconds idle_thread_seconds{5};

ServiceError error(ServiceErrorCode code, std::string message) {
  return ServiceError::create(code, std::move(message));
}

ServiceError unauthorized() {
  return error(ServiceErrorCode::unauthorized,
               "Missing or wrong API token. The token is in the project's .vantle/<name>.lock file.");
}

// The name must be given in lower case, as the parser stores it. A missing header and an empty one
// look the same to the caller.
std::string header(const http::HTTPRequest& request, const std::string& name) {
  const auto found = request.headers.find(name);
  return found == request.headers.end() ? std::string() : found->second;
}

// The Last-Event-ID header wins over the "after" query value; a header that doesn't parse falls
// through to the query instead of failing the request.
std::optional<std::int64_t> resume_point(const http::HTTPRequest& request) {
  if (auto id = parse_decimal_i64(header(request, "last-event-id"), false)) return id;
  const auto after = request.query.find("after");
  if (after != request.query.end()) return parse_decimal_i64(after->second, false);
  return std::nullopt;
}

std::string operation_names() {
  std::string names;
  for (const auto& word : EnumWords<ServiceOperation>::words) {
    if (!names.empty()) names += ", ";
    names += word.word;
  }
  return names;
}

// shutdown acts on the socket itself, so it also ends reads and writes blocked on another
// descriptor of the same connection. close then releases only the descriptor given.
void cut(int descriptor) {
  ::shutdown(descriptor, SHUT_RDWR);
  ::close(descriptor);
}

// Wakes the door, waiting on our own port; failures do not matter.
void knock(std::uint16_t port) {
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (probe < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A non-blocking connect normally reports EINPROGRESS; the poll gives it up to 200 ms, so a stop
  // is never held up for long here.
  if (::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0 && errno == EINPROGRESS) {
    pollfd wait{probe, POLLOUT, 0};
    (void)::poll(&wait, 1, 200);
  }
  ::close(probe);
}

}  // namespace

// Owned jointly by the server, the accept thread and every connection thread. Three separate locks
// guard the connections, the settings and the idle hand-offs, and no code here holds two of them
// at once.
struct EngineHTTPServer::Shared {
  struct Connection {
    // Shared with the serving thread, so it stays valid after the entry has left the map.
    std::shared_ptr<std::atomic<bool>> done;
    // A descriptor of the entry's own, so another thread can cut the socket without touching the
    // one in use. Whoever takes the entry out of the map closes it.
    int duplicate = -1;
    // Counted by is_answering(), which a stop waits for; watching counts against max_watch_streams
    // instead.
    bool answering = false;
    bool watching = false;
  };

  std::string token;
  std::shared_ptr<EngineService> service;
  mutable std::mutex connections_mutex;
  std::map<std::uint64_t, Connection> connections;
  // Numbers only go up, so a late finish() cannot hit a newer connection's entry.
  std::atomic<std::uint64_t> next_number{0};
  // Guards keep_alive and agent_prompt, which may change while requests are being served.
  std::mutex settings_mutex;
  double keep_alive = http::keep_alive_seconds;
  std::shared_ptr<const AgentPrompt> agent_prompt;
  // Set once by stop_finishing() and never cleared.
  std::atomic<bool> stopping{false};

  // Connection threads that have finished one connection wait a while for the next, so a connection
  // costs a hand-off instead of a new thread (and that thread's first allocations in a fresh arena).
  struct Handoff {
    std::uint64_t number = 0;
    http::HTTPConnection connection;
    std::shared_ptr<std::atomic<bool>> done;
    http::PartialRequest request;
  };
  // Guards both handoffs and idle, which must be compared and changed together.
  std::mutex idle_mutex;
  std::condition_variable idle_wake;
  std::deque<Handoff> handoffs;
  // Threads inside the wait in run(), including those notified but not yet running again.
  std::size_t idle = 0;

  // Without the token nothing of the body is read: the health check is answered from the head, any other
  // route refused, and the connection closes. A caller with the token is let in to send its body.
  std::optional<http::HeadAnswer> gate(const http::HTTPRequest& head) const;
  void admit(const std::shared_ptr<Shared>& self, http::HTTPConnection connection, http::PartialRequest request);
  void run(Handoff first);
  void wake_idle();
  void serve(Handoff& job);
  void respond(http::HTTPConnection& connection, const http::HTTPRequest& request, std::uint64_t number,
               std::atomic<bool>& done);
  void mark(std::uint64_t number, bool watching);
  void finish(std::uint64_t number);
};

std::optional<http::HeadAnswer> EngineHTTPServer::Shared::gate(const http::HTTPRequest& head) const {
  // An empty result means "let in"; both other results are answered at the door.
  if (api_token::bearer_matches(header(head, "authorization"), token)) return std::nullopt;
  if (head.path == "/v1/health")
    return http::GateReply{200, std::string(http::json_content_type), std::string(health_body)};
  return http::GateRefusal{unauthorized(), std::nullopt};
}

void EngineHTTPServer::Shared::admit(const std::shared_ptr<Shared>& self, http::HTTPConnection connection,
                                     http::PartialRequest request) {
  const std::uint64_t number = next_number.fetch_add(1);
  auto done = std::make_shared<std::atomic<bool>>(false);
  // Made before anything is registered, so a failure here leaves no entry to undo.
  const int duplicate = ::fcntl(connection.descriptor(), F_DUPFD_CLOEXEC, 0);
  if (duplicate < 0) return;
  {
    // The count and the insertion share one lock, so the cap holds whoever else is adding or
    // removing entries.
    std::lock_guard guard(connections_mutex);
    if (connections.size() >= max_connections) {
      ::close(duplicate);
      // Still non-blocking: a peer that reads nothing cannot hold the door.
      connection.send_error(error(ServiceErrorCode::unavailable, std::string(busy_text)));
      return;
    }
    connections.emplace(number, Connection{done, duplicate, false, false});
  }
  Handoff job{number, std::move(connection), done, std::move(request)};
  {
    // Every queued hand-off has a waiting thread of its own.
    std::lock_guard guard(idle_mutex);
    // With two idle threads and one queued job, a thread is free and the job is queued. With two
    // and two, both are spoken for, and queueing would leave the job waiting behind another, so a
    // new thread is started.
    if (idle > handoffs.size()) {
      handoffs.push_back(std::move(job));
      idle_wake.notify_one();
      return;
    }
  }
  try {
    // The thread holds its own reference to Shared, which keeps it alive after the server object
    // is gone.
    std::thread([self, first = std::move(job)]() mutable { self->run(std::move(first)); }).detach();
  } catch (const std::system_error&) {
    // No thread will ever serve this connection, so its entry is removed here; otherwise it would
    // hold one of the slots until the server stops.
    done->store(true);
    finish(number);
  }
}

// Serves the first job, then takes queued ones until none comes within the idle time or the server
// stops.
void EngineHTTPServer::Shared::run(Handoff job) {
  while (true) {
    serve(job);
    std::unique_lock lock(idle_mutex);
    ++idle;
    idle_wake.wait_for(lock, idle_thread_seconds, [this] { return !handoffs.empty() || stopping.load(); });
    --idle;
    // The queue decides, not the result of the wait: a job queued just as the time ran out, or
    // just before a stop, is still taken, so its entry gets finished.
    if (handoffs.empty()) return;
    job = std::move(handoffs.front());
    handoffs.pop_front();
  }
}

void EngineHTTPServer::Shared::wake_idle() {
  // stopping is set without this lock. Taking it here means a thread that has just tested the
  // condition is already asleep when the notification comes, and cannot miss it.
  std::lock_guard guard(idle_mutex);
  idle_wake.notify_all();
}

void EngineHTTPServer::Shared::serve(Handoff& job) {
  {
    // The inner block ends the connection object before the entry is given up; the duplicate keeps
    // the socket open until finish() cuts it.
    http::HTTPConnection connection = std::move(job.connection);
    // The door works with non-blocking sockets, while a connection thread has only this one to
    // wait for. The send timeout bounds a peer that stops reading.
    http::make_blocking(connection.descriptor());
    connection.set_send_timeout(send_timeout_seconds);
    if (auto request = http::finish_request(connection, std::move(job.request)))
      respond(connection, *request, job.number, *job.done);
  }
  job.done->store(true);
  finish(job.number);
}

void EngineHTTPServer::Shared::mark(std::uint64_t number, bool watching) {
  std::lock_guard guard(connections_mutex);
  // The entry may be gone already, taken by stop_finishing(), and then there is nothing to mark.
  if (auto found = connections.find(number); found != connections.end()) {
    (watching ? found->second.watching : found->second.answering) = true;
  }
}

// Takes the entry out under the lock and cuts the socket after releasing it. If stop_finishing()
// took the entry first, nothing is found and the duplicate isn't closed twice.
void EngineHTTPServer::Shared::finish(std::uint64_t number) {
  int duplicate = -1;
  {
    std::lock_guard guard(connections_mutex);
    if (auto found = connections.find(number); found != connections.end()) {
      duplicate = found->second.duplicate;
      connections.erase(found);
    }
  }
  if (duplicate >= 0) cut(duplicate);
}

void EngineHTTPServer::Shared::respond(http::HTTPConnection& connection, const http::HTTPRequest& request,
                                       std::uint64_t number, std::atomic<bool>& done) {
  const std::string& path = request.path;
  // Watch streams have no natural end, so they are not marked as answering; a stop would otherwise
  // wait its full time for them.
  if (path != "/v1/watch") mark(number, false);
  if (path == "/v1/health") return connection.send(200, http::json_content_type, health_body);
  // The gate has already refused a wrong token; this keeps the route safe on its own.
  if (!api_token::bearer_matches(header(request, "authorization"), token)) return connection.send_error(unauthorized());
  if (!path.starts_with("/v1/"))
    return connection.send_error(
        error(ServiceErrorCode::notFound, "No such endpoint " + path + ". Try POST /v1/status."));
  // Drops the four characters of "/v1/", so "/v1/status" becomes "status".
  const std::string name = path.substr(4);
  const std::string& method = request.method;

  // Fixed routes are matched by name and method together; the same name with another method goes
  // on to the operation lookup below.
  if (name == "schema" && method == "GET") return connection.send_json(command_schema::document());
  if (name == "release" && method == "POST")
    return connection.send_error(
        error(ServiceErrorCode::unavailable, "This server keeps the project open; close it there instead."));
  if (name == "agentPrompt" && method == "POST") {
    // Copied under the lock and called outside it: a slow prompt blocks no one who changes the
    // settings, and the copy keeps the callback alive if it is replaced meanwhile.
    std::shared_ptr<const AgentPrompt> callback;
    {
      std::lock_guard guard(settings_mutex);
      callback = agent_prompt;
    }
    if (!callback)
      return connection.send_error(error(ServiceErrorCode::unavailable, "Nothing here can ask the person."));
    auto value = service_json::decode_value(request.body);
    if (!value) return connection.send_error(error(ServiceErrorCode::badRequest, "agentPrompt needs a JSON body."));
    return connection.send_json((*callback)(*value));
  }

  const std::string author = api_token::caller_author(header(request, "x-vantle-author"));
  if (name == "watch" && method == "GET") {
    {
      // Counting and claiming happen under one lock, so two requests arriving together cannot both
      // take the last of the 16 streams.
      std::lock_guard guard(connections_mutex);
      std::size_t watching = 0;
      for (const auto& [id, entry] : connections) watching += entry.watching ? 1 : 0;
      if (watching >= max_watch_streams)
        return connection.send_error(error(ServiceErrorCode::unavailable, std::string(busy_text)));
      if (auto found = connections.find(number); found != connections.end()) found->second.watching = true;
    }
    service->note_call("watch", author);
    double keep;
    {
      std::lock_guard guard(settings_mutex);
      keep = keep_alive;
    }
    const std::int64_t revision = service->coordinator()->revision();
    // The two flags go in by reference, and a stop sets both: stopping at its beginning, done just
    // before the socket is cut.
    return http::stream_events(connection, service->events(), resume_point(request), revision, done, stopping, keep);
  }

  const auto operation = service_operation::from_raw(name);
  if (!operation)
    return connection.send_error(
        error(ServiceErrorCode::notFound, "No operation \"" + name + "\". Operations: " + operation_names() + "."));
  // GET is accepted for an operation only without a body; anything else but POST gets a 405.
  if (!(method == "POST" || (method == "GET" && request.body.empty())))
    return connection.send_error(error(ServiceErrorCode::badRequest, "Use POST /v1/" + name + " with a JSON body."),
                                 405);
  CallContext caller{author, nullptr};
  // A long wait ends when its client has hung up: the peer's half-close shows without reading the socket.
  caller.hung_up = std::make_shared<const std::function<bool()>>(
      [socket = connection.descriptor()] { return http::peer_hung_up(socket); });
  auto answer = service->handle(*operation, request.body, caller);
  if (!answer) return connection.send_error(answer.error());
  connection.send(200, http::json_content_type, *answer);
}

Result<std::unique_ptr<EngineHTTPServer>, ServiceError> EngineHTTPServer::create(std::shared_ptr<EngineService> service,
                                                                                 std::optional<std::string> token) {
  if (!token) {
    auto made = api_token::make();
    if (!made) return unexpected(std::move(made.error()));
    token = std::move(*made);
  }
  // The constructor is private, which rules out std::make_unique.
  std::unique_ptr<EngineHTTPServer> server(new EngineHTTPServer());
  server->shared_ = std::make_shared<Shared>();
  server->shared_->token = std::move(*token);
  server->shared_->service = std::move(service);
  return server;
}

EngineHTTPServer::~EngineHTTPServer() { stop_finishing(0); }

// Returned by reference without a lock, because the token is set in create() and not changed
// afterwards.
const std::string& EngineHTTPServer::token() const { return shared_->token; }

std::uint16_t EngineHTTPServer::port() const {
  std::lock_guard guard(mutex_);
  return port_;
}

void EngineHTTPServer::set_on_agent_prompt(AgentPrompt callback) {
  // An empty callback is stored as null, which respond() reports as unavailable.
  auto replacement = callback ? std::make_shared<const AgentPrompt>(std::move(callback)) : nullptr;
  std::lock_guard guard(shared_->settings_mutex);
  shared_->agent_prompt = std::move(replacement);
}

void EngineHTTPServer::set_keep_alive(double seconds) {
  std::lock_guard guard(shared_->settings_mutex);
  // Applies to streams opened from now on, since a running one was given its value at the start.
  shared_->keep_alive = seconds;
}

Result<std::uint16_t, ServiceError> EngineHTTPServer::start(std::uint16_t port) {
  const auto failed = [](int code) {
    return unexpected(
        error(ServiceErrorCode::unavailable,
              "The API server couldn't start: " + std::error_code(code, std::generic_category()).message()));
  };
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener < 0) return failed(errno);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // getsockname below overwrites the address with the one really bound, which is how port 0 turns
  // into the system's choice.
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0 ||
      ::listen(listener, SOMAXCONN) < 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) < 0) {
    // Saved first, because close may change errno.
    const int code = errno;
    ::close(listener);
    return failed(code);
  }
  const std::uint16_t bound = ntohs(address.sin_port);
  std::lock_guard guard(mutex_);
  port_ = bound;
  try {
    // Assigning over a thread that is still joinable would terminate the process, so an earlier
    // accept thread is let go first.
    if (accept_thread_) accept_thread_->detach();
    // The thread owns the listener from here and closes it when the door returns. The inner
    // lambdas refer to the thread's own copy of the pointer, which lives as long as the door runs.
    accept_thread_.emplace([shared = shared_, listener] {
      http::run_door(
          listener, shared->stopping, [&shared](const http::HTTPRequest& head) { return shared->gate(head); },
          [&shared](http::HTTPConnection connection, http::PartialRequest request) {
            shared->admit(shared, std::move(connection), std::move(request));
          },
          http::DoorLimits{head_allowance_seconds, max_waiting_heads});
      ::close(listener);
    });
  } catch (const std::system_error& e) {
    ::close(listener);
    // The port was published before the thread existed; zero tells a later stop that there is no
    // door to knock on.
    port_ = 0;
    return failed(e.code().value());
  }
  return bound;
}

bool EngineHTTPServer::is_answering() const {
  std::lock_guard guard(shared_->connections_mutex);
  for (const auto& [number, connection] : shared_->connections)
    if (connection.answering) return true;
  return false;
}

void EngineHTTPServer::stop_finishing(double seconds) {
  // Only the first call wakes and joins the door. Later calls, such as the destructor's, still
  // wait and cut.
  if (!shared_->stopping.exchange(true)) {
    // The flag is already up at this point, so the door finds it set when the knock wakes it.
    if (const std::uint16_t bound = port(); bound != 0) knock(bound);
    std::optional<std::thread> accepting;
    {
      std::lock_guard guard(mutex_);
      // The thread is moved out under the lock and joined outside it, so port() isn't blocked
      // during the join.
      accepting = std::exchange(accept_thread_, std::nullopt);
    }
    if (accepting && accepting->joinable()) accepting->join();
    // After the join, so the door just joined can queue no further hand-off behind the idle
    // threads' backs.
    shared_->wake_idle();
  }
  // Written as a negation so that NaN becomes zero along with negative values.
  if (!(seconds > 0)) seconds = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (is_answering() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));

  std::map<std::uint64_t, Shared::Connection> cutting;
  {
    std::lock_guard guard(shared_->connections_mutex);
    // Taking every entry at once makes this function the owner of the duplicates; a connection
    // thread that finishes now finds no entry and closes nothing.
    cutting.swap(shared_->connections);
  }
  for (auto& [number, connection] : cutting) {
    // Set before the cut, so a thread woken by the shutdown already sees it.
    connection.done->store(true);
    cut(connection.duplicate);
  }
}

}  // namespace corvelin
