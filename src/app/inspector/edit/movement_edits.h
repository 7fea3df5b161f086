#pragma once
// How a clip moves in the picture, as edits: the camera move on a camera take (its kind, direction or
// strength) as a request for the camera-move service, which plans the keyframes; and as commands the
// slow move of clips, their position on the canvas and the fade at a picture clip's head or tail.

#include <string>
#include <string_view>
#include <vector>

#include "app/inspector/change.h"
#include "app/inspector/field.h"
#include "app/inspector/field_input.h"
#include "app/inspector/id_source.h"
#include "core/commands/edit_command.h"
#include "core/result.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector::edit {

// `CameraMove` ("none" or a kind), `CameraMoveDirection` or `CameraMoveStrength` of the one camera take
// among the clips: a CameraMove change with the service's request, Unchanged when the take already has
// that, or the sentence that refuses it.
Result<Change, std::string> camera_move_change(const Project& project, const std::vector<std::string>& clips,
                                               const Field& field, const FieldInput& value);

// The slow move `name` ("zoomIn", "panLeft"...) on every clip, or "none": the move's keyframes taken off
// the clips that have one.
Result<std::vector<EditCommand>, std::string> motion_change(const Project& project,
                                                            const std::vector<std::string>& clips,
                                                            std::string_view name);

// `PositionX` or `PositionY` set to `number` on every clip found, the other axis kept where the clip
// stands now.
Result<std::vector<EditCommand>, std::string> position_change(const Project& project,
                                                              const std::vector<std::string>& clips, const Field& field,
                                                              double number);

// The fade in (`fade_in`) or out of every clip found, `seconds` long; 0 or less takes it off. New fades
// take their ids from `ids`.
Result<std::vector<EditCommand>, std::string> picture_fade_change(const Project& project,
                                                                  const std::vector<std::string>& clips, bool fade_in,
                                                                  double seconds, IdSource& ids);

}  // namespace corvelin::app::inspector::edit
