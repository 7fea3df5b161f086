/*
 * Turns a fallback record into JSON and back, and keeps it as one small file in a matte's folder.
 * The file functions and from_json both go through the codec, so the two keys are checked in a
 * single place.
 */
#include "media/analysis/matte/matte_fallback.h"

#include "core/files/atomic_write.h"
#include "core/files/media_io.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/writer.h"

namespace corvelin {

Result<MatteFallback, DecodeError> JsonCodec<MatteFallback>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  MatteFallback fallback;
  // TRY returns the decode error at once, so with both keys absent the error is the one for
  // "model". Keys other than these two are not looked at.
  fallback.model = TRY(o.req<std::string>("model"));
  fallback.reason = TRY(o.req<std::string>("reason"));
  return fallback;
}

Json JsonCodec<MatteFallback>::write(const MatteFallback& fallback) {
  return Json::from(ObjOut().put("model", fallback.model).put("reason", fallback.reason));
}

std::optional<MatteFallback> MatteFallback::read(const std::filesystem::path& folder) {
  return media_io::CacheJSON<MatteFallback>::read(folder / file_name);
}

Result<void, std::error_code> MatteFallback::write(const MatteFallback& fallback, const std::filesystem::path& folder) {
  // Written whole by rename, so a reader deciding on a rebuild never sees half a file.
  return write_atomically(to_compact(to_json(fallback)), folder / file_name);
}

Result<MatteFallback, DecodeError> MatteFallback::from_json(const Json& json) {
  return JsonCodec<MatteFallback>::read(json);
}

}  // namespace corvelin
