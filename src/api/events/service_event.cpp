/*
 * Turns export jobs and service events into JSON and back, one field at a time. Each reader first
 * requires an object and then takes every field through TRY, so the first one that fails ends the
 * read with its DecodeError and the caller never sees a half-filled value. Reader and writer spell
 * the same keys, so a key has to change in both. An event's export job travels nested under its
 * own key.
 */
#include "api/events/service_event.h"

#include "api/codecs/service_json.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

Result<ExportJob, DecodeError> JsonCodec<ExportJob>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ExportJob job;
  job.id = TRY(o.req<std::string>("id"));
  job.output = TRY(o.req<std::string>("output"));
  job.preset = TRY(o.req<std::string>("preset"));
  job.progress = TRY(o.req<double>("progress"));
  job.state = TRY(o.req<ExportJobState>("state"));
  job.message = TRY(o.opt<std::string>("message"));
  return job;
}

Json JsonCodec<ExportJob>::write(const ExportJob& job) {
  return Json::from(ObjOut()
                        .put("id", job.id)
                        .put("output", job.output)
                        .put("preset", job.preset)
                        .put_json("progress", Json(job.progress))
                        .put("state", job.state)
                        .put_opt("message", job.message));
}

Result<ServiceEvent, DecodeError> JsonCodec<ServiceEvent>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ServiceEvent event;
  event.seq = TRY(o.req<std::int64_t>("seq"));
  event.kind = TRY(o.req<ServiceEventKind>("kind"));
  // Dates have their own helper here, the counterpart of `to_iso_json` in `write`.
  event.date = TRY(service_json::iso_date(o, "date"));
  event.revision = TRY(o.opt<std::int64_t>("revision"));
  event.label = TRY(o.opt<std::string>("label"));
  event.author = TRY(o.opt<std::string>("author"));
  event.jobs = TRY(o.opt<std::vector<JobStatus>>("jobs"));
  // `export` is a C++ keyword, hence the member's trailing underscore; the JSON key goes without
  // it.
  event.export_ = TRY(o.opt<ExportJob>("export"));
  return event;
}

Json JsonCodec<ServiceEvent>::write(const ServiceEvent& event) {
  return Json::from(ObjOut()
                        .put("seq", event.seq)
                        .put("kind", event.kind)
                        .put_json("date", event.date.to_iso_json())
                        .put_opt("revision", event.revision)
                        .put_opt("label", event.label)
                        .put_opt("author", event.author)
                        .put_opt("jobs", event.jobs)
                        .put_opt("export", event.export_));
}

}  // namespace corvelin
