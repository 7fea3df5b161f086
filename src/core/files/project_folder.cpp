/*
 * Cleans and compares paths as text and maps a project's stored path texts to files and back.
 * ProjectFolder::create makes the folder absolute and passes it through standardized, which
 * expands a leading tilde first, then removes "." and ".." and last tries to drop "/private". path
 * cleans its argument the same way, which is why a plain prefix test is enough to tell whether a
 * file lies below the folder or its package. url_for_path reverses that by joining the stored text
 * to the folder. The folder never changes after creation, so these steps give stable answers
 * without any shared state.
 */
#include "core/files/project_folder.h"

#include <cstdlib>
#include <vector>

#include <sys/stat.h>

#include "core/files/twin_layout.h"
#include "core/json/utf8.h"

namespace corvelin::project_folder {

namespace fs = std::filesystem;

namespace {

// Appends a text to a path: an empty path gives the text, a "/" goes between them unless the path
// already ends with one. Nothing is standardised.
fs::path join(const fs::path& path, std::string_view text) {
  // The texts are joined by hand because the path operator "/" drops its left side when the right
  // one is absolute. An empty text still adds the separator: "/p" and "" give "/p/".
  const std::string& base = path.native();
  if (base.empty()) return path_of_text(text);
  std::string out = base;
  if (out.back() != '/') out += '/';
  out.append(text);
  return fs::path(std::move(out));
}

// stat follows symbolic links, so a link and its target count as one file. The device is compared
// too, since inode numbers are unique only within one device. A name that can't be read makes the
// answer false.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  // An invalid value counts as unset, which lets home_text go on to the next variable. The value
  // is copied at once because a later change of the environment may overwrite what getenv points
  // to.
  if (value == nullptr || !utf8::is_valid(value)) return std::nullopt;
  return std::string(value);
}

// Whether the text has a component other than "" and ".", which is what a parent can be taken from.
bool has_component(std::string_view text) {
  std::size_t start = 0;
  // start may equal the size, which examines the empty part after a final "/"; the next step goes
  // one past the size and ends the loop. "/./" gives the parts "", "." and "", so the answer is
  // false.
  while (start <= text.size()) {
    std::size_t slash = text.find('/', start);
    if (slash == std::string_view::npos) slash = text.size();
    const std::string_view part = text.substr(start, slash - start);
    if (!part.empty() && part != ".") return true;
    start = slash + 1;
  }
  return false;
}

}  // namespace

bool is_absolute_text(std::string_view text) { return !text.empty() && text.front() == '/'; }

std::string path_text(const fs::path& path) { return utf8::lossy(path.native()); }

std::string path_string(const fs::path& path) {
  std::string text = path_text(path);
  if (text.size() > 1 && text.back() == '/') {
    // Slashes alone are the root, which keeps one.
    const std::size_t keep = text.find_last_not_of('/');
    text.resize(keep == std::string::npos ? 1 : keep + 1);
  }
  return text;
}

Result<std::string, std::error_code> canonical(const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::canonical(path, error);
  if (error) return unexpected(error);
  return path_string(resolved);
}

fs::path path_of_text(std::string_view text) { return fs::path(std::string(text)); }

std::string home_text() {
  if (std::optional<std::string> home = variable("HOME")) return *home;
  if (std::optional<std::string> profile = variable("USERPROFILE")) return *profile;
  return {};
}

std::string expanding_tilde(std::string_view text) {
  if (text == "~") return home_text();
  if (!text.starts_with("~/")) return std::string(text);
  std::string home = home_text();
  // Trimming first keeps the joint to one "/". A home of "/" shrinks to "", so "~/a" becomes "/a"
  // and not "//a".
  const std::size_t keep = home.find_last_not_of('/');
  home.resize(keep == std::string::npos ? 0 : keep + 1);
  home += '/';
  home.append(text.substr(2));
  return home;
}

std::optional<std::string> without_private_prefix(std::string_view text) {
  constexpr std::string_view prefix = "/private/";
  if (!text.starts_with(prefix) || text.size() == prefix.size()) return std::nullopt;
  // The cut keeps the prefix's last "/", so "/private/tmp" becomes "/tmp".
  std::string shorter(text.substr(prefix.size() - 1));
  if (!same_file(std::string(text), shorter)) return std::nullopt;
  return shorter;
}

