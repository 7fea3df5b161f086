#pragma once
// What the library's management views do to project packages: rename, duplicate, find a poster, and
// refuse a project another process holds open. Plain functions on paths that keep nothing between calls;
// every failure is one English sentence for the person.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "format/values/uuid.h"

namespace corvelin::app::library {

// The first problem of a proposed project name (trimmed first), or none: empty, a leading full stop, more
// than 120 characters, a control character.
std::optional<std::string> name_problem(std::string_view proposed);

// The title in the package's project.json when it reads and is not blank, as stored; else the folder's
// shown name.
std::string title_of(const std::filesystem::path& package);

// A sentence when a live process other than this one holds the package's engine project.
std::optional<std::string> held_elsewhere(const std::filesystem::path& package);

// The folder base name for a new title: a recording-session name ("{stamp} — {title} — {short id}") keeps
// its stamp and id; any other name becomes the cleaned title.
std::string renamed_folder(std::string_view current_base, std::string_view title);

// Whether an entry of the folder other than `ignore` already has that file name, ignoring case.
bool taken(const std::filesystem::path& folder, std::string_view file_name, const std::filesystem::path& ignore);

// The first "{title} copy" or "{title} copy {n}" (n from 2) no package of the folder is titled.
std::string copy_title(const std::filesystem::path& folder, std::string_view title);

// Sets the title (and the package id, with a fresh engine project id, when one is given) in project.json
// and in the engine's copy of the project.
Result<void, std::string> write_title(const std::filesystem::path& package, std::string_view title,
                                      const std::optional<format::Uuid>& new_id);

// Renames the project: both titles are written first and the folder is renamed last; when a later step
// fails, what was written is put back. The package's new path. (Not `rename`: a path argument would find
// std::filesystem::rename by argument-dependent lookup.)
Result<std::filesystem::path, std::string> rename_project(const std::filesystem::path& package,
                                                          std::string_view proposed);

// A copy of the package beside it, titled and identified anew and holding no lock; a copy that fails
// leaves nothing behind. The copy's path.
Result<std::filesystem::path, std::string> duplicate(const std::filesystem::path& package);

// Copies the folder tree to a new target: each regular file cloned where the file system can share its
// blocks, else copied with its permissions; symbolic links recreated as links, never followed; the lock
// files of the engine's state folder left out. "Couldn't copy it: {}" on the first failure.
Result<void, std::string> clone_tree(const std::filesystem::path& source, const std::filesystem::path& target);

// The poster picture among the analysis cache's thumbnail strips: a camera recording's before a screen's,
// a strip's second picture before its first; none when there is none.
std::optional<std::filesystem::path> thumbnail(const std::filesystem::path& package);

// What a project card shows: the package's title and its poster picture.
struct ProjectCard {
  std::string title;
  std::optional<std::filesystem::path> thumbnail;

  friend bool operator==(const ProjectCard&, const ProjectCard&) = default;
};

// `title_of` and `thumbnail` of each package, by path (compared part by part); a path given twice keeps its
// last card.
std::map<std::filesystem::path, ProjectCard> read_cards(const std::vector<std::filesystem::path>& packages);

// A project's name as the sheets show it: its card's title (paths compared part by part: "a/b", "a/./b"
// and "a/b/" are one), else the package's name.
std::string shown_name(const std::map<std::filesystem::path, ProjectCard>& cards, const std::filesystem::path& package);

}  // namespace corvelin::app::library
