#pragma once
// Finding the clips an edit command names. Commands name clips by identifier and find them on the
// video tracks, then the audio tracks, never on the look tracks; an identifier of a layout region is
// refused with the commands that change regions instead. Commands that look up many clips build one
// `ClipIndex` first, so a selection of k clips costs one pass over the project, not k.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/editing/edit_error.h"
#include "core/model/project.h"
#include "core/model/track_location.h"
#include "core/result.h"

namespace corvelin::editing {

// The clips of the video and audio tracks by identifier, and the link groups with their members.
// Borrows the project's texts: use it only while the project's tracks and clips are unchanged.
class ClipIndex {
 public:
  explicit ClipIndex(const Project& project);

  // Where the first clip with this identifier is (video tracks, then audio tracks).
  std::optional<ItemLocation> location(std::string_view id) const;
  const Clip* clip(std::string_view id) const;
  // The clip with its link partners, as Project::linked_clip_ids gives them: every clip of the group
  // in track and clip order; just the identifier for a clip without a group; empty for an unknown one.
  std::vector<std::string> linked(std::string_view id) const;

 private:
  const Project* project_;
  std::unordered_map<std::string_view, ItemLocation> where_;
  std::unordered_map<std::string_view, std::vector<std::string_view>> groups_;
};

// The refusal for an identifier that names no clip: a layout region is pointed at the region commands,
// anything else is not found.
EditError missing_clip(const Project& project, std::string_view id);
// Where the named clip is, or the refusal of `missing_clip`.
Result<ItemLocation, EditError> find_clip(const Project& project, std::string_view id);
Result<ItemLocation, EditError> find_clip(const ClipIndex& index, const Project& project, std::string_view id);
// Refuses a locked track: "track \"{name}\" is locked". The one lock check of every edit.
Result<void, EditError> require_unlocked(const Track& track);

// The named clips with, when `include_linked`, their link partners after each: each identifier once,
// in the order first met. Fails on the first identifier that names no clip.
Result<std::vector<std::string>, EditError> expand_with(const ClipIndex& index, const Project& project,
                                                        const std::vector<std::string>& clip_ids, bool include_linked);

}  // namespace corvelin::editing
