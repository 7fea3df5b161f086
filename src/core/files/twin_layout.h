#pragma once
// Where a project lives when it sits inside a package of the earlier product: the twin layout keeps the
// project file at <package>/engine/timeline.json and its state folder ".state" beside it; a stand-alone
// project file keeps its state in ".vantle". Package extensions match in any letter case.
// Every rule here is lexical; nothing touches the disk.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvelin {

struct TwinLayout {
  static bool extension_is_package(const std::filesystem::path& path);
  // The path's parent is a package.
  static bool is_in_package(const std::filesystem::path& path);
  // The path itself or its nearest ancestor that is a package.
  static std::optional<std::filesystem::path> package_containing(const std::filesystem::path& path);
  // False only when no component of the path's text can be a package: a quick look before package_containing
  // where many paths are asked.
  static bool may_name_package(std::string_view path_text);
  static std::filesystem::path project_url_in_package(const std::filesystem::path& package);
  // The package's own project file, "project.json", which its twin stands for.
  static std::filesystem::path package_project_url(const std::filesystem::path& package);
  // The package whose twin's project file the path names; none for any other path.
  static std::optional<std::filesystem::path> package_of_twin(const std::filesystem::path& project_path);
  // ".state" for a folder whose parent is a package, else ".vantle".
  static std::string state_folder_name(const std::filesystem::path& folder);
  static bool is_project_file(const std::filesystem::path& path);
  // Where an export puts the project beside the movie: the movie's whole path with ".timeline.json"
  // (project inside a package) or ".vantle" appended.
  static std::filesystem::path snapshot_url(const std::filesystem::path& file,
                                            const std::filesystem::path& project_file);
};

}  // namespace corvelin
