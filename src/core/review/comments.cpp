/*
 * Picks the comment markers out of a project in time order, and builds, without applying it, the
 * edit batch that adds a new one.
 */
#include "core/review/comments.h"

#include <algorithm>
#include <utility>

#include "core/ids/ids.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"

namespace corvelin {

std::vector<Marker> comments(const Project& project) {
  std::vector<Marker> found;
  for (const Marker& marker : project.markers) {
    if (marker.kind == MarkerKind::comment) found.push_back(marker);
  }
  // Stability matters: markers at equal times must stay in the order the project lists them.
  std::stable_sort(found.begin(), found.end(), [](const Marker& a, const Marker& b) { return a.time < b.time; });
  return found;
}

namespace comment_edits {

std::optional<EditBatch> add(std::string_view text, Time time, std::optional<std::string> id) {
  const std::string_view trimmed = trim_whitespace_and_newlines(text);
  if (trimmed.empty()) return std::nullopt;
  Marker marker;
  marker.id = id ? std::move(*id) : ids::make("mk");
  // A negative time is raised to zero, so -2 s pins the comment to the start.
  marker.time = std::max(time, Time{});
  marker.name = std::string(trimmed);
  marker.kind = MarkerKind::comment;
  return EditBatch::create("Add comment", {EditCommand{AddMarkerArgs{std::move(marker)}}});
}

}  // namespace comment_edits

}  // namespace corvelin
