/*
 * Renames and duplicates project packages on disk, and reads the title and picture that stand for
 * each. A title lives in project.json, in the engine's project file and, cleaned up, in the
 * folder's name: write_titles handles the two files and renamed_folder works out the third. A
 * rename does its checks first, then writes the titles, then moves the folder, putting the titles
 * back if a step fails. A duplicate claims a new folder, fills it, then gives it its own title and
 * ids, and removes the folder on failure. Problems come back as sentences for the person.
 */
#include "app/library/library_actions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "api/session/file_copier.h"
#include "api/session/session_lock.h"
#include "app/library/listing.h"
#include "app/library/package_name.h"
#include "core/files/atomic_write.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/files/twin_layout.h"
#include "core/ids/ids.h"
#include "core/json/utf8.h"
#include "core/project_store/project_file.h"
#include "core/text/unicode_text.h"
#include "format/package/package_layout.h"
#include "format/package/prompter_project.h"
#include "format/package/recording_session.h"

namespace corvelin::app::library {

namespace fs = std::filesystem;

namespace {

// An em dash with a space on each side: three characters but five bytes in UTF-8, so code that
// steps past it uses size().
constexpr std::string_view kSeparator = " \u2014 ";
constexpr std::string_view kExtension = ".scrivala";
// Counted in code points, not bytes. The message in name_problem spells out 120 itself, so the two
// must change together.
constexpr std::size_t kLongestName = 120;

std::string name_text(const fs::path& path) { return utf8::lossy(path.filename().native()); }

bool same_place(const fs::path& a, const fs::path& b) {
  return project_folder::standardized(a) == project_folder::standardized(b);
}

std::string already_called(std::string_view title) {
  return fmt::format("There's already a project called \"{}\" here.", title);
}

std::string not_a_project(const fs::path& package) {
  return fmt::format("{} isn't a project any more.", project_folder::path_string(package));
}

// "YYYY-MM-DD HHMMSS", byte for byte.
bool is_stamp(std::string_view s) {
  // Ten characters of date, a space and six digits make 17. Only the shape is checked: a month of
  // 99 passes.
  if (s.size() != 17) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const bool ok = i == 4 || i == 7 ? c == '-' : i == 10 ? c == ' ' : c >= '0' && c <= '9';
    if (!ok) return false;
  }
  return true;
}

bool is_short_id(std::string_view s) {
  return s.size() == 8 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

// Gives at least one part, the whole text when there is no separator; "a — b — c" gives "a", "b"
// and "c". The parts are views into s, so its text must outlive them.
std::vector<std::string_view> split_at_separator(std::string_view s) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = s.find(kSeparator);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + kSeparator.size());
  }
}

void replace_if_present(std::map<std::string, std::string>& metadata, const std::string& key, std::string value) {
  if (auto it = metadata.find(key); it != metadata.end()) it->second = std::move(value);
}

// The package's two titled files as they stood, to put back when a later step of a rename fails.
struct Titled {
  std::optional<format::PrompterProjectMetadata> metadata;
  std::optional<std::pair<Project, std::int64_t>> engine;

  static Titled read(const fs::path& package) {
    Titled titled{format::PrompterProjectStore::load_metadata(package), std::nullopt};
    // A file that is missing or can't be loaded leaves its half empty, and restore then leaves
    // that file alone.
    if (auto loaded = ProjectFile::load(TwinLayout::project_url_in_package(package))) titled.engine = *loaded;
    return titled;
  }

  void restore(const fs::path& package) const {
    if (metadata) (void)format::PrompterProjectStore::write(*metadata, package);
    if (engine) (void)ProjectFile::save(engine->first, engine->second, TwinLayout::project_url_in_package(package));
  }
};

