/*
 * Walks the project folder and sorts what it finds into files to copy, things left out with a
 * reason, and scratch or session files passed over in silence. walk_folder fills the plan it is
 * given: folder jobs with claimed names, left-out records, link targets and warnings. It reads
 * plan.entries, the project folder and its resolved path, so those must be set first. The path
 * tests work on text relative to the project folder, with "/" between parts, and don't touch the
 * disk.
 */
#include "api/archive/archive_walk.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "api/session/file_copier.h"
#include "core/project_store/project_file.h"

namespace corvelin::archive_walk {

namespace fs = std::filesystem;
using project_folder::path_string;
using project_folder::path_text;

namespace {

// Empty parts are dropped, so "a//b/" gives "a" and "b". The views point into the given text,
// which has to outlive them.
std::vector<std::string_view> parts_of(std::string_view relative) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= relative.size()) {
    const std::size_t slash = relative.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? relative.size() : slash;
    if (end > start) out.push_back(relative.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

// `folder` is compared with the exact directory name; `words` is how the reason given to the user
// calls it.
struct RebuildableKind {
  std::string_view folder;
  std::string_view words;
};
constexpr std::array<RebuildableKind, 4> kRebuildable = {{{"thumbnails", "thumbnails"},
                                                          {"proxy", "proxies"},
                                                          {"matte", "cutout mattes"},
                                                          {"isolatedVoice", "isolated voice"}}};

// Without the empty case, entries at the top would start with "/" and match none of the relative
// names compared later.
std::string joined(std::string_view folder, std::string_view name) {
  return folder.empty() ? std::string(name) : fmt::format("{}/{}", folder, name);
}

// The system's text of an error, without the " (os error N)" ending some texts carry.
std::string system_text(const std::error_code& error) {
  std::string text = error.message();
  if (const std::size_t at = text.find(" (os error"); at != std::string::npos) text.resize(at);
  return text;
}

// Names the walk has to pass over, relative to the project folder: the manifest, every project
// file of the plan and the files kept beside it under .vantle. Project files reach an archive as
// rewritten copies, so copying them here too would put a second version at the same name.
std::set<std::string> session_files(const Plan& plan) {
  std::set<std::string> files{std::string(ArchiveManifest::kFileName)};
  for (const ProjectEntry& entry : plan.entries) {
    files.insert(path_text(entry.file.filename()));
    const std::string stem = ProjectFile::stem_text(entry.file);
    files.insert(fmt::format(".vantle/{}.journal.jsonl", stem));
    files.insert(fmt::format(".vantle/{}.undo.json", stem));
    files.insert(fmt::format(".vantle/{}.review.json", stem));
  }
  return files;
}

// `source` is where the bytes are read from and `at` is where the entry was found; they differ for
// links.
void add_folder_job(Plan& plan, const fs::path& source, const fs::path& at, const std::string& relative,
                    const FileFacts& facts) {
  Job job = Job::create(ArchivedKind::folder, source, path_string(at), relative, static_cast<std::int64_t>(facts.size),
                        is_cache(relative), facts.modified);
  // The claimed name can differ from `relative` when that one is taken, so `final` comes from the
  // claim while the planned name stays.
  job.final = plan.claim(relative, path_string(source), job.bytes);
  plan.folder_jobs.push_back(std::move(job));
  // Records the name as found in the folder, folded, and not the claimed one.
  plan.walked_names.insert(archive_plan::folded(relative));
}

}  // namespace

// Uses a list of folders still to visit instead of recursion. Links to folders are recorded but
// not entered, so a link back to a parent can't make the walk go round forever.
void walk_folder(bool with_cache, Plan& plan) {
  const std::set<std::string> sessions = session_files(plan);
  std::vector<std::pair<fs::path, std::string>> to_visit{{plan.project_folder.folder(), std::string()}};
  while (!to_visit.empty()) {
    // Both values are taken out before pop_back destroys the element they came from.
    const auto [folder, folder_relative] = std::move(to_visit.back());
    to_visit.pop_back();
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) {
      // An unreadable folder costs just its own content: the warning names it and the walk goes on
      // with the remaining folders.
      plan.warnings.push_back(fmt::format("Couldn't read {}, so it isn't in the archive: {}",
                                          folder_relative.empty() ? "the project folder" : folder_relative,
                                          system_text(error)));
      continue;
    }
    const std::string folder_name = path_text(folder.filename());
    for (; it != fs::directory_iterator(); it.increment(error)) {
      if (error) break;
      const fs::path at = it->path();
      const std::string name = path_text(at.filename());
      const std::string relative = joined(folder_relative, name);
      struct stat st {};
      // lstat describes the link itself. With stat, links would look like their targets and the
      // link branch below would not be reached.
      if (::lstat(at.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        // Scratch folders are dropped without a record, unlike the left-out ones below, which are
        // measured and reported.
        if (is_scratch(relative)) continue;
        if (std::optional<std::string> why = why_left_out(relative, name, with_cache)) {
          const auto [files, bytes] = size_of(at);
          plan.left_out.push_back({relative, std::move(*why), files, bytes});
        } else {
          to_visit.emplace_back(at, relative);
        }
      } else if (S_ISLNK(st.st_mode)) {
        const std::optional<std::string> target = archive_plan::real_path(at);
        if (!target) {
          plan.left_out.push_back({relative, "a link to something that isn't there", 0, 0});
          continue;
        }
        const std::optional<FileFacts> facts = file_copier::file_info(*target);
        // The job reads the link's target but keeps the link's own relative path, so the archive
        // gets a real file where the link was.
        if (facts && archive_plan::is_inside(*target, plan.real_project_folder)) {
          add_folder_job(plan, *target, at, relative, *facts);
        } else if (facts) {
          plan.left_out.push_back(
              {relative, fmt::format("a link to a file outside the project folder ({})", byte_text::home(*target)), 1,
               static_cast<std::int64_t>(facts->size)});
          // Remembers where the link leads, by its relative path, even though the link itself
          // isn't copied.
          plan.link_targets[relative] = *target;
        } else {
          plan.left_out.push_back(
              {relative,
               fmt::format("a link to a folder ({}); links aren't copied, but files the project uses through it "
                           "are brought in",
                           byte_text::home(*target)),
               0, 0});
          plan.link_targets[relative] = *target;
        }
      } else if (S_ISREG(st.st_mode)) {
        // Session files are matched by full relative path, so a file with the same name in a
        // subfolder is still copied.
        if (sessions.count(relative) || is_scratch(relative) || name == ".DS_Store") continue;
        // Applies only directly inside a .vantle folder; a .lock file anywhere else is the user's
        // and is copied.
        if (name.ends_with(".lock") && folder_name == ".vantle") continue;
        const std::optional<FileFacts> facts = file_copier::file_info(at);
        if (!facts) continue;
        const std::optional<std::string> resolved = archive_plan::real_path(at);
        // Falls back to the path as found when it can't be resolved.
        add_folder_job(plan, resolved ? fs::path(*resolved) : at, at, relative, *facts);
      }
    }
  }
}

// node_modules is left out at any depth, even with the cache kept, since its test comes first.
std::optional<std::string> why_left_out(std::string_view relative, std::string_view name, bool with_cache) {
  if (name == "node_modules") return std::string("npm packages, which `npm install` puts back");
  if (with_cache) return std::nullopt;
  const std::vector<std::string_view> parts = parts_of(relative);
  // The folder must be the third part of "…/.vantle/cache/<name>": ".vantle/cache/proxy" and
  // "sub/.vantle/cache/proxy" match, a plain "proxy" doesn't. The size test comes first because
  // the subtractions would wrap around on a shorter path.
  if (parts.size() < 3 || parts[parts.size() - 3] != ".vantle" || parts[parts.size() - 2] != "cache")
    return std::nullopt;
  for (const RebuildableKind& kind : kRebuildable) {
    if (name == kind.folder) {
      return fmt::format(
          "{}, which the engine makes again for what the edit uses when the archive is opened (--with-cache keeps "
          "them)",
          kind.words);
    }
  }
  return std::nullopt;
}

// True for the cache folder itself and everything below it, at any depth. The bound is written i +
// 1 < size so that an empty path ends the loop instead of wrapping.
bool is_cache(std::string_view relative) {
  const std::vector<std::string_view> parts = parts_of(relative);
  for (std::size_t i = 0; i + 1 < parts.size(); ++i)
    if (parts[i] == ".vantle" && parts[i + 1] == "cache") return true;
  return false;
}

// Two rules: a last part like ".a.mov.vantle-copy" anywhere, or any part starting with a dot below
// .vantle/cache. So ".vantle/cache/.tmp/x" is scratch and ".vantle/cache/proxy/x" isn't. The first
// .vantle/cache pair in the path decides.
bool is_scratch(std::string_view relative) {
  const std::vector<std::string_view> parts = parts_of(relative);
  if (!parts.empty() && parts.back().starts_with('.') && parts.back().ends_with(".vantle-copy")) return true;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i] == ".vantle" && parts[i + 1] == "cache") {
      for (std::size_t j = i + 2; j < parts.size(); ++j)
        if (parts[j].starts_with('.')) return true;
      return false;
    }
  }
  return false;
}

