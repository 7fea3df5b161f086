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
  for (const std::filesystem::path& folder :
       {twin ? project_folder : std::filesystem::path(), state_folder, state_folder / "backups"}) {
    if (!folder.empty() && is_symbolic_link(folder)) {
      return unexpected(IoError{std::make_error_code(std::errc::too_many_symbolic_link_levels),
                                fmt::format("{} is a symbolic link; the project's backups and history are "
                                            "kept only in a folder of its own.",
                                            folder.native())});
    }
  }
  return {};
}

}  // namespace corvelin
