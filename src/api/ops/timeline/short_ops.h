#pragma once
// "short": the 9:16 vertical version of a landscape project. The project lists the portrait format among its
// alternate formats and every picture clip gets a framing of its own there (the camera at the bottom or filling
// the frame; screen, other footage and the Visuals graphics at the top), either in place or in a new project
// file whose canvas is the portrait format itself. The copy never replaces a file.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "api/ops/apply_ops.h"
#include "core/json/json_codec.h"
#include "core/model/project_settings.h"
#include "core/result.h"

namespace corvelin {

class EngineService;
struct CallContext;
struct Project;

struct ShortRequest {
  bool apply = false;
  bool copy = false;
  std::optional<std::string> copyPath;
  std::optional<std::string> label;
  std::optional<std::string> author;
  std::optional<std::int64_t> expectedRevision;

  bool wants_copy() const { return copy || copyPath.has_value(); }
};

struct ShortResult {
  std::int64_t revision = 0;
  OutputFormat format;
  std::map<std::string, std::int64_t> placed;  // by slot word, only slots that got clips
  std::vector<EditCommand> commands;
  std::vector<std::string> warnings;
  std::optional<ApplyResult> applied;
  std::optional<std::string> copy;
};

template <>
struct JsonCodec<ShortRequest> {
  static Result<ShortRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<ShortResult> {
  static Json write(const ShortResult& r);
};

namespace short_ops {

// The format of the short and the commands that lay it out on `project`, without applying anything:
// "invalid" when the canvas is already 9:16 and no portrait format is listed.
Result<ShortResult, ServiceError> plan(const Project& project, std::int64_t revision, bool copy_mode);

Result<ShortResult, ServiceError> short_(EngineService& service, const ShortRequest& request,
                                         const CallContext& caller);
// The copy branch: the short committed on a private copy of `project` and, when applying, written to a new
// project file beside the open one.
Result<ShortResult, ServiceError> short_copy(EngineService& service, const ShortRequest& request,
                                             const Project& project, std::int64_t revision, ShortResult planned);

}  // namespace short_ops
}  // namespace corvelin
