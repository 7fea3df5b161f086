/*
 * Resolves clip identifiers to positions, through either a one-pass index or the project's own
 * search, and turns a miss into an error. The index holds positions and string views, not copies
 * of clips, so inserting or removing a clip makes it stale. expand_with looks everything up in the
 * index and needs the project only to word a refusal.
 */
#include "core/editing/clip_lookup.h"

#include <unordered_set>

#include <fmt/format.h>

namespace corvelin::editing {

ClipIndex::ClipIndex(const Project& project) : project_(&project) {
  const std::vector<TrackLocation> tracks = project.track_locations();
  std::size_t clips = 0;
  for (const TrackLocation& l : tracks) clips += project.at(l)->clips.size();
  where_.reserve(clips);
  for (const TrackLocation& l : tracks) {
    const std::vector<Clip>& clips = project.at(l)->clips;
    for (std::size_t i = 0; i < clips.size(); ++i) {
      const Clip& c = clips[i];
      // try_emplace keeps the first entry, so a repeated identifier resolves to the earlier clip,
      // while its link group below still lists each occurrence.
      where_.try_emplace(c.id, ItemLocation{l, i});
      if (c.linkGroup) groups_[*c.linkGroup].push_back(c.id);
    }
  }
}

std::optional<ItemLocation> ClipIndex::location(std::string_view id) const {
  auto it = where_.find(id);
  if (it == where_.end()) return std::nullopt;
  return it->second;
}

const Clip* ClipIndex::clip(std::string_view id) const {
  auto l = location(id);
  // Points into the track's clip vector, so it dangles once that vector reallocates.
  return l ? &project_->at(l->track)->clips[l->index] : nullptr;
}

std::vector<std::string> ClipIndex::linked(std::string_view id) const {
  const Clip* c = clip(id);
  if (!c) return {};
  if (!c->linkGroup) return {std::string(id)};
  auto it = groups_.find(*c->linkGroup);
  if (it == groups_.end()) return {std::string(id)};  // unreachable: the clip itself is in its group
  // Builds owned strings from the stored views, so the result can outlive the index.
  return {it->second.begin(), it->second.end()};
}

EditError missing_clip(const Project& project, std::string_view id) {
  if (project.location_of_region(id))
    return EditError::invalid(
        fmt::format("{} is a layout region: change it with setLayoutRegion or removeLayoutRegion", id));
  return EditError::not_found(fmt::format("clip {}", id));
}

Result<ItemLocation, EditError> find_clip(const Project& project, std::string_view id) {
  if (auto l = project.location_of_clip(id)) return *l;
  return unexpected(missing_clip(project, id));
}

Result<ItemLocation, EditError> find_clip(const ClipIndex& index, const Project& project, std::string_view id) {
  if (auto l = index.location(id)) return *l;
  return unexpected(missing_clip(project, id));
}

Result<void, EditError> require_unlocked(const Track& track) {
  if (track.locked) return unexpected(EditError::locked(fmt::format("track \"{}\" is locked", track.name)));
  return {};
}

Result<std::vector<std::string>, EditError> expand_with(const ClipIndex& index, const Project& project,
                                                        const std::vector<std::string>& clip_ids, bool include_linked) {
  std::vector<std::string> out;
  std::unordered_set<std::string> taken;
  std::unordered_set<std::string_view> groups_taken;  // a group's members all came in with it
  auto take = [&](std::string id) {
    if (taken.insert(id).second) out.push_back(std::move(id));
  };
  for (const std::string& id : clip_ids) {
    if (!index.location(id)) return unexpected(missing_clip(project, id));
    if (!include_linked) {
      take(id);
      continue;
    }
    // Not null: the location check above has already found this identifier.
    const Clip* clip = index.clip(id);
    // Skips a group already expanded, before linked() copies its whole member list again. With a
    // and b linked in that track order, the selection b, c, a gives a, b, c: b brings in both, and
    // a is skipped here.
    if (clip->linkGroup && !groups_taken.insert(*clip->linkGroup).second) continue;
    for (std::string& partner : index.linked(id)) take(std::move(partner));
  }
  return out;
}

}  // namespace corvelin::editing
