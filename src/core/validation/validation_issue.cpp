/*
 * Gathers validation findings in a list and renders them as JSON, keeping list order. An object id
 * arrives as a view and is copied into an owned string, so a stored finding does not depend on the
 * caller's buffer.
 */
#include "core/validation/validation_issue.h"

#include <utility>

#include "core/json/obj_out.h"

namespace corvelin {

Json ValidationIssue::to_json() const {
  return Json::from(ObjOut().put("message", message).put("severity", severity).put_opt("objectID", objectID));
}

Json issues_to_json(const std::vector<ValidationIssue>& issues) {
  Array out;
  out.reserve(issues.size());
  for (const auto& issue : issues) out.push_back(issue.to_json());
  return Json(std::move(out));
}

namespace {
std::optional<std::string> copy_of(std::optional<std::string_view> id) {
  if (!id) return std::nullopt;
  return std::string(*id);
}
}  // namespace

void Issues::error(std::string message, std::optional<std::string_view> objectID) {
  list.push_back(ValidationIssue{std::move(message), Severity::error, copy_of(objectID)});
}

void Issues::warning(std::string message, std::optional<std::string_view> objectID) {
  list.push_back(ValidationIssue{std::move(message), Severity::warning, copy_of(objectID)});
}

void Issues::append(std::vector<ValidationIssue> more) {
  // Moving is allowed because more is this method's own vector; the new findings follow those
  // already listed.
  for (auto& issue : more) list.push_back(std::move(issue));
}

}  // namespace corvelin
