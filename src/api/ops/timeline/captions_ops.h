#pragma once
// "captions": what is said on the timeline, grouped and timed into captions and placed as one text clip each on
// a captions track in a caption preset; the plan as edit commands, applied as one batch when asked (and tried as
// a dry run otherwise).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "api/ops/apply_ops.h"
#include "api/ops/assets/preset_fonts.h"
#include "core/json/json_codec.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {

class EngineService;
struct CallContext;

struct CaptionsRequest {
  std::optional<Time> from;
  std::optional<Time> to;
  std::optional<std::int64_t> words;
  std::optional<double> y;
  std::optional<std::string> track;
  std::optional<std::string> preset;
  bool apply = false;
  std::optional<std::string> label;
  std::optional<std::string> author;
  std::optional<std::int64_t> expectedRevision;
};

struct PlannedCaption {
  Time start;
  Time end;
  std::string text;
};

struct CaptionsResult {
  std::int64_t revision = 0;
  std::string track;
  std::string preset;
  std::vector<PlannedCaption> captions;
  std::vector<EditCommand> commands;
  std::optional<ApplyResult> applied;
  std::vector<std::string> warnings;
  std::vector<std::string> missing;
  std::optional<std::vector<InstalledFont>> installedFonts;  // only when applying installed the preset's font
};

template <>
struct JsonCodec<CaptionsRequest> {
  static Result<CaptionsRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<CaptionsResult> {
  static Json write(const CaptionsResult& r);
};

namespace captions_ops {

Result<CaptionsResult, ServiceError> captions(EngineService& service, const CaptionsRequest& request,
                                              const CallContext& caller);
// After captions are planned (nothing when none were): applying installs the preset's font and lists it in
// `installedFonts`; a font still missing gets the missing-font warning, which tells a caller not applying that
// applying would try the install when there is an installer. Never fails.
void caption_fonts(EngineService& service, CaptionsResult& result, bool apply);
// What the editor and the dispatcher run: `captions`, then the check of the fonts the preset needs.
Result<CaptionsResult, ServiceError> run(EngineService& service, const CaptionsRequest& request,
                                         const CallContext& caller);

}  // namespace captions_ops
}  // namespace corvelin
