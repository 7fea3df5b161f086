#pragma once
// The engine operation "archive": copies the open project with every file it uses into a folder of its
// own inside "to", or, without "to", brings the files it uses from outside into the project's folder and
// points the project (and the other project files beside it) at the copies.

#include <functional>

#include "api/archive/archive_request.h"
#include "api/archive/project_archiver.h"
#include "api/errors/service_error.h"
#include "core/result.h"

namespace corvelin {

class EngineService;
struct CallContext;

namespace archive_ops {

// What tests replace or watch; the operation itself uses the defaults.
struct ArchiveOpOptions {
  ArchiverSeams seams{};
  ArchiveObserver observer{};
  // Handed the run's stop control before the run starts.
  std::function<void(const ArchiveControl&)> control{};
};

Result<ArchiveResult, ServiceError> archive(EngineService& service, const ArchiveRequest& request,
                                            const CallContext& caller, const ArchiveOpOptions& options = {});

}  // namespace archive_ops
}  // namespace corvelin
