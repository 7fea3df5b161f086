#pragma once
// The cards of one HTML visual: a row per variable its composition declares, the composition, which
// renderer draws it and whether its last render failed, and the button that saves it as a template; then
// the renderer add-on's card when the visual needs the add-on.

#include <optional>
#include <string>
#include <vector>

#include "app/inspector/panel.h"

namespace corvelin {
struct Clip;
}
namespace corvelin::app::hyperframes_graphic {
struct CliStatus;
}

namespace corvelin::app::inspector::read {

// The "HyperFrames" card and, when the visual needs the renderer add-on, an untitled card standing for the
// add-on; nothing when the clip is no HTML visual.
std::vector<Card> visual_card(const Clip& clip);

// The sentence on who draws a visual: its last failure when a renderer could have drawn it, else the
// built-in web view's summary when that draws it (`built_in`), else that the outside renderer is missing or
// what that renderer says of itself.
std::string renderer_note(const std::optional<std::string>& built_in, const hyperframes_graphic::CliStatus& cli,
                          const std::optional<std::string>& failure);

}  // namespace corvelin::app::inspector::read
