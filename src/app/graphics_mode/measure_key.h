#pragma once
// The key a graphic's measured field boxes are kept under: it changes with the composition, the values
// filled into it or the project's kit, and the boxes are measured again then.

#include <optional>
#include <string>
#include <string_view>

namespace corvelin {
struct Project;
}

namespace corvelin::app::graphics_mode {

// "{composition}|{variables as compact JSON}|{kit state key or no-kit}"; none unless the clip is an HTML
// graphic placed from a template and not a section card.
std::optional<std::string> measure_key(const Project& project, std::string_view clip);

}  // namespace corvelin::app::graphics_mode
