/*
 * Decides from a path's text whether it lies in a ".scrivala" package, and picks the state folder
 * and snapshot names from that. Extension checks go through extension_is. The search for an
 * enclosing package climbs parent by parent until is_top, after a cheap scan by may_name_package
 * that may say yes too often but must not miss a package.
 */
#include "core/files/twin_layout.h"

#include "core/json/utf8.h"
#include "core/text/ascii_text.h"
#include "core/text/path_parts.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace {

// Pass a and b in lower case and without the dot, as only the path's extension is lowered. The
// check on b keeps an empty extension from matching the default.
bool extension_is(const std::filesystem::path& path, std::string_view a, std::string_view b = {}) {
  const std::optional<std::filesystem::path> extension = extension_of(path);
  if (!extension) return false;
  const std::string lower = to_lower(utf8::lossy(extension->native()));
  return lower == a || (!b.empty() && lower == b);
}

// No further parent to look at: the empty path, the working folder or the root.
bool is_top(const std::filesystem::path& path) {
  // Ends the climb in package_containing; text made only of slashes, such as "//", counts as the
  // root.
  const std::string& text = path.native();
  return text.empty() || text == "." || text.find_first_not_of('/') == std::string::npos;
}

}  // namespace

bool TwinLayout::may_name_package(std::string_view text) {
  constexpr std::string_view mark = ".scrivala";
  for (std::size_t at = 0; at < text.size(); ++at) {
    // The comparison below ignores case for ASCII only, while extension_is lowers Unicode text, so
    // other bytes are left to the full check.
    if (static_cast<unsigned char>(text[at]) >= 0x80) return true;
    // Matches a prefix, so "P.scrivalab" also answers true and is turned down later by the exact
    // extension check.
    if (text[at] == '.' && equals_ignoring_ascii_case(text.substr(at, mark.size()), mark)) return true;
  }
  return false;
}

bool TwinLayout::extension_is_package(const std::filesystem::path& path) { return extension_is(path, "scrivala"); }

bool TwinLayout::is_in_package(const std::filesystem::path& path) {
  return !is_top(path) && extension_is_package(parent_or_dot(path));
}

std::optional<std::filesystem::path> TwinLayout::package_containing(const std::filesystem::path& path) {
  // Most paths name no package at all, and walking up a path's parents is costly where it is asked of many.
  if (!may_name_package(path.native())) return std::nullopt;
  std::filesystem::path current = path;
  while (true) {
    // Tested before climbing, so a package answers with itself and the innermost of nested
    // packages wins.
    if (extension_is_package(current)) return current;
    if (is_top(current)) return std::nullopt;
    current = parent_or_dot(current);
  }
}

std::filesystem::path TwinLayout::project_url_in_package(const std::filesystem::path& package) {
  return package / "engine" / "timeline.json";
}

std::filesystem::path TwinLayout::package_project_url(const std::filesystem::path& package) {
  return package / "project.json";
}

std::optional<std::filesystem::path> TwinLayout::package_of_twin(const std::filesystem::path& project_path) {
  const std::filesystem::path package = parent_or_dot(parent_or_dot(project_path));
  // Only the comparison is normalised; the package returned keeps the caller's spelling.
  if (!extension_is_package(package) ||
      project_url_in_package(package).lexically_normal() != project_path.lexically_normal())
    return std::nullopt;
  return package;
}

std::string TwinLayout::state_folder_name(const std::filesystem::path& folder) {
  return is_in_package(folder) ? ".state" : ".vantle";
}

bool TwinLayout::is_project_file(const std::filesystem::path& path) { return extension_is(path, "vantle", "json"); }

std::filesystem::path TwinLayout::snapshot_url(const std::filesystem::path& file,
                                               const std::filesystem::path& project_file) {
  // Appending keeps the movie's extension, so Talk.mp4 and Talk.mov get different snapshot names.
  return std::filesystem::path(file.native() + (is_in_package(project_file) ? ".timeline.json" : ".vantle"));
}

}  // namespace corvelin
