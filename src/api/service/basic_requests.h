#pragma once
// The requests of the engine's smallest operations: each reader requires an object, reads its keys in
// order (absent and null alike give none) and ignores every other key.

#include <cstdint>
#include <optional>
#include <string>

#include "core/json/json_codec.h"

namespace corvelin::service_requests {

// "status", "validate" and "comments" take no keys.
struct StatusRequest {
  friend bool operator==(const StatusRequest&, const StatusRequest&) = default;
};
struct ValidateRequest {
  friend bool operator==(const ValidateRequest&, const ValidateRequest&) = default;
};
struct CommentsRequest {
  friend bool operator==(const CommentsRequest&, const CommentsRequest&) = default;
};

// "undo" and "redo".
struct StepRequest {
  std::optional<std::int64_t> expectedRevision;
  std::optional<std::int64_t> count;
  friend bool operator==(const StepRequest&, const StepRequest&) = default;
};
struct UndoRequest : StepRequest {};
struct RedoRequest : StepRequest {};

struct HistoryRequest {
  std::optional<std::int64_t> limit;
  friend bool operator==(const HistoryRequest&, const HistoryRequest&) = default;
};

struct MediaRequest {
  std::optional<bool> refresh;
  friend bool operator==(const MediaRequest&, const MediaRequest&) = default;
};

struct WatchRequest {
  std::optional<std::int64_t> revision;
  std::optional<double> timeout;  // seconds
  friend bool operator==(const WatchRequest&, const WatchRequest&) = default;
};

struct EffectsRequest {
  std::optional<std::string> type;
  friend bool operator==(const EffectsRequest&, const EffectsRequest&) = default;
};

struct ScreenshotRequest {
  std::optional<std::string> output;  // a file path
  friend bool operator==(const ScreenshotRequest&, const ScreenshotRequest&) = default;
};

// "since" is required: a revision number or the text of a reference.
struct DiffRequest {
  std::string since;
  friend bool operator==(const DiffRequest&, const DiffRequest&) = default;
};

struct VisualsRequest {
  std::optional<std::string> clip;
  friend bool operator==(const VisualsRequest&, const VisualsRequest&) = default;
};

struct GraphicsListRequest {
  std::optional<std::string> template_;  // "template"
  friend bool operator==(const GraphicsListRequest&, const GraphicsListRequest&) = default;
};

}  // namespace corvelin::service_requests

namespace corvelin {

#define CORVELIN_REQUEST_READER(T)                                       \
  template <>                                                            \
  struct JsonCodec<service_requests::T> {                                \
    static Result<service_requests::T, DecodeError> read(const Json& j); \
  };
CORVELIN_REQUEST_READER(StatusRequest)
CORVELIN_REQUEST_READER(ValidateRequest)
CORVELIN_REQUEST_READER(CommentsRequest)
CORVELIN_REQUEST_READER(UndoRequest)
CORVELIN_REQUEST_READER(RedoRequest)
CORVELIN_REQUEST_READER(HistoryRequest)
CORVELIN_REQUEST_READER(MediaRequest)
CORVELIN_REQUEST_READER(WatchRequest)
CORVELIN_REQUEST_READER(EffectsRequest)
CORVELIN_REQUEST_READER(ScreenshotRequest)
CORVELIN_REQUEST_READER(DiffRequest)
CORVELIN_REQUEST_READER(VisualsRequest)
CORVELIN_REQUEST_READER(GraphicsListRequest)
#undef CORVELIN_REQUEST_READER

}  // namespace corvelin
