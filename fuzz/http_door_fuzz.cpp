// Any local process may open many connections to the engine's server and trickle heads without the token.
// A run opens up to 255 such callers, each sending the input's bytes in two halves, with a caller that has the
// token among them: that caller is always answered, and whatever the others are sent back is one HTTP reply.
// The input's first byte is how many callers there are, its second how many of them come before the one with
// the token; the rest is what each of them sends.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/seams/stand_ins.h"
#include "api/service/engine_service.h"
#include "api/session/project_session.h"
#include "api/testing/loopback_dial.h"
#include "api/transport/http_connection.h"
#include "api/transport/http_server.h"
#include "core/model/project.h"
#include "core/project_store/project_file.h"
#include "scratch_folder.h"

namespace {

using namespace corvelin;

// One server for the whole run, on a small project of its own; it is never taken down, so no run ends while
// a caller is still being answered.
EngineHTTPServer* server() {
  static EngineHTTPServer* made = []() -> EngineHTTPServer* {
    const std::filesystem::path file = scratch_folder("corvelin-http-door-fuzz") / "door.vantle";
    if (!ProjectFile::save(Project::create("Door"), 1, file)) return nullptr;
    auto session = ProjectSession::open_with(file, SessionOwner::cli, seams::media_jobs());
    if (!session) return nullptr;
    auto created = EngineHTTPServer::create(EngineService::create(*session, true));
    if (!created) return nullptr;
    if (!(*created)->start(0)) return nullptr;
    return created->release();
  }();
  return made;
}

// libFuzzer's timer signal arrives every second and breaks off whatever call is waiting then, so each call
// here is made again when it was only interrupted.
void say(int s, std::string_view bytes) {
  if (bytes.empty()) return;
  while (::send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno == EINTR) {
  }
}

// Until the peer closes (or the socket's read timeout), or with `flags` MSG_DONTWAIT what has come so far.
std::string received(int s, int flags) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::recv(s, buffer, sizeof buffer, flags);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      return text;
    }
  }
}

[[noreturn]] void fail(const char* who, const std::string& answer) {
  std::fprintf(stderr, "%s got %zu bytes: %.200s\n", who, answer.size(), answer.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 4096) return 0;
  EngineHTTPServer* const engine = server();
  if (engine == nullptr) std::abort();
  const std::size_t count = data[0];
  const std::size_t before = count == 0 ? 0 : data[1] % (count + 1);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::string_view first = bytes.substr(0, bytes.size() / 2);
  const std::string_view second = bytes.substr(bytes.size() / 2);

  std::vector<int> slow;
  const auto open_slow = [&](std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      const int s = testing_support::dial_loopback(engine->port());
      if (s < 0) continue;
      say(s, first);
      slow.push_back(s);
    }
  };
  open_slow(before);
  const int caller = testing_support::dial_loopback(engine->port());
  if (caller < 0) std::abort();
  http::set_socket_timeout(caller, SO_RCVTIMEO, 20);
  const std::string request =
      "POST /v1/status HTTP/1.1\r\nAuthorization: Bearer " + engine->token() + "\r\nContent-Length: 2\r\n\r\n{}";
  say(caller, request);
  open_slow(count - before);
  for (const int s : slow) say(s, second);

  const std::string reply = received(caller, 0);
  ::close(caller);
  if (!reply.starts_with("HTTP/1.1 200 ")) fail("the caller with the token", reply);

  for (const int s : slow) {
    const std::string answer = received(s, MSG_DONTWAIT);
    if (!answer.empty() && !answer.starts_with("HTTP/1.1 ")) fail("a caller without it", answer);
    ::close(s);
  }
  return 0;
}
