#pragma once
// What an HTML visual clip is, as agents read it: its composition, each declared variable with its value (and
// what a kit token reference resolves to), its depth and layers, who draws it and the note on its depth.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/composition/composition_variables.h"
#include "core/json/json_codec.h"
#include "core/model/clip.h"
#include "core/params/param_value.h"
#include "core/time/time.h"

namespace corvelin {

struct Project;

namespace project_folder {
class ProjectFolder;
}

struct VisualVariable {
  composition::VariableDecl declaration;
  ParamValue value;
  std::optional<ParamValue> resolved;
};

struct VisualInfo {
  std::string clipID;
  std::string trackID;
  std::optional<std::string> name;
  Time start;
  Time end;
  std::string composition;
  std::optional<std::string> html;
  std::vector<VisualVariable> variables;
  std::string renderer;
  std::optional<std::string> renderError;
  std::optional<std::string> renderNote;
  Depth depth = Depth::front;
  std::vector<GraphicLayer> layers;
  std::optional<std::string> depthNote;
};

template <>
struct JsonCodec<VisualVariable> {
  static Json write(const VisualVariable& v);
};
template <>
struct JsonCodec<VisualInfo> {
  static Json write(const VisualInfo& v);
};

namespace visuals {

// Whether the graphics renderer add-on is there to draw HTML visuals, and the sentence that says so.
struct RendererStatus {
  bool found = false;
  std::string summary;
};
RendererStatus addon_status();
// Who draws a visual that asks for the web view, in one sentence.
std::string renderer_line_webkit();

using DepthNote = std::function<std::optional<std::string>(const Project&, const Clip&)>;

// None for a clip that is not a visual. The stored composition is read only with `include_html`, and only when
// its path stays inside the project folder.
std::optional<VisualInfo> info_of(const Clip& clip, const std::string& track_id,
                                  const project_folder::ProjectFolder& folder, bool include_html,
                                  const Project& project, const DepthNote& depth_note);

}  // namespace visuals
}  // namespace corvelin
