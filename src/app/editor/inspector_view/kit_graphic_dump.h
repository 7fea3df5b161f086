#pragma once
// The driver dump's line of the graphic the inspector shows: which kit tokens it uses, and which values it
// sets itself instead of following the kit.

#include <optional>
#include <set>
#include <string>

namespace corvelin {
struct Project;
struct Tokens;
}  // namespace corvelin

namespace corvelin::app::editor::inspector_view {

// The focused clip, else the first selected one: "graphic {id} {kit part} own: {values}", the values
// joined by ", " or "-"; "graphic -" when there is no such clip.
std::string kit_graphic_line(const Project* project, const std::optional<std::string>& focus,
                             const std::set<std::string>& selection, const Tokens& tokens);

}  // namespace corvelin::app::editor::inspector_view