// write_title, with the engine copy told the package's file name it will have (a rename writes the
// titles before it renames the folder).
Result<void, std::string> write_titles(const fs::path& package, std::string_view title,
                                       const std::optional<format::Uuid>& new_id, const std::string& file_name) {
  if (auto metadata = format::PrompterProjectStore::load_metadata(package)) {
    metadata->title = std::string(title);
    if (new_id) metadata->id = *new_id;
    metadata->modified_at = Date::now();
    if (auto written = format::PrompterProjectStore::write(*metadata, package); !written)
      return unexpected(fmt::format("Couldn't write project.json: {}", io_text(written.error())));
  }
  const fs::path engine = TwinLayout::project_url_in_package(package);
  std::error_code error;
  // The link itself is looked at, not what it points to, so a dangling link goes on to fail in
  // load, while a package with no engine file at all counts as done.
  if (!fs::exists(fs::symlink_status(engine, error))) return {};
  auto loaded = ProjectFile::load(engine);
  if (!loaded) return unexpected(std::move(loaded).error());
  auto& [project, revision] = *loaded;
  project.name = std::string(title);
  replace_if_present(project.metadata, "sv.title", std::string(title));
  replace_if_present(project.metadata, "sv.package", file_name);
  // A copy must not share its original's identity: the engine project gets an id of its own, and
  // its sv.projectID, where it has one, follows the new id in project.json.
  if (new_id) {
    project.id = ids::make("prj");
    replace_if_present(project.metadata, "sv.projectID", new_id->text());
  }
  if (auto saved = ProjectFile::save(project, revision, engine); !saved)
    return unexpected(fmt::format("Couldn't update the engine's copy: {}", saved.error().message));
  return {};
}

// A lock file of the engine's state folder: it belongs to the process that holds the original.
bool is_engine_lock(const fs::path& relative) {
  // The path is relative to the package's root and the parent must match exactly:
  // "engine/.state/x.lock" is a lock, "engine/.state/cache/x.lock" is not and gets copied.
  return relative.parent_path() == fs::path("engine") / ".state" && relative.extension() == ".lock";
}

// Copies the folder's entries into an existing folder, by their own types (links are not followed).
Result<void, std::string> copy_entries(const fs::path& source, const fs::path& target, const fs::path& relative) {
  std::error_code error;
  fs::directory_iterator it(source, error);
  if (error) return unexpected(io_text(error));
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return unexpected(io_text(error));
    const fs::path from = it->path();
    const fs::path to = target / from.filename();
    const fs::path inside = relative / from.filename();
    const auto status = fs::symlink_status(from, error);
    if (error) return unexpected(io_text(error));
    // A link is made again with the same target text, so a relative link inside the package leads
    // into the copy, while an absolute one still leads where it did.
    if (fs::is_symlink(status)) {
      const auto link = fs::read_symlink(from, error);
      if (!error) fs::create_symlink(link, to, error);
      if (error) return unexpected(io_text(error));
    } else if (fs::is_directory(status)) {
      if (::mkdir(to.c_str(), 0777) != 0) return unexpected(io_text(std::error_code(errno, std::system_category())));
      if (auto copied = copy_entries(from, to, inside); !copied) return copied;
    } else if (!is_engine_lock(inside)) {
      // Cloned where the file system shares blocks, else copied with the file's permissions and times.
      if (auto copied = file_copier::copy(from, to, true, nullptr, nullptr); !copied)
        return unexpected(copied.error().to_string());
    }
  }
  return {};
}

// The first "{base}.scrivala", "{base} 2.scrivala", ... that could be made afresh in the folder.
Result<fs::path, std::string> claim_package_folder(const fs::path& parent, const std::string& base) {
  for (int n = 1;; ++n) {
    const std::string name = n == 1 ? base : fmt::format("{} {}", base, n);
    const fs::path target = format::PrompterProjectLayout::package_url(parent, name);
    // Making the folder is the test for a free name, so two copies running at once can't both
    // claim it. Only EEXIST moves on to the next number; another error, such as a read-only
    // parent, would otherwise loop without end.
    if (::mkdir(target.c_str(), 0777) == 0) return target;
    if (errno != EEXIST)
      return unexpected(fmt::format("Couldn't copy it: {}", io_text({errno, std::system_category()})));
  }
}

}  // namespace

std::optional<std::string> name_problem(std::string_view proposed) {
  // The ends are trimmed before the checks, so "Demo" with a line break after it passes, while a
  // break in the middle is refused. Callers must trim too before they use the name, as
  // rename_project does.
  const std::string_view name = trim_whitespace_and_newlines(proposed);
  if (name.empty()) return "A project needs a name.";
  if (name.front() == '.') return "A name can't start with a full stop.";
  if (utf8::code_point_count(name) > kLongestName) return "That name is too long: 120 characters at most.";
  for (std::size_t i = 0; i < name.size();) {
    const char32_t c = utf8::decode_next(name, i);
    // Covers the control characters from 0x00 to 0x1F and from 0x7F to 0x9F, not just line breaks
    // and tabs. decode_next moves i on, which is why the loop has no step.
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return "A name can't hold a line break or a tab.";
  }
  return std::nullopt;
}

std::string title_of(const fs::path& package) {
  if (auto metadata = format::PrompterProjectStore::load_metadata(package);
      metadata && !trim_whitespace_and_newlines(metadata->title).empty())
    return metadata->title;
  return package_name(package.native());
}

