#include "format/package/package_layout.h"

#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/files/project_folder.h"
#include "core/json/utf8.h"
#include "core/text/ascii_text.h"
#include "core/text/path_parts.h"

namespace corvelin::format {

namespace fs = std::filesystem;

namespace {

// The "/"-separated pieces of a text without the empty ones.
std::vector<std::string_view> pieces(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t slash = text.find('/', start);
    if (slash == std::string_view::npos) slash = text.size();
    if (slash > start) out.push_back(text.substr(start, slash - start));
    start = slash + 1;
  }
  return out;
}

bool is_link_entry(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The standard form split into its root flag and components.
struct Standard {
  bool absolute = false;
  std::vector<std::string_view> components;
};

Standard standard_components(std::string_view text) {
  Standard s;
  s.absolute = !text.empty() && text.front() == '/';
  for (std::string_view piece : pieces(text)) {
    if (piece == ".") continue;
    if (piece == "..") {
      // The built path has a parent exactly when it holds a component after its root.
      if (!s.components.empty()) {
        s.components.pop_back();
        continue;
      }
    }
    s.components.push_back(piece);
  }
  return s;
}

std::string join(const Standard& s) {
  std::string out = s.absolute ? "/" : "";
  for (std::size_t i = 0; i < s.components.size(); ++i) {
    if (i > 0) out += '/';
    out.append(s.components[i]);
  }
  return out;
}

}  // namespace

fs::path standardized(const fs::path& path) { return fs::path(join(standard_components(path.native()))); }

fs::path resolving_symlinks_in_path(const fs::path& path) {
  auto resolved = project_folder::canonical(path);
  if (!resolved) return standardized(path);
  // On the system this format comes from, /private/x and /x are one file; here they may be two unrelated
  // ones, so the short form is used only when it names the very same file.
  if (std::optional<std::string> shorter = project_folder::without_private_prefix(*resolved)) return fs::path(*shorter);
  return fs::path(*resolved);
}

std::string PrompterProjectLayoutPathError::error_description() const {
  struct Describe {
    std::string operator()(const EmptyPath&) const { return "The recording contains an empty file path."; }
    std::string operator()(const AbsolutePath& e) const {
      return fmt::format("The recording contains an absolute file path: {}", e.path);
    }
    std::string operator()(const EscapesPackage& e) const {
      return fmt::format("The recording file path escapes the package: {}", e.path);
    }
    std::string operator()(const LinkEscapesPackage& e) const {
      return fmt::format("The recording file path escapes the package: {}", e.path);
    }
    std::string operator()(const InvalidAssetName& e) const {
      return fmt::format("The recording contains an invalid asset name: {}", e.name);
    }
  };
  return std::visit(Describe{}, value);
}

fs::path PrompterProjectLayout::package_url(const fs::path& folder, std::string_view name) {
  return folder / fmt::format("{}.{}", name, package_extension);
}

std::string PrompterProjectLayout::recording_directory_name(std::int64_t n) { return fmt::format("rec-{:03}", n); }

bool PrompterProjectLayout::is_project_package_url(const fs::path& path) {
  const auto name = last_component(path.native());
  if (!name) return false;
  const std::size_t dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return equals_ignoring_ascii_case(utf8::lossy(name->substr(dot + 1)), package_extension);
}

std::optional<fs::path> PrompterProjectLayout::package_root_for_recording_root(const fs::path& folder) {
  Standard s = standard_components(folder.native());
  // The folder, its parent "recordings" and the package above it must all be components.
  if (s.components.size() < 3) return std::nullopt;
  s.components.pop_back();
  if (utf8::lossy(s.components.back()) != "recordings") return std::nullopt;
  s.components.pop_back();
  fs::path package(join(s));
  if (!is_project_package_url(package)) return std::nullopt;
  return package;
}

bool PrompterProjectLayout::is_descendant(const fs::path& path, const fs::path& ancestor) {
  const std::string a = project_folder::path_string(standardized(path));
  const std::string b = project_folder::path_string(standardized(ancestor));
  if (a == b) return false;
  return a.size() > b.size() && a.starts_with(b) && a[b.size()] == '/';
}

bool PrompterProjectLayout::is_safe_leaf_name(std::string_view name) {
  // A NUL byte would cut the name short at the system and name another file.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos && name.front() != '~';
}

Result<fs::path, PrompterProjectLayoutPathError> PrompterProjectLayout::resolve_embedded_path(
    std::string_view text) const {
  using E = PrompterProjectLayoutPathError;
  if (text.empty()) return unexpected(E{E::EmptyPath{}});
  if (text.front() == '/' || text.front() == '~') {
    if (!is_project_package()) return standardized(fs::path(text));
    return unexpected(E{E::AbsolutePath{std::string(text)}});
  }
  const std::vector<std::string_view> parts = pieces(text);
  for (std::string_view part : parts)
    if (part == "..") return unexpected(E{E::EscapesPackage{std::string(text)}});

  const fs::path package = standardized(root);
  if (!is_descendant(standardized(package / text), package)) return unexpected(E{E::EscapesPackage{std::string(text)}});

  const fs::path base = resolving_symlinks_in_path(package);
  fs::path current = base;
  for (std::string_view part : parts) {
    const fs::path next = current / part;
    // A link whose target does not exist cannot be resolved, and its standard form would look
    // inside while creating the file would follow the link wherever it points: refuse it.
    if (!project_folder::canonical(next) && is_link_entry(next))
      return unexpected(E{E::LinkEscapesPackage{std::string(text)}});
    current = resolving_symlinks_in_path(next);
    if (!is_descendant(current, base)) return unexpected(E{E::LinkEscapesPackage{std::string(text)}});
  }
  return current;
}

}  // namespace corvelin::format
