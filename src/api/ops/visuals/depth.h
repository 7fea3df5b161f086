#pragma once
// How deep a picture clip draws: in front (the default), behind the person cut out of the camera take through
// the take's matte, or in the background; reading a depth from a request, the clip patch that sets it, and the
// notes that tell, without refusing, when a clip set behind the person will draw in front after all.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/decode_error.h"
#include "core/model/clip.h"
#include "core/model/media_item.h"
#include "core/result.h"

namespace corvelin {

class EngineService;
class Obj;
class JSONValue;
struct Project;

namespace visuals {

// "front", "behindSubject", "behind" or "background", exactly; absent and null give none.
Result<std::optional<Depth>, DecodeError> read_depth(const Obj& request, std::string_view key);
// null for front (the default), else the depth's word.
JSONValue depth_patch(Depth depth);
// Why the clip's own depth can't be set: its composition places its own layers.
std::string layered_depth(const std::vector<GraphicLayer>& layers);
// The camera takes that video tracks play under the clip's span, each once, in track order.
std::vector<MediaItem> camera_takes_under(const Project& project, const Clip& clip);

using MatteReady = std::function<bool(const MediaItem&)>;
std::optional<std::string> behind_note(const Project& project, const Clip& clip, const MatteReady& matte_ready);

// Whether the analysis has the take's person matte.
MatteReady matte_ready(EngineService& service);
// The behind note, with what a missing matte model means.
std::optional<std::string> depth_note(EngineService& service, const Project& project, const Clip& clip);

}  // namespace visuals
}  // namespace corvelin
