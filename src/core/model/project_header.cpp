/*
 * Converts the name and metadata to and from JSON; the name is read first, so when both are bad
 * the error speaks of the name alone.
 */
#include "core/model/project_header.h"

#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

Result<ProjectHeader, DecodeError> JsonCodec<ProjectHeader>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  ProjectHeader h;
  h.name = TRY(o.req<std::string>("name"));
  h.metadata = TRY((o.req<std::map<std::string, std::string>>("metadata")));
  return h;
}

Json JsonCodec<ProjectHeader>::write(const ProjectHeader& h) {
  return Json::from(ObjOut().put("name", h.name).put("metadata", h.metadata));
}

}  // namespace corvelin
