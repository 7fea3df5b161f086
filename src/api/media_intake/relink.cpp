/*
 * Finds the files of media items that are no longer where the project expects them, and turns the
 * finds into edit commands. missing picks the items, collect walks the search folders and indexes
 * files by lower-cased name, and search decides which candidate belongs to which item. search_then
 * adds a second round in further folders, and commands writes the new paths as updates. Names on
 * both sides must go through folded, or the index lookup fails.
 */
#include "api/media_intake/relink.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>

#include "api/media_intake/package_folders.h"
#include "core/commands/command_args.h"
#include "core/files/fingerprint.h"
#include "core/json/containers.h"
#include "core/json/json_value.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/utf8.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace fs = std::filesystem;
using project_folder::ProjectFolder;

// TRY returns the first decoding error, so one bad field rejects the whole request.
Result<RelinkRequest, DecodeError> JsonCodec<RelinkRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  RelinkRequest request;
  request.search = TRY(o.opt<std::vector<std::string>>("search"));
  request.dryRun = TRY(o.get_or<bool>("dryRun", false));
  request.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  return request;
}

Json JsonCodec<RelinkedMedia>::write(const RelinkedMedia& m) {
  return Json::from(ObjOut().put("mediaID", m.mediaID).put("from", m.from).put("to", m.to));
}

Json JsonCodec<StillMissing>::write(const StillMissing& m) {
  return Json::from(
      ObjOut().put("mediaID", m.mediaID).put("path", m.path).put("clips", m.clips).put("ambiguous", m.ambiguous));
}

