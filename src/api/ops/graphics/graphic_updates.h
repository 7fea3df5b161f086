#pragma once
// Changing a graphic placed from a template: its field values, its style over the kit, its moves in and out,
// its speed and its length, turned into the smallest patch (a value equal to the default removes its key,
// "kit" follows the kit). update_commands reads only; "updateGraphic" applies what it builds. The application's
// inspector calls placed_template and update_commands directly.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/errors/service_error.h"
#include "api/ops/visuals/visual_ops.h"
#include "core/graphic_templates/graphic_template.h"
#include "core/json/json.h"
#include "core/json/json_codec.h"
#include "core/result.h"

namespace corvelin {

class EngineService;
struct CallContext;
struct EditCommand;
struct Project;

struct UpdateGraphicRequest {
  std::string clip;
  std::optional<Object> fields;
  std::optional<Object> style;
  std::optional<std::string> motionIn;
  std::optional<std::string> motionOut;
  std::optional<Json> speed;
  std::optional<Time> length;
  std::optional<std::string> label;
  std::optional<std::string> author;
  std::optional<std::int64_t> expectedRevision;
};

struct GraphicChange {
  std::string label;
  std::vector<EditCommand> commands;
  std::vector<std::string> notes;
};

template <>
struct JsonCodec<UpdateGraphicRequest> {
  static Result<UpdateGraphicRequest, DecodeError> read(const Json& j);
};

namespace graphics {

// The clip and the template it was placed from; none unless the clip's visual source names a template that is
// found.
std::optional<std::pair<const Clip*, const graphic_templates::GraphicTemplate*>> placed_template(
    const Project& project, const std::string& clip_id);
Result<GraphicChange, ServiceError> update_commands(const Project& project, const UpdateGraphicRequest& request);
Result<VisualResult, ServiceError> update_graphic(EngineService& service, const UpdateGraphicRequest& request,
                                                  const CallContext& caller);

}  // namespace graphics
}  // namespace corvelin
