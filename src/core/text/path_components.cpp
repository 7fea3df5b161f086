/*
 * Finds the last name of a path by cutting pieces off its end; the result is a view into the
 * caller's text.
 */
#include "core/text/path_components.h"

namespace corvelin {

std::optional<std::string_view> last_component(std::string_view path) {
  while (!path.empty()) {
    const std::size_t slash = path.rfind('/');
    const std::string_view piece = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    // "a/b/." is cut to "a/b" here, and the next round finds "b".
    if (piece.empty() || piece == ".") {
      path = rest;
      continue;
    }
    if (piece == "..") return std::nullopt;
    return piece;
  }
  return std::nullopt;
}

}  // namespace corvelin