namespace media_relinker {
namespace {

// Follows links and turns an error into false. A folder at the path does not count as the file.
bool regular_file_at(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// The last "/"-piece of a stored path.
std::string_view last_piece(std::string_view path) {
  // "assets/a.mov" gives "a.mov", and a path without a slash is its own last piece.
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Full Unicode lower case; plain ASCII names, nearly all of them, skip the converter.
std::string folded(std::string_view name) {
  if (!is_ascii(name)) return to_lower(name);
  std::string out(name);
  // Adding 32 turns an ASCII capital into its small letter: "A" is 65 and "a" is 97.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

}  // namespace

std::vector<MediaItem> missing(const std::vector<MediaItem>& media, const ProjectFolder& folder) {
  std::vector<MediaItem> out;
  for (const MediaItem& item : media)
    if (!regular_file_at(folder.url(item))) out.push_back(item);
  return out;
}

// names must already be folded. The budget is shared by the whole recursion and by later folders
// of the same search, so a huge early folder can use it up for those after it.
void collect(const std::set<std::string>& names, const fs::path& folder, NameIndex& index, std::int64_t& budget) {
  // readdir's own type answers most entries without a system call of their own; a walk of a large tree
  // spends its time here, so names are sorted as plain bytes and joined to the folder only when needed.
  struct Entry {
    std::string name;
    unsigned char type;
  };
  std::vector<Entry> entries;
  {
    // The whole listing is read and closed before the walk goes deeper, so open handles don't pile
    // up with the depth. A folder that can't be opened adds nothing.
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return;
    while (const dirent* e = ::readdir(listing)) {
      const std::string_view name(e->d_name);
      if (name == "." || name == "..") continue;
      entries.push_back({std::string(name), e->d_type});
    }
    ::closedir(listing);
  }
  // readdir promises no order. Sorting makes the order of candidates repeatable, and search takes
  // the first one whose content matches.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  for (const Entry& entry : entries) {
    if (--budget < 1) return;
    if (entry.name.starts_with('.')) continue;
    unsigned char type = entry.type;
    // Some file systems don't report a type. lstat keeps a link a link, so a linked folder is
    // still not entered. Whatever is neither folder nor link passes as DT_REG, and regular_file_at
    // sorts it out below.
    if (type == DT_UNKNOWN) {
      struct stat facts {};
      if (::lstat((folder / entry.name).c_str(), &facts) == 0)
        type = S_ISDIR(facts.st_mode) ? DT_DIR : S_ISLNK(facts.st_mode) ? DT_LNK : DT_REG;
    }
    if (type == DT_DIR) {
      if (!package_folders::is_passed_over(utf8::lossy(entry.name))) collect(names, folder / entry.name, index, budget);
      continue;
    }
    const std::string name = folded(utf8::lossy(entry.name));
    // The name is tested before the path is joined and checked on disk, so files that nobody looks
    // for cost no system call here.
    if (!names.contains(name)) continue;
    // A link to a folder is never followed (a loop of links can't send the walk round for ever); a link
    // to a file is taken as the file.
    const fs::path path = folder / entry.name;
    if (!regular_file_at(path)) continue;
    std::vector<fs::path>& list = index[name];
    fs::path standard = project_folder::standardized(path);
    // Overlapping search folders reach the same file twice. Listed twice, a single file would look
    // ambiguous to an item without a fingerprint.
    if (std::find(list.begin(), list.end(), standard) == list.end()) list.push_back(std::move(standard));
  }
}

std::string stored_path(const fs::path& path, const ProjectFolder& folder) {
  std::string stored = folder.path(path);
  // An absolute result means the file seemed to lie outside the folder. Links can cause that: if
  // /proj links to /data/p, then /data/p/a.mov looks foreign until both sides are resolved, and is
  // then stored as "a.mov".
  if (!project_folder::is_absolute_text(stored)) return stored;
  const auto real = project_folder::canonical(path);
  const auto real_folder = project_folder::canonical(folder.folder());
  if (!real || !real_folder) return stored;
  // The slash at the end keeps /data/p2/a.mov from passing as a file in /data/p.
  const std::string prefix = *real_folder + "/";
  if (real->size() > prefix.size() && real->starts_with(prefix)) return real->substr(prefix.size());
  return stored;
}

SearchOutcome search(const std::vector<MediaItem>& items, const std::vector<fs::path>& folders,
                     const ProjectFolder& folder) {
  SearchOutcome out;
  if (items.empty()) return out;
  std::set<std::string> names;
  for (const MediaItem& item : items) names.insert(folded(last_piece(item.path)));
  NameIndex index;
  // One budget serves all the folders, so their order decides what is still searched when it runs
  // low.
  std::int64_t budget = kEntryBudget;
  for (const fs::path& f : folders) collect(names, f, index, budget);

  static const std::vector<fs::path> none;
  for (const MediaItem& item : items) {
    const auto found = index.find(folded(last_piece(item.path)));
    const std::vector<fs::path>& candidates = found == index.end() ? none : found->second;
    std::optional<fs::path> file;
    const std::optional<fingerprint::Fingerprint> stored =
        item.fingerprint ? fingerprint::Fingerprint::parse(*item.fingerprint) : std::nullopt;
    // With a readable fingerprint only the content decides, and the first match wins even if there
    // are more copies. Without one, the name is enough only when it has a single candidate.
    if (stored) {
      for (const fs::path& candidate : candidates) {
        const auto stat = fingerprint::FileStat::of(candidate);
        // The size is compared first because it needs no reading; a fingerprint is computed only
        // for files of the right size.
        if (!stat || stat->size != stored->size || !regular_file_at(candidate)) continue;
        const auto computed = fingerprint::Fingerprint::compute(candidate);
        if (!computed || computed->content_id() != stored->content_id()) continue;
        file = candidate;
        break;
      }
    } else if (candidates.size() == 1) {
      file = candidates.front();
    } else if (candidates.size() > 1) {
      out.ambiguous.push_back(item.path);
    }
    if (!file) continue;
    RelinkMatch match{item.id, item.path, stored_path(*file, folder), std::nullopt};
    if (item.livePhotoVideo) {
      // The Live Photo's video is looked for under its old name beside the picture just found. If
      // it isn't there, the match leaves it unset.
      const fs::path video = file->parent_path() / std::string(last_piece(*item.livePhotoVideo));
      if (regular_file_at(video)) match.live_photo_video = stored_path(video, folder);
    }
    out.matches.push_back(std::move(match));
  }
  return out;
}

SearchOutcome search_then(const std::vector<MediaItem>& items, const std::vector<fs::path>& folders,
                          const std::vector<fs::path>& then_folders, const ProjectFolder& folder) {
  SearchOutcome out = search(items, folders, folder);
  std::vector<MediaItem> left;
  for (const MediaItem& item : items) {
    const bool matched = std::any_of(out.matches.begin(), out.matches.end(),
                                     [&](const RelinkMatch& m) { return m.media_id == item.id; });
    const bool ambiguous = std::find(out.ambiguous.begin(), out.ambiguous.end(), item.path) != out.ambiguous.end();
    // Only items that are still unfound and carry a fingerprint go to the second round, so a name
    // alone can't bring in a file from then_folders unless that fingerprint fails to parse.
    if (!matched && !ambiguous && item.fingerprint) left.push_back(item);
  }
  if (then_folders.empty() || left.empty()) return out;
  SearchOutcome second = search(left, then_folders, folder);
  out.matches.insert(out.matches.end(), second.matches.begin(), second.matches.end());
  out.ambiguous.insert(out.ambiguous.end(), second.ambiguous.begin(), second.ambiguous.end());
  return out;
}

std::vector<EditCommand> commands(const std::vector<RelinkMatch>& matches) {
  std::vector<EditCommand> out;
  out.reserve(matches.size());
  for (const RelinkMatch& m : matches) {
    JSONObject patch;
    patch.set("path", JSONValue(m.to));
    // The field is left out of the patch when no video was found, so the update says nothing about
    // it.
    if (m.live_photo_video) patch.set("livePhotoVideo", JSONValue(*m.live_photo_video));
    out.emplace_back(UpdateMediaArgs{m.media_id, JSONValue(std::move(patch))});
  }
  return out;
}

}  // namespace media_relinker
}  // namespace corvelin
