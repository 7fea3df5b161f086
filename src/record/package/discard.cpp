/*
 * Moves an interrupted sitting out of the way, alone or with its whole package, and reports what
 * was moved. The path is standardized first, then the package around it is looked up and its
 * recordings folder searched for other sittings. If there is another one, the sitting is struck
 * from the project's files before it moves; otherwise the package moves as it is. Every route ends
 * in a check that the sitting's manifest has left its old place. Failures come back as errors, and
 * a failed step stops the ones after it.
 */
#include "record/package/discard.h"

#include <algorithm>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "core/files/set_aside.h"
#include "core/files/suite_names.h"
#include "core/files/trash.h"
#include "core/json/utf8.h"
#include "core/text/path_parts.h"
#include "format/package/package_layout.h"
#include "format/package/prompter_project.h"
#include "record/package/project_manifest.h"

namespace corvelin::record {

namespace fs = std::filesystem;
using format::PrompterProjectLayout;

namespace {

// Looks at the entry itself without following a link, so a dangling link counts as something
// there. A path whose status can't be read counts as nothing there.
bool something_at(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// Bytes that aren't valid UTF-8 are replaced; a path without a last name, such as "/", gives an
// empty string.
std::string last_name(const fs::path& path) {
  const std::optional<fs::path> name = file_name_of(path);
  return name ? utf8::lossy(name->native()) : std::string();
}

// Whether the package's recordings folder holds a sitting other than `sitting`; unknown when it cannot be listed.
std::optional<bool> holds_other_sittings(const fs::path& package, const fs::path& sitting) {
  std::error_code error;
  fs::directory_iterator it(PrompterProjectLayout{package}.recordings_directory(), error);
  if (error) return std::nullopt;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return std::nullopt;
    const std::string name = utf8::lossy(it->path().filename().native());
    // Only names beginning with "rec-" count as sittings: "rec-001" does, while ".rec-002",
    // "notes" and "take-3" don't keep a package from moving whole.
    if (name.empty() || name.starts_with('.') || !name.starts_with("rec-")) continue;
    if (format::standardized(it->path()) != sitting) return true;
  }
  return false;
}

// The move is believed only once the sitting's manifest is gone from where it was.
Result<Discarded, PackageError> checked(const fs::path& sitting, Discarded discarded) {
  // The manifest is looked for under the sitting even when the whole package moved, since its old
  // path lies inside the package. The message names what was meant to move.
  if (something_at(PrompterProjectLayout::manifest(sitting)))
    return unexpected(PackageError::text(fmt::format("{} is still on the disk.", discarded.moved.string())));
  return discarded;
}

// Forgets the sitting in "project.json" and rewrites the combined manifest, before anything moves.
Result<void, PackageError> forget_sitting(const fs::path& package, const fs::path& sitting, Date now) {
  const std::string dir = "recordings/" + last_name(sitting);
  std::optional<format::PrompterProjectMetadata> metadata = format::PrompterProjectStore::load_metadata(package);
  if (!metadata || !metadata->recordings) return {};
  auto& recordings = *metadata->recordings;
  // With no reference to drop, nothing is written, so project.json keeps its bytes and its
  // modification date. References are compared as plain text: "recordings/./rec-002" is not taken
  // for "recordings/rec-002".
  if (std::none_of(recordings.begin(), recordings.end(), [&](const auto& r) { return r.dir == dir; })) return {};
  std::erase_if(recordings, [&](const auto& r) { return r.dir == dir; });
  metadata->modified_at = now;
  TRY(write_package_file(format::PrompterProjectCodec::encode_metadata(*metadata),
                         PrompterProjectLayout{package}.project()));
  TRY(write_project_manifest(package, *metadata));
  return {};
}

}  // namespace

std::optional<fs::path> replacement_trash() {
  // An empty value counts as unset, so that a caller passing the result on gets the user's own bin
  // and not a folder with an empty path.
  const std::optional<std::string_view> value = environment_value("CORVELIN_TRASH");
  if (!value || value->empty()) return std::nullopt;
  return fs::path(*value);
}

Result<void, PackageError> move_to_trash(const fs::path& path, const std::optional<fs::path>& trash) {
  if (!trash) {
    auto moved = trash::move_to_bin(path);
    if (!moved)
      return unexpected(
          PackageError{fmt::format("{} couldn't be moved to the Trash: {}", path.string(), moved.error().message),
                       moved.error().code});
    return {};
  }

  std::error_code error;
  fs::create_directories(*trash, error);
  // The folder is made before the path's name is examined, so a trash that can't be created is
  // reported even when there is nothing to move.
  if (error) return unexpected(PackageError{fmt::format("The Trash can't be reached: {}", error.message()), error});
  const std::optional<fs::path> name = file_name_of(path);
  if (!name) return unexpected(PackageError::text("nothing to move to the Trash"));
  const std::string text = utf8::lossy(name->native());
  // The first try uses the plain name, later ones add a number: "rec-002", "rec-002 2", "rec-002
  // 3". Only a taken name leads to another round; any other failure, such as a source that is
  // gone, ends the loop with an error.
  for (unsigned long n = 1;; ++n) {
    const fs::path destination = *trash / (n == 1 ? text : fmt::format("{} {}", text, n));
    if (something_at(destination)) continue;
    // Never over something that appeared meanwhile: nothing in the Trash is replaced.
    auto moved = rename_without_replacing(path, destination);
    if (moved) return {};
    if (moved.error() == std::errc::file_exists) continue;
    return unexpected(PackageError{
        fmt::format("{} couldn't be moved to the Trash: {}", path.string(), moved.error().message()), moved.error()});
  }
}

Result<Discarded, PackageError> discard_interrupted(const fs::path& path, const std::optional<fs::path>& trash,
                                                    Date now) {
  const fs::path sitting = format::standardized(path);
  const std::optional<fs::path> package = PrompterProjectLayout::package_root_for_recording_root(sitting);
  if (!package) {
    TRY(move_to_trash(sitting, trash));
    // Outside a package the path itself is moved, and it counts as a whole package when its own
    // name says so, as with a folder "Other.scrivala" passed directly.
    return checked(sitting, Discarded{sitting, PrompterProjectLayout::is_project_package_url(sitting)});
  }
  if (holds_other_sittings(*package, sitting).value_or(false)) {
    // The order matters: if the project's files can't be rewritten, the sitting is still in its
    // place.
    TRY(forget_sitting(*package, sitting, now));
    TRY(move_to_trash(sitting, trash));
    return checked(sitting, Discarded{sitting, false});
  }
  TRY(move_to_trash(*package, trash));
  return checked(sitting, Discarded{*package, true});
}

}  // namespace corvelin::record
