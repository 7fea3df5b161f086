#pragma once
// Shared by the checks' tests: problems as readable lines, and media items with a picture.

#include <optional>
#include <string>
#include <vector>

#include "core/checks/check_problem.h"
#include "core/model/media_item.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::test_checks {

// "start-end [id,id]: message" per problem, times in seconds.
inline std::vector<std::string> problem_lines(const std::vector<CheckProblem>& problems) {
  std::vector<std::string> out;
  for (const CheckProblem& p : problems) {
    std::string ids;
    for (const std::string& id : p.clipIDs) ids += (ids.empty() ? "" : ",") + id;
    out.push_back(test_timeline::seconds_of(p.start) + "-" + test_timeline::seconds_of(p.end) + " [" + ids +
                  "]: " + p.message);
  }
  return out;
}

// A video file of the role with a picture, of the given size when known.
inline MediaItem picture_item(std::string id, MediaRole role, std::optional<std::int64_t> width = 1920,
                              std::optional<std::int64_t> height = 1080) {
  MediaItem m = MediaItem::with_id(id, "/media/" + id + ".mov", MediaKind::video, role);
  m.hasVideo = true;
  m.width = width;
  m.height = height;
  return m;
}

}  // namespace corvelin::test_checks