// A folder holding nothing but .DS_Store counts as empty. A missing path, a file or a folder that
// can't be opened gives false.
bool is_empty_folder(const fs::path& path) {
  std::error_code error;
  if (!fs::is_directory(path, error)) return false;
  fs::directory_iterator it(path, error);
  if (error) return false;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    if (it->path().filename() != ".DS_Store") return false;
  }
  return true;
}

// Links are neither counted nor followed. Folders and entries that can't be read are skipped, so
// the totals cover what was readable.
std::pair<std::int64_t, std::int64_t> size_of(const fs::path& folder) {
  std::int64_t files = 0;
  std::int64_t bytes = 0;
  std::vector<fs::path> to_visit{folder};
  while (!to_visit.empty()) {
    const fs::path next = std::move(to_visit.back());
    to_visit.pop_back();
    std::error_code error;
    fs::directory_iterator it(next, error);
    if (error) continue;
    for (; it != fs::directory_iterator(); it.increment(error)) {
      if (error) break;
      struct stat st {};
      if (::lstat(it->path().c_str(), &st) != 0) continue;
      if (S_ISREG(st.st_mode)) {
        ++files;
        bytes += st.st_size;
      } else if (S_ISDIR(st.st_mode)) {
        to_visit.push_back(it->path());
      }
    }
  }
  return {files, bytes};
}

std::vector<FolderPart> parts(const std::vector<Job>& jobs) {
  std::map<std::string, FolderPart> by_part;
  for (const Job& job : jobs) {
    // "media/a.mov" and "media/b/c.mov" both go to "media/", while "notes.txt" is a part of its
    // own. Grouping uses the planned name, so a renamed copy stays with its folder.
    const std::size_t slash = job.planned.find('/');
    std::string part = slash == std::string::npos ? job.planned : job.planned.substr(0, slash + 1);
    FolderPart& entry = by_part[part];
    entry.path = part;
    ++entry.files;
    entry.bytes += job.bytes;
  }
  std::vector<FolderPart> out;
  for (auto& [path, part] : by_part) out.push_back(std::move(part));
  // Largest first. The map delivers the parts in name order and the sort is stable, so parts of
  // equal size stay in that order.
  std::stable_sort(out.begin(), out.end(), [](const FolderPart& a, const FolderPart& b) { return a.bytes > b.bytes; });
  return out;
}

}  // namespace corvelin::archive_walk
