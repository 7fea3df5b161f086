/*
 * Answers questions about paths from their text alone, under two sets of rules. The functions on
 * filesystem::path take their name from last_component, which skips a trailing "." and refuses
 * ".."; split_name then divides that name for stem_of and extension_of. The functions on plain
 * text start from without_trailing_slashes, treat "." and ".." as ordinary names, and let
 * extension_dot decide where an extension begins. parent_or_dot stands apart and rebuilds its
 * answer from the components that split lists.
 */
#include "core/text/path_parts.h"

#include <string>
#include <string_view>
#include <vector>

namespace corvelin {

namespace {

// The parts are views into the text given to split, so that text must outlive this.
struct Components {
  bool rooted = false;
  std::vector<std::string_view> parts;  // "." only as a leading part of a relative path
};

Components split(const std::string& text) {
  Components c;
  std::string_view rest(text);
  c.rooted = !rest.empty() && rest.front() == '/';
  bool first = true;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty()) continue;
    // The leading "." of a relative path is kept so that "./Logo.png" has the parent "."; in
    // "/./a" and "a/./b" it is dropped.
    if (part == "." && !(first && !c.rooted)) continue;
    c.parts.push_back(part);
    first = false;
  }
  return c;
}

}  // namespace

std::optional<std::string_view> last_component(std::string_view path) {
  while (!path.empty()) {
    const std::size_t slash = path.rfind('/');
    const std::string_view piece = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    if (piece.empty() || piece == ".") {
      path = rest;
      continue;
    }
    if (piece == "..") return std::nullopt;
    return piece;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> file_name_of(const std::filesystem::path& path) {
  const std::optional<std::string_view> last = last_component(path.native());
  if (!last) return std::nullopt;
  // The result owns its bytes, while `last` only points into the argument.
  return std::filesystem::path(std::string(*last));
}

std::filesystem::path parent_or_dot(const std::filesystem::path& path) {
  const Components c = split(path.native());
  if (c.parts.empty()) return ".";
  std::string parent = c.rooted ? "/" : "";
  // The last part is left out and the others are joined as written: "/a/b/../c" gives "/a/b/..",
  // with ".." not resolved.
  for (std::size_t i = 0; i + 1 < c.parts.size(); ++i) {
    if (i > 0) parent += '/';
    parent += c.parts[i];
  }
  return parent;
}

namespace {

// The file name split at its last full stop; no split when the name has none or only a leading one.
struct NameSplit {
  std::string stem;
  std::optional<std::string> extension;
};

std::optional<NameSplit> split_name(const std::filesystem::path& path) {
  const std::optional<std::filesystem::path> name = file_name_of(path);
  if (!name) return std::nullopt;
  const std::string& text = name->native();
  const std::size_t dot = text.rfind('.');
  // A full stop at the end still splits here, so "a." has the stem "a" and an empty extension,
  // whereas extension_dot finds none in it.
  if (dot == std::string::npos || dot == 0) return NameSplit{text, std::nullopt};
  return NameSplit{text.substr(0, dot), text.substr(dot + 1)};
}

}  // namespace

std::optional<std::filesystem::path> stem_of(const std::filesystem::path& path) {
  std::optional<NameSplit> split = split_name(path);
  if (!split) return std::nullopt;
  return std::filesystem::path(std::move(split->stem));
}

std::optional<std::filesystem::path> extension_of(const std::filesystem::path& path) {
  std::optional<NameSplit> split = split_name(path);
  if (!split || !split->extension) return std::nullopt;
  return std::filesystem::path(std::move(*split->extension));
}

namespace {

// Where the extension's "." sits in a file name: none when the name has no ".", or only a leading or a
// trailing one.
std::optional<std::size_t> extension_dot(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
  return dot;
}

std::string_view without_trailing_slashes(std::string_view path) {
  const std::size_t last = path.find_last_not_of('/');
  return last == std::string_view::npos ? std::string_view() : path.substr(0, last + 1);
}

}  // namespace

std::string last_path_component(std::string_view path) {
  const std::string_view trimmed = without_trailing_slashes(path);
  // Nothing is left after trimming when the path is empty or made of slashes only; just the second
  // has a name, "/".
  if (trimmed.empty()) return path.empty() ? std::string() : std::string("/");
  const std::size_t slash = trimmed.rfind('/');
  return std::string(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
}

std::string file_stem(std::string_view path) {
  std::string name = last_path_component(path);
  if (const std::optional<std::size_t> dot = extension_dot(name)) name.resize(*dot);
  return name;
}

namespace media_scanner {

std::string path_extension(std::string_view path) {
  const std::string name = last_path_component(path);
  const std::optional<std::size_t> dot = extension_dot(name);
  return dot ? name.substr(*dot + 1) : std::string();
}

std::string deleting_path_extension(std::string_view path) {
  const std::string_view trimmed = without_trailing_slashes(path);
  const std::string extension = path_extension(trimmed);
  if (extension.empty()) return std::string(trimmed);
  // The extension was taken from the trimmed path, so it is the tail of it, and the 1 is its full
  // stop: "a.mov/" is trimmed to 5 bytes, and 5 - 3 - 1 leaves "a".
  return std::string(trimmed.substr(0, trimmed.size() - extension.size() - 1));
}

std::string deleting_last_path_component(std::string_view path) {
  const std::string_view trimmed = without_trailing_slashes(path);
  const std::size_t slash = trimmed.rfind('/');
  if (slash == std::string_view::npos) return std::string();
  // The parent is the root here; cutting at the slash would give an empty string instead.
  if (slash == 0) return "/";
  return std::string(trimmed.substr(0, slash));
}

}  // namespace media_scanner

}  // namespace corvelin
