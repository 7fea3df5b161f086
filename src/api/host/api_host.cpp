/*
 * Puts an open project session behind a local API server and takes it down again, and asks another
 * process to give a project up. `start` builds the service, then the server, then publishes port
 * and token in the lock file, and a failure on the way shuts down what was already set up.
 * `ask_owner_to_release` works from the other side: it reads such a lock, posts a release to the
 * holder and polls until the lock is gone. `stopped_` makes the teardown happen once.
 */
#include "api/host/api_host.h"

#include <chrono>
#include <csignal>
#include <thread>

#include "api/ops/assets/font_installer.h"
#include "api/session/session_lock.h"
#include "api/transport/http_client.h"
#include "media/graphics_cache/install_renderers.h"

namespace corvelin {

Result<std::unique_ptr<EngineAPIHost>, ServiceError> EngineAPIHost::start(
    std::shared_ptr<ProjectSession> session, std::uint16_t port, std::shared_ptr<seams::AnalysisSource> analysis,
    std::shared_ptr<seams::RenderBackend> render) {
  // A client that hangs up must end its connection's write, not the process.
  std::signal(SIGPIPE, SIG_IGN);
  graphics_cache::install_renderers();
  std::unique_ptr<EngineAPIHost> host(new EngineAPIHost());
  host->session_ = std::move(session);
  host->service_ = EngineService::create(host->session_, false, std::move(analysis), std::move(render));
  host->service_->set_font_installer(LibraryFontInstaller::shared());
  auto server = EngineHTTPServer::create(host->service_);
  if (!server) {
    host->service_->shutdown();
    // Keeps the destructor from calling `stop`, which would use the server that doesn't exist
    // here.
    host->stopped_ = true;
    return unexpected(std::move(server.error()));
  }
  host->server_ = std::move(*server);
  const auto failed = [&](ServiceError error) -> Result<std::unique_ptr<EngineAPIHost>, ServiceError> {
    host->server_->stop_finishing(0);
    host->service_->shutdown();
    host->stopped_ = true;
    return unexpected(std::move(error));
  };
  auto bound = host->server_->start(port);
  if (!bound) return failed(std::move(bound.error()));
  // Only now is the real port known, as port 0 leaves the choice to the system.
  if (auto advertised = host->session_->advertise(*bound, host->server_->token()); !advertised)
    return failed(std::move(advertised.error()));
  host->session_->start_watching();
  return host;
}

bool EngineAPIHost::ask_owner_to_release(const std::filesystem::path& project_file, double wait) {
  const std::optional<SessionLock> holder = live_lock(project_file);
  if (!holder) return true;
  if (!holder->port || !holder->token || holder->owner == SessionOwner::app) return false;
  // Checked before the cast to 16 bits, which would turn 65537 into port 1.
  if (*holder->port <= 0 || *holder->port > 65535) return false;
  const http::EngineHTTPClient client(static_cast<std::uint16_t>(*holder->port), *holder->token);
  if (!client.post("release", "{}", 10)) return false;
  // Written this way round so that NaN counts as 0 too.
  if (!(wait > 0)) wait = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait);
  while (true) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (!live_lock(project_file)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

namespace {

// Every program that links the engine lets a waiting open ask a command-line holder to let go.
const bool release_asker_installed = [] {
  project_session::set_release_asker([](const std::filesystem::path& project_file, double seconds_left) {
    (void)EngineAPIHost::ask_owner_to_release(project_file, seconds_left);
  });
  return true;
}();

}  // namespace

EngineAPIHost::~EngineAPIHost() {
  if (!stopped_) stop(0);
}

void EngineAPIHost::stop(double wait) {
  if (stopped_) return;
  stopped_ = true;
  session_->stop_watching();
  // The current lock is changed rather than rebuilt, so its other fields, such as the pid, stay as
  // they are.
  SessionLock lock = session_->lock().lock();
  lock.port.reset();
  lock.token.reset();
  (void)session_->lock().write(lock);
  server_->stop_finishing(wait);
  service_->shutdown();
}

}  // namespace corvelin
