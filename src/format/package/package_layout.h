#pragma once
// The project package: a folder named "*.scrivala" that this system shares with the earlier
// teleprompter product. This module names every file and folder inside a package and inside its
// recording folders, recognises packages, finds a recording folder's package, and keeps the paths that
// package documents store from leaving the package, lexically or through symbolic links.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <fmt/format.h>

#include "core/files/twin_layout.h"
#include "core/result.h"

namespace corvelin::format {

// The lexical standard form in which package paths are compared and stored; never touches the disk.
// Repeated and trailing "/" and every "." vanish; ".." removes the component before it whenever there
// is one (even an earlier ".."), and is kept at the start of a relative path or right after the root:
// "/a/./b/../c/" -> "/a/c", "a/../../b" -> "../b", "/.." stays "/..".
std::filesystem::path standardized(const std::filesystem::path& path);

// The path with every symbolic link resolved on disk; a path that cannot be resolved (it does not exist
// yet) comes back in its standard form. A resolved "/private/x" is reported as "/x" when both name the
// same file.
std::filesystem::path resolving_symlinks_in_path(const std::filesystem::path& path);

// Why a path stored in a package document was refused. Every case but the first carries the text as
// it was stored.
struct PrompterProjectLayoutPathError {
  struct EmptyPath {
    friend bool operator==(const EmptyPath&, const EmptyPath&) = default;
  };
  struct AbsolutePath {
    std::string path;
    friend bool operator==(const AbsolutePath&, const AbsolutePath&) = default;
  };
  // Refused by the lexical checks.
  struct EscapesPackage {
    std::string path;
    friend bool operator==(const EscapesPackage&, const EscapesPackage&) = default;
  };
  // Refused while following symbolic links.
  struct LinkEscapesPackage {
    std::string path;
    friend bool operator==(const LinkEscapesPackage&, const LinkEscapesPackage&) = default;
  };
  struct InvalidAssetName {
    std::string name;
    friend bool operator==(const InvalidAssetName&, const InvalidAssetName&) = default;
  };

  std::variant<EmptyPath, AbsolutePath, EscapesPackage, LinkEscapesPackage, InvalidAssetName> value;

  std::string error_description() const;
  friend bool operator==(const PrompterProjectLayoutPathError&, const PrompterProjectLayoutPathError&) = default;
};

struct PrompterProjectLayout {
  static constexpr std::string_view package_extension = "scrivala";

  std::filesystem::path root;

  // Files and folders of the package.
  std::filesystem::path project() const { return TwinLayout::package_project_url(root); }
  std::filesystem::path project_manifest() const { return root / "project-manifest.json"; }
  std::filesystem::path edit() const { return root / "edit.json"; }
  std::filesystem::path transcript() const { return root / "transcript.json"; }
  std::filesystem::path camera() const { return root / "camera"; }
  std::filesystem::path exports() const { return root / "exports"; }
  std::filesystem::path backdrops() const { return root / "assets" / "backdrops"; }
  std::filesystem::path recordings_directory() const { return root / "recordings"; }
  std::filesystem::path recording_root_named(std::string_view name) const { return recordings_directory() / name; }

  // Files and folders of one recording folder.
  static std::filesystem::path manifest(const std::filesystem::path& folder) { return folder / "manifest.json"; }
  static std::filesystem::path script(const std::filesystem::path& folder) { return folder / "script.json"; }
  static std::filesystem::path prompter_log(const std::filesystem::path& folder) { return folder / "prompter.jsonl"; }
  static std::filesystem::path annotation_log(const std::filesystem::path& folder) {
    return folder / "annotations.jsonl";
  }
  static std::filesystem::path cursor_log(const std::filesystem::path& folder) { return folder / "cursor.jsonl"; }
  static std::filesystem::path cursor_artwork_log(const std::filesystem::path& folder) {
    return folder / "cursor-artwork.jsonl";
  }
  static std::filesystem::path cursor_artwork_directory(const std::filesystem::path& folder) {
    return folder / "cursor-artwork";
  }

  // folder/"{name}.scrivala"; the name is taken as given, so callers pass a prepared one.
  static std::filesystem::path package_url(const std::filesystem::path& folder, std::string_view name);
  // "rec-" and n zero-padded to at least three characters: rec-007, rec-1234.
  static std::string recording_directory_name(std::int64_t n);
  // Whether the last name's extension is "scrivala" in any ASCII case (".scrivala" alone has none).
  static bool is_project_package_url(const std::filesystem::path& path);
  bool is_project_package() const { return is_project_package_url(root); }
  // The package holding a recording folder ({package}/recordings/{folder}), standardised, or none.
  static std::optional<std::filesystem::path> package_root_for_recording_root(const std::filesystem::path& folder);

  // Whether the path lies strictly below the ancestor, comparing standard forms byte for byte.
  static bool is_descendant(const std::filesystem::path& path, const std::filesystem::path& ancestor);
  // Whether the text can be used as one file name inside a package folder: not empty, not "." or "..",
  // no "/" or NUL byte anywhere, not starting with "~".
  static bool is_safe_leaf_name(std::string_view name);

  // The path on disk that a text stored in a package document names. In a package the result always
  // lies strictly below the package, with existing symbolic links resolved; an absolute or "~" text is
  // refused there, and for a plain folder returned in standard form without further checks (a "~" text
  // stays relative and must not be opened against the working folder).
  Result<std::filesystem::path, PrompterProjectLayoutPathError> resolve_embedded_path(std::string_view text) const;
};

}  // namespace corvelin::format

template <>
struct fmt::formatter<corvelin::format::PrompterProjectLayoutPathError> : fmt::formatter<std::string_view> {
  auto format(const corvelin::format::PrompterProjectLayoutPathError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.error_description(), ctx);
  }
};
