#pragma once
// The last name of a path, read the way the package formats read it (lexically, never from the disk):
// trailing "/" and "." components are ignored, so "a/b/" and "a/b/." both end in "b"; a path that
// ends in ".." or is only a root, "." or empty has no last name.

#include <optional>
#include <string_view>

namespace corvelin {

std::optional<std::string_view> last_component(std::string_view path);

}  // namespace corvelin
