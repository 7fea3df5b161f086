#pragma once
// The engine API of the project open in the application: its engine service, its loopback server with a
// fresh token advertised in the project's lock file, and the session's watching; taken down in the
// reverse order, the advertisement first so that no new caller finds a server that is going away.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "api/errors/service_error.h"
#include "api/service/engine_service.h"
#include "api/transport/http_server.h"
#include "core/result.h"

namespace corvelin {

class EngineAPIHost {
 public:
  // Missing seams get the engine service's defaults; port 0 lets the system choose.
  static Result<std::unique_ptr<EngineAPIHost>, ServiceError> start(
      std::shared_ptr<ProjectSession> session, std::uint16_t port,
      std::shared_ptr<seams::AnalysisSource> analysis = nullptr,
      std::shared_ptr<seams::RenderBackend> render = nullptr);
  EngineAPIHost(const EngineAPIHost&) = delete;
  EngineAPIHost& operator=(const EngineAPIHost&) = delete;
  // Stops without waiting, unless `stop` already ran.
  ~EngineAPIHost();

  // Asks a command-line holder of the project that serves an API to let go of it, then waits up to `wait`
  // seconds for its lock to go. True when no other live process holds the project at the end; the
  // application never lets go, so its lock gives false at once.
  static bool ask_owner_to_release(const std::filesystem::path& project_file, double wait);

  // Lets answers in progress finish for up to `wait` seconds. The session stays open for its owner to close.
  void stop(double wait);
  std::uint16_t port() const { return server_->port(); }
  const std::shared_ptr<EngineService>& service() const { return service_; }
  EngineHTTPServer& server() { return *server_; }

 private:
  EngineAPIHost() = default;

  std::shared_ptr<ProjectSession> session_;
  std::shared_ptr<EngineService> service_;
  std::unique_ptr<EngineHTTPServer> server_;
  bool stopped_ = false;
};

}  // namespace corvelin
