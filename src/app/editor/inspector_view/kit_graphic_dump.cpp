/*
 * Builds the one-line text for the clip in focus: its id, its kit part and the values it sets
 * itself. The editor's method passes in the open project's snapshot, the timeline's primary clip
 * and selection, and the tokens; the line builder settles on one id, looks the clip up and joins
 * its own values behind the kit part. With no open project, no id or no clip of that id, the
 * result is "graphic -".
 */
#include "app/editor/inspector_view/kit_graphic_dump.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/readouts/clip_content.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "core/kit/kit_tokens.h"
#include "core/model/project.h"

namespace corvelin::app::editor {
namespace inspector_view {
namespace {

// The graphic parameters that would follow a kit token when they held a reference.
constexpr std::array<std::string_view, 5> kKitParams = {"accent", "band2", "band3", "background", "font"};

std::vector<std::string> own_values(const Clip& clip) {
  std::vector<std::string> own;
  if (const TextContent* text = clip.content.as_text()) {
    const TextStyle& style = text->style;
    const std::array<std::pair<std::string_view, const std::optional<RGBA>*>, 3> colours = {
        std::pair{std::string_view("color"), &style.color},
        std::pair{std::string_view("backgroundColor"), &style.backgroundColor},
        std::pair{std::string_view("strokeColor"), &style.strokeColor}};
    for (const auto& [name, colour] : colours) {
      // The array holds pointers to the optionals, so the first star reaches the optional and the
      // arrow its colour.
      if (*colour) own.push_back(fmt::format("{} {}", name, (*colour)->hex()));
    }
    if (style.font) own.push_back(fmt::format("font {}", *style.font));
  } else if (const GraphicContent* graphic = clip.content.as_graphic()) {
    for (std::string_view name : kKitParams) {
      const auto found = graphic->props.find(std::string(name));
      // A missing parameter and one holding a reference are both skipped: accent "{brand.accent}"
      // adds nothing, font "Anton" adds "font Anton".
      if (found == graphic->props.end() || param_reference(found->second)) continue;
      own.push_back(fmt::format("{} {}", name, Tokens::shown(found->second)));
    }
  }
  return own;
}

}  // namespace

std::string kit_graphic_line(const Project* project, const std::optional<std::string>& focus,
                             const std::set<std::string>& selection, const Tokens& tokens) {
  // A focus wins even if its clip is gone; the selection is not tried then. The set is sorted, so
  // its first id is the smallest, and the empty check must come before begin() is read.
  const std::optional<std::string> id = focus               ? focus
                                        : selection.empty() ? std::nullopt
                                                            : std::optional(*selection.begin());
  const Clip* clip = project && id ? project->clip(*id) : nullptr;
  if (!clip) return "graphic -";
  const std::vector<std::string> own = own_values(*clip);
  return fmt::format("graphic {} {} own: {}", *id, timeline_dump::kit_part(*clip, &tokens).value_or("kit: -"),
                     own.empty() ? std::string("-") : fmt::format("{}", fmt::join(own, ", ")));
}

}  // namespace inspector_view

std::string Editor::kit_graphic_dump() const {
  const OpenProject* open = state.open_project();
  if (!open) return "graphic -";
  return inspector_view::kit_graphic_line(open->snapshot.get(), open->timeline.primary, open->timeline.selection,
                                          open->inspector.tokens);
}

}  // namespace corvelin::app::editor