std::optional<std::string> held_elsewhere(const fs::path& package) {
  const fs::path project = TwinLayout::project_url_in_package(project_folder::standardized(package));
  const auto holder = live_lock(project);
  if (!holder) return std::nullopt;
  return fmt::format("{} is open in another app (process {}). Close it there first.", package_name(package.native()),
                     holder->pid);
}

std::string renamed_folder(std::string_view current_base, std::string_view title) {
  std::string clean = format::RecordingSessionFolderName::sanitize_title(title);
  const auto parts = split_at_separator(current_base);
  // A recording's folder keeps its stamp and id and changes only the middle: "{stamp} — Demo —
  // 1a2b3c4d" titled "Talk" becomes "{stamp} — Talk — 1a2b3c4d". More than three parts are
  // accepted because the old title may hold the separator itself. Other folders take the cleaned
  // title alone.
  if (parts.size() > 2 && is_short_id(parts.back()) && is_stamp(parts.front()))
    return fmt::format("{}{}{}{}{}", parts.front(), kSeparator, clean, kSeparator, parts.back());
  return clean;
}

bool taken(const fs::path& folder, std::string_view file_name, const fs::path& ignore) {
  const std::string wanted = to_lower(file_name);
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return false;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return false;
    // Case is ignored, so "demo" clashes with "Demo" even where the file system would allow both.
    // The ignored path lets a project change only the case of its own name.
    if (to_lower(name_text(it->path())) == wanted && !same_place(it->path(), ignore)) return true;
  }
  return false;
}

std::string copy_title(const fs::path& folder, std::string_view title) {
  std::set<std::string> titles;
  for (const auto& entry : list_packages(folder)) titles.insert(to_lower(title_of(entry.path)));
  // With "Demo copy" already there, "Demo" gives "Demo copy 2". The titles are finite in number,
  // so the loop ends.
  for (int n = 1;; ++n) {
    std::string candidate = n == 1 ? fmt::format("{} copy", title) : fmt::format("{} copy {}", title, n);
    if (!titles.contains(to_lower(candidate))) return candidate;
  }
}

Result<void, std::string> write_title(const fs::path& package, std::string_view title,
                                      const std::optional<format::Uuid>& new_id) {
  return write_titles(package, title, new_id, name_text(package));
}

Result<fs::path, std::string> rename_project(const fs::path& package, std::string_view proposed) {
  if (auto problem = name_problem(proposed)) return unexpected(std::move(*problem));
  const std::string title(trim_whitespace_and_newlines(proposed));
  if (!is_package_folder(package)) return unexpected(not_a_project(package));
  if (auto held = held_elsewhere(package)) return unexpected(std::move(*held));
  const fs::path parent = package.parent_path();
  // A bare relative name such as "Demo.scrivala" has an empty parent, which leaves no folder to
  // list or to build the target in.
  if (parent.empty()) return unexpected(std::string("That project has no folder around it."));

  std::string current = name_text(package);
  if (current.ends_with(kExtension)) current.resize(current.size() - kExtension.size());
  const std::string base = renamed_folder(current, title);
  const fs::path target = format::PrompterProjectLayout::package_url(parent, base);
  const std::string lowered = to_lower(title);
  // Titles are compared as well as folder names, since two recordings can carry one title under
  // folders that differ by stamp and id.
  for (const auto& entry : list_packages(parent)) {
    if (!same_place(entry.path, package) && to_lower(title_of(entry.path)) == lowered)
      return unexpected(already_called(title));
  }
  const bool moves = base != current;
  if (moves && taken(parent, name_text(target), package)) return unexpected(already_called(title));

  // Titles first, the folder last: a failure at any step leaves the project as it was.
  const Titled before = Titled::read(package);
  if (auto written = write_titles(package, title, std::nullopt, name_text(moves ? target : package)); !written) {
    before.restore(package);
    return unexpected(std::move(written).error());
  }
  if (!moves) return target;
  if (auto moved = publish_without_replacing(package, target); !moved) {
    before.restore(package);
    // Something may have taken the name since the check above; the move refuses to replace it, and
    // the person gets the same sentence as for an earlier clash.
    if (already_exists(moved.error())) return unexpected(already_called(title));
    return unexpected(fmt::format("Couldn't rename it: {}", io_text(moved.error())));
  }
  return target;
}

