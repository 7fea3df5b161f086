#pragma once
// Graphics from templates: "graphicsList" describes the templates a graphic can be made from, and "addGraphic"
// places one as an HTML visual clip filled with the caller's field values. The application calls add_graphic
// in process when a template is dropped on the timeline.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "api/ops/visuals/visual_ops.h"
#include "core/graphic_templates/graphic_template.h"
#include "core/json/json.h"
#include "core/json/json_codec.h"
#include "core/model/graphic_content.h"
#include "core/result.h"

namespace corvelin {

class EngineService;
struct CallContext;

struct TemplateInfo {
  std::string id;
  std::string name;
  std::string summary;
  std::string renderer;
  double length = 0;
  double minLength = 0;
  Depth depth = Depth::front;
  bool fillsFrame = false;
  graphic_templates::Poster poster;
  std::vector<graphic_templates::TemplateField> fields;
  std::vector<graphic_templates::StyleSlot> style;
  std::vector<graphic_templates::MotionChoice> motion;

  static TemplateInfo of(const graphic_templates::GraphicTemplate& t);
};

struct GraphicsListRequest {
  std::optional<std::string> template_id;  // JSON key "template"
};

struct GraphicsListResult {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::string renderer;
  double titleSafe = 0.1;
  std::vector<TemplateInfo> templates;

  static Result<GraphicsListResult, ServiceError> catalogue(const std::optional<std::string>& template_id,
                                                            std::int64_t width, std::int64_t height);
};

struct AddGraphicRequest {
  std::optional<Object> fields;
  std::string template_id;  // JSON key "template"
  Time at;
  std::optional<Time> length;
  std::optional<std::string> track;
  std::optional<std::string> mode;
  std::optional<std::string> label;
  std::optional<std::string> author;
  std::optional<std::int64_t> expectedRevision;
  std::optional<std::string> library;
  std::optional<std::string> layout;
};

template <>
struct JsonCodec<TemplateInfo> {
  static Json write(const TemplateInfo& t);
};
template <>
struct JsonCodec<GraphicsListRequest> {
  static Result<GraphicsListRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<GraphicsListResult> {
  static Json write(const GraphicsListResult& r);
};
template <>
struct JsonCodec<AddGraphicRequest> {
  static Result<AddGraphicRequest, DecodeError> read(const Json& j);
};

namespace composition {
struct CompositionInfo;
}

namespace graphics {

// The content of a clip drawn from a template's composition, stored at `stored_path`: the visual renderer, the
// given props, the source naming the template, and the composition's layers.
GraphicContent template_graphic(const graphic_templates::GraphicTemplate& t, std::map<std::string, ParamValue> props,
                                const std::string& stored_path, const composition::CompositionInfo& parsed);

// A built-in or saved template, or "notFound" listing the built-in IDs.
Result<const graphic_templates::GraphicTemplate*, ServiceError> template_named(std::string_view id);
// The built-in graphic templates' own IDs, in pack order, joined by ", ".
std::string known_templates();

Result<GraphicsListResult, ServiceError> graphics_list(EngineService& service, const GraphicsListRequest& request);
Result<VisualResult, ServiceError> add_graphic(EngineService& service, const AddGraphicRequest& request,
                                               const CallContext& caller);

}  // namespace graphics
}  // namespace corvelin
