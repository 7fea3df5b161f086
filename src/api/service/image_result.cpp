/*
 * Writes an image answer as JSON. The byte count and the warnings are written even when zero or
 * empty, so a render without warnings shows "warnings":[], while the other fields depend on being
 * set.
 */
#include "api/service/image_result.h"

#include "core/json/containers.h"
#include "core/json/obj_out.h"

namespace corvelin {

Json JsonCodec<ImageResult>::write(const ImageResult& result) {
  ObjOut out;
  if (result.time) out.put_json("time", Json(result.time->seconds()));
  out.put_opt("path", result.path)
      .put_opt("png", result.png)
      .put("bytes", result.bytes)
      .put("warnings", result.warnings);
  if (result.times) {
    Array seconds;
    for (const Time t : *result.times) seconds.emplace_back(t.seconds());
    out.put_json("times", Json(std::move(seconds)));
  }
  return Json::from(std::move(out));
}

}  // namespace corvelin
