#pragma once
// The path helpers every library uses to test, print and resolve paths, and the project folder that turns
// stored path texts into files and back. A path's text is its bytes read as UTF-8 (bad sequences become
// U+FFFD) without trailing "/", so one file has one text in JSON, keys, logs and messages.
//
// A project stores the paths of its media, renders and caches in the form that survives moving it:
//   relative     recordings/take 1.mov     below the project folder
//   "../"        ../recordings/take 1.mov  below the package that holds the project folder
//   absolute     /home/ann/Videos/a.mov    anywhere else
//   "~/"         ~/Videos/a.mov            below the home folder (read, never written)

#include <concepts>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/result.h"

namespace corvelin::project_folder {

// Whether the text is not empty and begins with "/".
bool is_absolute_text(std::string_view text);

// The path's bytes read as UTF-8, nothing trimmed: how messages show a path exactly as it was given.
std::string path_text(const std::filesystem::path& path);

// The path's text; a text longer than one byte loses every trailing "/" ("/" itself stays "/", and so
// does "///": the root).
std::string path_string(const std::filesystem::path& path);

// The text of the path made absolute with every symbolic link, "." and ".." resolved on disk, or the
// system's error (the path does not exist, access is denied...). Callers choose their own fallback.
Result<std::string, std::error_code> canonical(const std::filesystem::path& path);

// A path holding exactly the bytes of the text: nothing standardised or trimmed.
std::filesystem::path path_of_text(std::string_view text);

// The home folder's text: HOME, else USERPROFILE (each only when set and valid UTF-8), else "".
std::string home_text();

// "~" gives the home text as it stands; "~/rest" gives the home text without trailing "/", then "/rest".
// Anything else ("~name/x" included) comes back unchanged.
std::string expanding_tilde(std::string_view text);

// The path's text (with replacement characters) with a leading tilde expanded, then lexically cleaned:
// repeated and trailing "/" and every "." go, ".." removes the component before it, nothing lies above
// the root ("/.." gives "/"), and a relative path keeps its leading ".." ("a/b/../../.." gives "..").
// A relative path that cleans to nothing comes back as its text ("." and "a/.." stay as they are).
// The one look at the disk: "/private/x" is written "/x" when both name the same file.
std::filesystem::path standardized(const std::filesystem::path& path);

// The path's parent by components: trailing "/" and "." ignored, the last component removed ("a/b/"
// gives "a", "/a" gives "/", "a" gives "."); a path without components ("", "/") comes back as it is.
std::filesystem::path deleting_last_path_component(const std::filesystem::path& path);

// "/private/rest" as "/rest" when both name the same file (same device and inode), else none. Some
// systems keep their temporary folders under /private and report them there; here the two are
// unrelated unless the disk says otherwise.
std::optional<std::string> without_private_prefix(std::string_view text);

// The folder of a project and the folders beside its project file. Made once, never changed; its folder
// is absolute and standardised unless it was made from an empty text, or from a relative text while the
// working folder could not be read.
class ProjectFolder {
 public:
  // The path made absolute against the working folder when it is relative (the text "~" and "~/..." are
  // taken as they are), then standardised.
  static ProjectFolder create(const std::filesystem::path& folder);
  // create() of the file's parent folder.
  static ProjectFolder from_project_file(const std::filesystem::path& file);

  const std::filesystem::path& folder() const { return folder_; }

  // The absolute path that a stored text names, first match winning: an absolute text as it stands; a
  // "~/" text expanded; a "../" text joined to the folder and standardised; anything else joined to the
  // folder as it stands (the empty text gives the folder with a trailing "/").
  std::filesystem::path url_for_path(std::string_view stored) const;
  // What a text the user typed means: inside a package a relative text is taken below the package
  // itself, not below the project folder; otherwise as url_for_path.
  std::filesystem::path url_for_user_path(std::string_view typed) const;
  // url_for_path of a record's stored path (a media item's, for one).
  template <class Item>
    requires requires(const Item& item) {
      { item.path } -> std::convertible_to<std::string_view>;
    }
  std::filesystem::path url(const Item& item) const {
    return url_for_path(item.path);
  }
  // The text to store for a path: relative below the folder, "../" below the package that holds it,
  // else the standardised path as it stands (the folder itself is never stored as "").
  std::string path(const std::filesystem::path& file) const;

  // The text of the package that holds the folder, or none outside a package.
  std::optional<std::string> enclosing_package() const;
  bool is_twin() const { return enclosing_package().has_value(); }

  // The state folder (".state" inside a package, ".vantle" otherwise) and its "cache" folder.
  std::filesystem::path support_folder() const;
  std::filesystem::path cache_folder() const;
  std::filesystem::path assets_folder() const;
  // The package's "exports" inside a package, else the folder's own.
  std::filesystem::path exports_folder() const;
  // The folder's own "exports", also inside a package.
  std::filesystem::path review_folder() const;

  friend bool operator==(const ProjectFolder&, const ProjectFolder&) = default;

 private:
  explicit ProjectFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

  std::filesystem::path folder_;
};

}  // namespace corvelin::project_folder
