#pragma once
// The walk of the project folder in an archive run: every ordinary file becomes a folder job that travels
// to the same relative place, and what stays behind is said with its reason (packages a package manager
// puts back, analysis caches the engine makes again, links, the engine's own session files).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/archive/archive_plan.h"

namespace corvelin::archive_walk {

// Fills the plan's folder jobs, walked names, left-out files, link targets and warnings. Never fails:
// a folder that can't be listed becomes a warning, an entry that can't be examined is passed over.
void walk_folder(bool with_cache, Plan& plan);

// Why a folder stays behind; none when it is walked.
std::optional<std::string> why_left_out(std::string_view relative, std::string_view name, bool with_cache);
// A part "cache" right after a part ".vantle".
bool is_cache(std::string_view relative);
// The archiver's hidden temporary copies and the hidden scratch files inside the analysis cache.
bool is_scratch(std::string_view relative);
// A folder (links followed) that can be listed and holds nothing but ".DS_Store".
bool is_empty_folder(const std::filesystem::path& path);
// Regular files below the folder (links not followed) and their total bytes.
std::pair<std::int64_t, std::int64_t> size_of(const std::filesystem::path& folder);
// The jobs grouped by the first part of their planned paths, largest first, then by path.
std::vector<FolderPart> parts(const std::vector<Job>& jobs);

}  // namespace corvelin::archive_walk