fs::path standardized(const fs::path& path) {
  const std::string text = expanding_tilde(path_text(path));
  const bool absolute = is_absolute_text(text);
  // The parts are views into text, so text must stay alive and unchanged until out has been built.
  std::vector<std::string_view> stack;
  std::string_view rest = std::string_view(text).substr(absolute ? 1 : 0);
  while (true) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (part == "..") {
      // A ".." cancels a name but never another "..", so "../a/../.." gives "../..". With nothing
      // left to cancel it is kept in a relative path and dropped in an absolute one.
      if (!stack.empty() && stack.back() != "..")
        stack.pop_back();
      else if (!absolute)
        stack.push_back(part);
    } else if (!part.empty() && part != ".") {
      stack.push_back(part);
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  if (!absolute && stack.empty()) return fs::path(text);

  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < stack.size(); ++i) {
    if (i > 0) out += '/';
    out.append(stack[i]);
  }
  // The check uses the cleaned text, so the disk is asked about the path that would be returned.
  // "/private" alone is left out, as nothing would remain of it.
  if (absolute && stack.size() >= 2 && stack.front() == "private") {
    if (std::optional<std::string> shorter = without_private_prefix(out)) return fs::path(std::move(*shorter));
  }
  return fs::path(std::move(out));
}

fs::path deleting_last_path_component(const fs::path& path) {
  std::string_view text = path.native();
  if (!has_component(text)) return path;
  // Drop trailing "/" and "." components, then the last component and the "/" before it.
  while (true) {
    while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
    if (text.ends_with("/.")) {
      // Only the dot goes here; the next round removes the slash before it. "a/b/." becomes
      // "a/b/", then "a/b".
      text.remove_suffix(1);
    } else {
      break;
    }
  }
  const std::size_t slash = text.rfind('/');
  if (slash == std::string_view::npos) return fs::path(".");
  std::string_view parent = text.substr(0, slash);
  while (!parent.empty() && parent.back() == '/') parent.remove_suffix(1);
  // Nothing before the last "/" means that the component lay directly below the root, as in "/a".
  if (parent.empty()) return fs::path("/");
  return path_of_text(parent);
}

ProjectFolder ProjectFolder::create(const fs::path& folder) {
  const std::string& text = folder.native();
  fs::path absolute = folder;
  // Tilde texts are left for standardized to expand; joined to the working folder, the tilde would
  // no longer be at the front. The empty text is left alone too and gives an empty folder.
  if (!text.empty() && !is_absolute_text(text) && text != "~" && !text.starts_with("~/")) {
    std::error_code error;
    const fs::path working = fs::current_path(error);
    if (!error) absolute = join(working, text);
  }
  return ProjectFolder(standardized(absolute));
}

// A bare file name has the parent ".", which create then turns into the working folder.
ProjectFolder ProjectFolder::from_project_file(const fs::path& file) {
  return create(deleting_last_path_component(file));
}

fs::path ProjectFolder::url_for_path(std::string_view stored) const {
  if (is_absolute_text(stored)) return path_of_text(stored);
  if (stored.size() >= 2 && stored.starts_with("~/")) return path_of_text(expanding_tilde(stored));
  // Cleaning removes the "..": "../rec/a.mov" in "/x/pkg/engine" gives "/x/pkg/rec/a.mov".
  if (stored.size() > 2 && stored.starts_with("../")) return standardized(join(folder_, stored));
  return join(folder_, stored);
}

fs::path ProjectFolder::url_for_user_path(std::string_view typed) const {
  // A "../" text is not counted as relative here because, seen from the project folder, it already
  // starts at the package. Taken from the package it would land one level too high.
  const bool relative = !is_absolute_text(typed) && !typed.starts_with("~/") && !typed.starts_with("../");
  if (relative && is_twin()) return standardized(join(deleting_last_path_component(folder_), typed));
  return url_for_path(typed);
}

std::string ProjectFolder::path(const fs::path& file) const {
  std::string text = path_string(standardized(file));
  const std::string folder = path_string(folder_);
  // An empty folder has no prefix: "/" would turn every absolute path into a relative one that names
  // another file.
  if (!folder.empty()) {
    // The prefix ends in "/" so that "/pq/c.mov" is not taken to lie below "/p". The root already
    // has its slash and must not get a second one.
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    if (text.starts_with(prefix)) return text.substr(prefix.size());
  }
  // This comes after the folder's own test because the folder lies inside the package: tried
  // first, it would store the folder's files as "../engine/a.mov" instead of "a.mov".
  if (const std::optional<std::string> package = enclosing_package()) {
    const std::string prefix = *package + "/";
    if (text.starts_with(prefix)) return "../" + text.substr(prefix.size());
  }
  return text;
}

std::optional<std::string> ProjectFolder::enclosing_package() const {
  if (!TwinLayout::is_in_package(folder_)) return std::nullopt;
  return path_string(deleting_last_path_component(folder_));
}

fs::path ProjectFolder::support_folder() const { return join(folder_, TwinLayout::state_folder_name(folder_)); }

fs::path ProjectFolder::cache_folder() const { return join(support_folder(), "cache"); }

fs::path ProjectFolder::assets_folder() const { return join(folder_, "assets"); }

fs::path ProjectFolder::exports_folder() const {
  if (is_twin()) return join(deleting_last_path_component(folder_), "exports");
  return review_folder();
}

fs::path ProjectFolder::review_folder() const { return join(folder_, "exports"); }

}  // namespace corvelin::project_folder
