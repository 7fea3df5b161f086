/*
 * Turns a finished ObjOut into a JSON object value.
 */
#include "core/json/obj_out.h"

namespace corvelin {

// Puts only append; from_members sorts keys and keeps the last duplicate.
Json Json::from(ObjOut&& out) { return Json(Object::from_members(std::move(out.members_))); }

}  // namespace corvelin
