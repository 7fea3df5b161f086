/*
 * Builds the short list of folders that may not be symbolic links from a state folder's path, then
 * walks it in order and stops with an error at the first link.
 */
#include "core/files/linked_state_folder.h"

#include <system_error>

#include <fmt/format.h>

#include "core/files/resolving_symlinks.h"
#include "core/files/twin_layout.h"
#include "core/text/path_parts.h"

namespace corvelin {

Result<void, IoError> refuse_linked_state_folder(const std::filesystem::path& state_folder) {
  const std::filesystem::path project_folder = parent_or_dot(state_folder);
  const bool twin = TwinLayout::is_in_package(project_folder) &&
                    state_folder.filename() == TwinLayout::state_folder_name(project_folder);
  // Outermost first, so a linked package folder is the one named in the refusal. For
  // "T.scrivala/engine/.state" the list starts with "T.scrivala/engine"; for "p/.vantle" that slot
  // is empty and the walk skips it.
  const std::filesystem::path folders[] = {twin ? project_folder : std::filesystem::path(), state_folder,
                                           state_folder / "backups"};
  return refuse_linked_folders(folders, "the project's backups and history are kept only in a folder of its own.");
}

Result<void, IoError> refuse_linked_folders(std::span<const std::filesystem::path> folders, std::string_view why) {
  for (const std::filesystem::path& folder : folders) {
    if (!folder.empty() && is_symbolic_link(folder)) {
      return unexpected(IoError{std::make_error_code(std::errc::too_many_symbolic_link_levels),
                                fmt::format("{} is a symbolic link; {}", folder.native(), why)});
    }
  }
  return {};
}

}  // namespace corvelin
