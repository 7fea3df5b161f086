/*
 * Builds the command by changing a copy of the clip and taking the difference between the two as a
 * patch.
 */
#include "app/canvas_view/move_edit.h"

#include "core/json/json_value.h"
#include "core/json/merge_patch.h"
#include "core/model/project.h"

namespace corvelin::app::canvas_view {

Result<std::optional<EditCommand>, std::string> moved(const Project& project, std::string_view clip_id, Point position) {
  const Clip* clip = project.clip(clip_id);
  if (!clip) return unexpected(std::string("That clip isn't in the project any more."));
  Clip placed = *clip;
  VideoProperties video = placed.video.value_or(VideoProperties{});
  // A clip without picture properties is compared by the default position, so dropping it there
  // adds none.
  if (video.transform.position == position) return std::optional<EditCommand>();
  video.transform.position = position;
  placed.video = std::move(video);
  // Comparing both JSON forms keeps fields the move didn't touch out of the command.
  std::optional<JSONValue> patch = merge_patch_from(JSONValue::from(*clip), JSONValue::from(placed));
  if (!patch) return std::optional<EditCommand>();
  return std::optional<EditCommand>(EditCommand{UpdateClipArgs{clip->id, std::move(*patch)}});
}

}  // namespace corvelin::app::canvas_view