// The target must not exist yet. Titles and ids are copied unchanged, and what was copied before a
// failure stays in place, unlike in duplicate.
Result<void, std::string> clone_tree(const fs::path& source, const fs::path& target) {
  if (::mkdir(target.c_str(), 0777) != 0)
    return unexpected(fmt::format("Couldn't copy it: {}", io_text({errno, std::system_category()})));
  if (auto copied = copy_entries(source, target, {}); !copied)
    return unexpected(fmt::format("Couldn't copy it: {}", copied.error()));
  return {};
}

Result<fs::path, std::string> duplicate(const fs::path& package) {
  if (!is_package_folder(package)) return unexpected(not_a_project(package));
  const fs::path parent = package.parent_path();
  if (parent.empty()) return unexpected(std::string("That project has no folder around it."));
  const std::string title = copy_title(parent, title_of(package));
  const format::Uuid id = format::Uuid::new_v4();
  std::string base = renamed_folder(package_name(package.native()), title);
  // A base that differs from the plain cleaned title is a recording's, still ending in the
  // original's short id. The text after the last separator is replaced with the new id's short
  // form; searching from the end keeps separators within the title.
  if (base != format::RecordingSessionFolderName::sanitize_title(title)) {
    if (const auto at = base.rfind(kSeparator); at != std::string::npos)
      base = base.substr(0, at + kSeparator.size()) + format::RecordingSessionFolderName::short_session_id(id);
  }
  auto target = claim_package_folder(parent, base);
  if (!target) return unexpected(std::move(target).error());
  // From here on the claimed folder exists, so each failure goes through this to remove it. An
  // error in the removal is ignored so that the first cause is what gets reported.
  const auto fail = [&](std::string sentence) -> Result<fs::path, std::string> {
    std::error_code ignored;
    fs::remove_all(*target, ignored);
    return unexpected(std::move(sentence));
  };
  if (auto copied = copy_entries(package, *target, {}); !copied)
    return fail(fmt::format("Couldn't copy it: {}", copied.error()));
  // Comes after the copying because it edits the copied files; the folder already has its final
  // name, which write_title passes on to the engine's copy.
  if (auto written = write_title(*target, title, id); !written) return fail(std::move(written).error());
  return *target;
}

std::optional<fs::path> thumbnail(const fs::path& package) {
  std::error_code error;
  fs::directory_iterator it(package / "engine" / ".state" / "cache" / "thumbnails", error);
  if (error) return std::nullopt;
  std::vector<std::tuple<int, std::string, fs::path>> candidates;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    if (!it->is_directory(error)) continue;
    const fs::path entry = it->path();
    auto read = read_whole_file(entry / "entry.json");
    const std::string text = read ? std::move(*read) : std::string();
    // The entry's text is only searched, not parsed: camera pictures rank before screen ones, and
    // the rest come last, including entries whose entry.json can't be read.
    const int rank = text.find("/camera/") != std::string::npos   ? 0
                     : text.find("/screen/") != std::string::npos ? 1
                                                                  : 2;
    for (const char* name : {"t00001.jpg", "t00000.jpg"}) {
      if (fs::is_regular_file(entry / name, error)) {
        candidates.emplace_back(rank, text, entry / name);
        break;
      }
    }
  }
  if (candidates.empty()) return std::nullopt;
  // Tuples compare by rank, then text, then path, so the choice doesn't depend on the order the
  // folder is listed in. A camera entry with only t00000.jpg beats a screen entry with t00001.jpg.
  return std::get<2>(*std::min_element(candidates.begin(), candidates.end()));
}

std::map<fs::path, ProjectCard> read_cards(const std::vector<fs::path>& packages) {
  std::map<fs::path, ProjectCard> cards;
  for (const fs::path& package : packages)
    cards.insert_or_assign(package, ProjectCard{title_of(package), thumbnail(package)});
  return cards;
}

namespace {

// The same package, compared part by part: "a/b", "a/./b" and "a/b/" are one.
fs::path package_parts(const fs::path& path) {
  fs::path normal = path.lexically_normal();
  // Normalizing "a/b/" keeps the final slash as an empty file name, so the parent, "a/b", is
  // taken; the root stays as it is. The disk isn't consulted, so links are not resolved.
  if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path()) normal = normal.parent_path();
  return normal;
}

}  // namespace

std::string shown_name(const std::map<fs::path, ProjectCard>& cards, const fs::path& package) {
  // A scan instead of a map lookup, because the map tells "a/b" from "a/b/". A package without a
  // card falls back to the name from its path.
  for (const auto& [path, card] : cards) {
    if (package_parts(path) == package_parts(package)) return card.title;
  }
  return package_name(package.string());
}

}  // namespace corvelin::app::library
