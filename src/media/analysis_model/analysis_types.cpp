/*
 * Turns a job's status into JSON and back, under the same six keys in both directions. Reading
 * stops at the first key that is missing or of the wrong type and returns that error; only the
 * message may be absent.
 */
#include "media/analysis_model/analysis_types.h"

#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

Result<JobStatus, DecodeError> JsonCodec<JobStatus>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  JobStatus s;
  s.id = TRY(o.req<std::string>("id"));
  s.kind = TRY(o.req<AnalysisKind>("kind"));
  s.mediaID = TRY(o.req<std::string>("mediaID"));
  s.state = TRY(o.req<JobState>("state"));
  // The number is taken as it comes; the 0 to 1 range is not checked here.
  s.progress = TRY(o.req<double>("progress"));
  s.message = TRY(o.opt<std::string>("message"));
  return s;
}

Json JsonCodec<JobStatus>::write(const JobStatus& s) {
  return Json::from(ObjOut()
                        .put("id", s.id)
                        .put("kind", s.kind)
                        .put("mediaID", s.mediaID)
                        .put("state", s.state)
                        .put("progress", s.progress)
                        .put_opt("message", s.message));
}

}  // namespace corvelin
