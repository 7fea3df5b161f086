#pragma once
// The loudness the coordinator's providers hand to edits: per media item with sound, a pair of measured
// numbers (integrated loudness in LUFS and true peak in dBTP) from whatever lookup the caller has.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "core/model/media_item.h"

namespace corvelin {
struct Project;
}

namespace corvelin::project_session {

using SoundLookup = std::function<std::optional<std::pair<double, double>>(const MediaItem&)>;

// Items with sound whose lookup gives two finite numbers, by id (a repeated id keeps the last pair).
std::map<std::string, std::pair<double, double>> measured_sound(const Project& project, const SoundLookup& lookup);

}  // namespace corvelin::project_session
