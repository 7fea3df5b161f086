/*
 * Decodes the JSON bodies of the small operations into their request structs, one JsonCodec
 * specialization for each. Every reader first checks that the value is an object, then takes its
 * keys; TRY returns the first DecodeError at once, so a half-filled request never gets out. Absent
 * optional keys stay none, and no defaults are filled in here.
 */
#include "api/service/basic_requests.h"

#include "api/codecs/time_text.h"
#include "core/json/obj.h"

namespace corvelin {
namespace {

template <class T>
Result<T, DecodeError> empty_request(const Json& j) {
  // The object is checked and then dropped: {"x": 1} gives an empty request, while [] is an error.
  TRY(Obj::of(j));
  return T{};
}

// T must have StepRequest's two fields. They are assigned one by one because they belong to a base
// class, which would need nested braces. With {"count": 2}, count is 2 and expectedRevision stays
// none.
template <class T>
Result<T, DecodeError> step_request(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  T request;
  request.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  request.count = TRY(o.opt<std::int64_t>("count"));
  return request;
}

}  // namespace

using namespace service_requests;

Result<StatusRequest, DecodeError> JsonCodec<StatusRequest>::read(const Json& j) {
  return empty_request<StatusRequest>(j);
}
Result<ValidateRequest, DecodeError> JsonCodec<ValidateRequest>::read(const Json& j) {
  return empty_request<ValidateRequest>(j);
}
Result<CommentsRequest, DecodeError> JsonCodec<CommentsRequest>::read(const Json& j) {
  return empty_request<CommentsRequest>(j);
}
Result<UndoRequest, DecodeError> JsonCodec<UndoRequest>::read(const Json& j) { return step_request<UndoRequest>(j); }
Result<RedoRequest, DecodeError> JsonCodec<RedoRequest>::read(const Json& j) { return step_request<RedoRequest>(j); }

Result<HistoryRequest, DecodeError> JsonCodec<HistoryRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  return HistoryRequest{TRY(o.opt<std::int64_t>("limit"))};
}

Result<MediaRequest, DecodeError> JsonCodec<MediaRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  return MediaRequest{TRY(o.opt<bool>("refresh"))};
}

Result<WatchRequest, DecodeError> JsonCodec<WatchRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  WatchRequest request;
  request.revision = TRY(o.opt<std::int64_t>("revision"));
  request.timeout = TRY(o.opt<double>("timeout"));
  return request;
}

Result<EffectsRequest, DecodeError> JsonCodec<EffectsRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  return EffectsRequest{TRY(o.opt<std::string>("type"))};
}

Result<ScreenshotRequest, DecodeError> JsonCodec<ScreenshotRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  return ScreenshotRequest{TRY(o.opt<std::string>("output"))};
}

Result<DiffRequest, DecodeError> JsonCodec<DiffRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  // Takes the object and the key instead of a value because since may be a number or text; both
  // end up in the one string field.
  return DiffRequest{TRY(time_text::decode_reference(o, "since"))};
}

Result<VisualsRequest, DecodeError> JsonCodec<VisualsRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  return VisualsRequest{TRY(o.opt<std::string>("clip"))};
}

Result<GraphicsListRequest, DecodeError> JsonCodec<GraphicsListRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  // The JSON key is a C++ keyword, hence the field's trailing underscore; the key itself has none.
  return GraphicsListRequest{TRY(o.opt<std::string>("template"))};
}

}  // namespace corvelin
