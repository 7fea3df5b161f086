#pragma once
// The small state an engine service shares with what outlives its calls: its observer registrations, the
// exports it is running and how the next reload is to be announced. One mutex guards all of it; nothing is
// called out to while it is held.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "api/events/service_event.h"
#include "api/service/engine_service.h"

namespace corvelin {

struct EngineService::State {
  std::mutex mutex;
  std::optional<std::uint64_t> change_observer;
  std::optional<std::uint64_t> jobs_observer;
  // By export id; a job is here from its start until it is done or failed.
  std::map<std::string, ExportJob> running_exports;
  std::optional<PendingChange> pending_change;
};

}  // namespace corvelin
