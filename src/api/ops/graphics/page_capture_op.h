#pragma once
// "pageCapture": a web page onto the timeline. The engine never loads pages itself: it checks the request, asks
// the capturer the application installed for a still PNG or a scrolling movie written into a private work
// folder, and places what comes back in one batch (page_placing.h). The application's page-capture sheet calls
// PageCaptureRequest::run on a background task.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "api/ops/apply_ops.h"
#include "core/json/json_codec.h"
#include "core/page_capture/page_facts.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {

class EngineService;
struct CallContext;

// The object form of a request's "scroll".
struct ScrollRequest {
  std::optional<std::string> from{};  // "top" (absent), "heading" or a heading's text
  std::optional<Time> travel{};
  std::optional<double> speed{};  // page pixels a second
  std::optional<Time> hold{};

  static Result<ScrollRequest, DecodeError> decode(const Json& j);

  friend bool operator==(const ScrollRequest&, const ScrollRequest&) = default;
};

struct PageCaptureRequest {
  std::string url;
  std::optional<std::string> quote{};
  bool highlight = true;                  // false only when "highlight" is false
  std::optional<std::string> colour{};    // the highlight object's "colour" (or "color"), as given
  std::optional<ScrollRequest> scroll{};  // present for a scrolling capture
  bool fullPage = false;
  std::optional<std::int64_t> width{};
  std::optional<Time> length{};
  std::optional<Time> at{};
  std::optional<bool> push{};
  std::optional<std::string> layout{};
  std::optional<std::string> label{};
  std::optional<std::string> author{};
  std::optional<std::int64_t> expectedRevision{};

  static Result<PageCaptureRequest, DecodeError> from_json(const Json& j);
  // The operation as a service call, for the application's sheet (which passes the caller "user").
  static Result<struct PageCaptureResult, ServiceError> run(const PageCaptureRequest& request, EngineService& service,
                                                            const CallContext& caller);

  friend bool operator==(const PageCaptureRequest&, const PageCaptureRequest&) = default;
};

struct PageCaptureResult {
  ApplyResult applied;
  std::string mediaID;
  std::string path;
  std::string clipID;
  std::string track;
  std::optional<std::string> layout;
  std::optional<std::string> highlightClipID;
  page_capture::PageFacts page;
  std::uint64_t found = 0;
  bool loose = false;
  bool settled = false;
  bool capped = false;
  std::vector<std::string> notes;

  friend bool operator==(const PageCaptureResult&, const PageCaptureResult&) = default;
};

template <>
struct JsonCodec<PageCaptureRequest> {
  static Result<PageCaptureRequest, DecodeError> read(const Json& j) { return PageCaptureRequest::from_json(j); }
};
template <>
struct JsonCodec<PageCaptureResult> {
  static Json write(const PageCaptureResult& result);
};

namespace page_capture_op {

// The six highlight colours, in the order refusals list them.
inline constexpr const char* kColourNames = "kit, yellow, green, pink, blue, orange";

Result<PageCaptureResult, ServiceError> page_capture(EngineService& service, const PageCaptureRequest& request,
                                                     const CallContext& caller);

}  // namespace page_capture_op
}  // namespace corvelin
