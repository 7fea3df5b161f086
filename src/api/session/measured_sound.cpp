/*
 * Collects loudness pairs by media id, asking the caller's lookup about each item that has sound.
 */
#include "api/session/measured_sound.h"

#include <cmath>

#include "core/model/project.h"

namespace corvelin::project_session {

std::map<std::string, std::pair<double, double>> measured_sound(const Project& project, const SoundLookup& lookup) {
  std::map<std::string, std::pair<double, double>> measured;
  for (const MediaItem& item : project.media) {
    if (!item.hasAudio) continue;
    const auto pair = lookup(item);
    // A rejected pair leaves an earlier one for the same id in place.
    if (pair && std::isfinite(pair->first) && std::isfinite(pair->second)) measured[item.id] = *pair;
  }
  return measured;
}

}  // namespace corvelin::project_session
