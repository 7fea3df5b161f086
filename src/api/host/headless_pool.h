#pragma once
// The process's headless engine services, one per project path, each over its own session opened as the
// command-line holder and kept open while at least one caller uses it. Nothing keeps an idle project open:
// the last release closes the session (a final save, the lock released).

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "api/errors/service_error.h"
#include "api/service/engine_service.h"
#include "core/result.h"

namespace corvelin {

namespace seams {
class MediaJobs;
}

class HeadlessPool {
 public:
  // The process-wide pool.
  static HeadlessPool& shared();

  // The path's service with one more user, opening its session first when no one uses it. Missing seams
  // get the engine's defaults.
  Result<std::shared_ptr<EngineService>, ServiceError> acquire(
      const std::filesystem::path& project_file, std::shared_ptr<seams::AnalysisSource> analysis = nullptr,
      std::shared_ptr<seams::RenderBackend> render = nullptr, std::shared_ptr<seams::MediaJobs> jobs = nullptr);
  // One user fewer; the last one shuts the service down and closes the session.
  void release(const std::filesystem::path& project_file);
  // How many callers use the path's service now.
  std::size_t users(const std::filesystem::path& project_file) const;

 private:
  struct Entry {
    std::shared_ptr<ProjectSession> session;
    std::shared_ptr<EngineService> service;
    std::size_t users = 0;
  };

  mutable std::mutex mutex_;
  std::map<std::filesystem::path, Entry> entries_;  // paths compared component by component
};

}  // namespace corvelin
