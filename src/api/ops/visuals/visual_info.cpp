/*
 * Builds the description of a visual clip and writes it as JSON. info_of takes the clip's graphic
 * content, gets its visual source, pairs each declared variable with its current value, and
 * resolves kit token references through the project's tokens. The composition's text is added on
 * request, after its stored path has been checked against the project folder. The depth note comes
 * from a callback, so this code doesn't depend on how notes are made. Two further functions word
 * who draws a visual, in the app or through the add-on.
 */
#include "api/ops/visuals/visual_info.h"

#include <fmt/format.h>

#include "api/ops/visuals/visual_store.h"
#include "core/files/project_folder.h"
#include "core/json/containers.h"
#include "core/json/obj_out.h"
#include "core/kit/kit_tokens.h"
#include "core/model/project.h"
#include "media/graphics_cache/hyperframes_cli.h"
#include "media/graphics_cache/web_view_graphic.h"
#include "media/web/web_bridge.h"

namespace corvelin {

// The declaration's own JSON is the base, and the value is set into that same object, so a
// variable reads as one flat entry. The resolved member appears only for a value that is a token
// reference.
Json JsonCodec<VisualVariable>::write(const VisualVariable& v) {
  Json out = v.declaration.to_json();
  if (Object* o = out.as_object()) {
    o->set("value", JsonCodec<ParamValue>::write(v.value));
    if (v.resolved) o->set("resolved", JsonCodec<ParamValue>::write(*v.resolved));
  }
  return out;
}

Json JsonCodec<VisualInfo>::write(const VisualInfo& v) {
  return Json::from(ObjOut()
                        .put("clipID", v.clipID)
                        .put("trackID", v.trackID)
                        .put_opt("name", v.name)
                        .put("start", v.start)
                        .put("end", v.end)
                        .put("composition", v.composition)
                        .put_opt("html", v.html)
                        .put("variables", v.variables)
                        .put("renderer", v.renderer)
                        .put_opt("renderError", v.renderError)
                        .put_opt("renderNote", v.renderNote)
                        .put("depth", v.depth)
                        .put("layers", v.layers)
                        .put_opt("depthNote", v.depthNote));
}

namespace visuals {
namespace {

// The stored composition's path, when it names a file inside the project folder: a crafted project must not
// make a read-out show a file from elsewhere.
std::optional<std::filesystem::path> inside(const project_folder::ProjectFolder& folder, const std::string& relative) {
  const std::filesystem::path stored(relative);
  if (relative.empty() || stored.is_absolute()) return std::nullopt;
  // Any ".." part is refused by its text alone, so "a/../b.html" gives none even though it would
  // end up inside the folder.
  for (const auto& part : stored)
    if (part == "..") return std::nullopt;
  std::error_code error;
  const std::filesystem::path root = std::filesystem::canonical(folder.folder(), error);
  if (error) return std::nullopt;
  // canonical follows symbolic links and fails for a path that doesn't exist, so a link that leads
  // out of the folder shows its real target to the comparison below, and a missing file gives
  // none.
  const std::filesystem::path real = std::filesystem::canonical(folder.folder() / stored, error);
  if (error) return std::nullopt;
  // The paths are compared part by part, not as strings: with root /work/film, the path
  // /work/film2/a.html differs at the second name and is refused, though the text of the root is a
  // prefix of it.
  const auto [end, _] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  if (end != root.end()) return std::nullopt;
  return real;
}

}  // namespace

RendererStatus addon_status() {
  const graphics_cache::hyperframes_graphic::CliStatus found = graphics_cache::hyperframes_graphic::cli();
  return RendererStatus{found.found(), found.summary()};
}

// In the app the web view draws a built-in template, and where it can't its own line says why and who would.
// A process without web views leaves the template to the outside renderer, found or not.
std::string renderer_line_webkit() {
  if (graphics_cache::available() || web::main_thread_serves()) return graphics_cache::summary();
  return fmt::format(
      "It's a built-in template: in the app {} draws it. In this process the graphics renderer add-on "
      "would: {}",
      graphics_cache::kWebViewName, addon_status().summary);
}

std::optional<VisualInfo> info_of(const Clip& clip, const std::string& track_id,
                                  const project_folder::ProjectFolder& folder, bool include_html,
                                  const Project& project, const DepthNote& depth_note) {
  const auto* graphic = std::get_if<GraphicContent>(&clip.content.value);
  if (!graphic) return std::nullopt;
  const std::optional<composition::VisualSource> source = composition::VisualSource::of(*graphic);
  if (!source) return std::nullopt;

  const Tokens tokens = Tokens::for_project(project.metadata, folder.folder());
  VisualInfo info;
  // The loop follows the declarations, so a stored value with no declaration isn't shown, and a
  // declared variable without a stored value shows its default.
  for (const composition::VariableDecl& declaration : source->variables) {
    VisualVariable variable{declaration, source->value(*graphic, declaration.id).value_or(declaration.default_value),
                            std::nullopt};
    if (const std::optional<std::string> reference = param_reference(variable.value)) {
      // The reference is resolved with a flag telling whether the variable is a font. The value
      // keeps the reference itself, so a reader sees both.
      variable.resolved = tokens.resolve(*reference, declaration.kind == composition::VariableKind::font);
    }
    info.variables.push_back(std::move(variable));
  }
  if (include_html) {
    if (const auto path = inside(folder, source->composition)) {
      // A path that is refused or a text that can't be read only leaves html unset; the rest of
      // the description is still returned.
      if (auto text = composition_text(std::nullopt, path->string(), folder)) info.html = std::move(*text);
    }
  }
  info.clipID = clip.id;
  info.trackID = track_id;
  info.name = clip.name;
  info.start = clip.start;
  info.end = clip.start + clip.duration;
  info.composition = source->composition;
  info.renderer = std::string(word_of(composition::VisualSource::renderer(*graphic)));
  info.depth = clip.depth;
  info.layers = graphic->layers;
  // An empty callback is allowed and leaves the note out.
  if (depth_note) info.depthNote = depth_note(project, clip);
  return info;
}

}  // namespace visuals
}  // namespace corvelin
