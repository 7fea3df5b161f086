/*
 * Scans the takes in stored order and returns a pointer into the project, usable only while its
 * take list stays unchanged.
 */
#include "core/model/take_holding.h"

#include <algorithm>

#include "core/model/project.h"

namespace corvelin {

const ProductionTake* take_holding(const Project& project, std::string_view media_id) {
  if (!project.production) return nullptr;
  for (const ProductionTake& take : project.production->takes) {
    // An unset voice id equals no media id, so it needs no check of its own.
    if (take.voiceMediaID == media_id ||
        std::find(take.mediaIDs.begin(), take.mediaIDs.end(), media_id) != take.mediaIDs.end())
      return &take;
  }
  return nullptr;
}

}  // namespace corvelin
