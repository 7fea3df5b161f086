/*
 * Creates a draft package in a fixed order: the id, the cleaned title, the folder name built from
 * both, the parent folders, the package folder, its subfolders and last the project file. The name
 * depends on the id and the title, so those come first, and the project file is written only after
 * the folders are in place. Failures come back as one error type that tells a taken path from a
 * system error.
 */
#include "format/package/prompter_project_factory.h"

#include <cerrno>

#include <sys/stat.h>

#include "core/files/atomic_write.h"
#include "core/files/package_modes.h"
#include "core/text/unicode_text.h"
#include "format/package/package_layout.h"

namespace corvelin::format {

namespace fs = std::filesystem;

namespace {

using Error = PrompterProjectFactoryCreationError;

Error io(std::error_code ec) { return Error{Error::Io{ec}}; }

}  // namespace

std::string PrompterProjectFactoryCreationError::error_description() const {
  if (const auto* exists = std::get_if<AlreadyExists>(&value))
    return fmt::format("A recording already exists at {}.", exists->path.string());
  return std::get<Io>(value).error.message();
}

Result<PrompterProjectDraft, PrompterProjectFactoryCreationError> PrompterProjectFactory::create_draft(
    const std::optional<std::string>& title, const std::optional<PrompterProjectMetadataScriptReference>& script_ref,
    const fs::path& folder, std::string_view created_with, const TimeZone& zone, Date created_at,
    const UuidMaker& make_id) {
  Uuid id = make_id();
  std::string clean_title = title ? std::string(trim_whitespace_and_newlines(*title)) : std::string();
  if (clean_title.empty()) clean_title = "Untitled Project";

  const fs::path package =
      PrompterProjectLayout::package_url(folder, RecordingSessionFolderName::make(created_at, clean_title, id, zone));
  // Disk work uses the standardized path, while the result and the AlreadyExists error carry the
  // path as built from the caller's folder.
  const PrompterProjectLayout layout{standardized(package)};

  // The parents may exist already; the package folder itself must be new, and one mkdir both tests
  // and claims it, so nothing can slip in between the test and the creation.
  std::error_code ec;
  if (const fs::path parent = layout.root.parent_path(); !parent.empty()) {
    make_package_folders(parent, ec);
    if (ec) return unexpected(io(ec));
  }
  if (::mkdir(layout.root.c_str(), package_folder_mode(layout.root)) != 0) {
    if (errno == EEXIST) return unexpected(Error{Error::AlreadyExists{package}});
    return unexpected(io(std::error_code(errno, std::generic_category())));
  }
  for (const fs::path& sub : {layout.camera(), layout.exports(), layout.backdrops()}) {
    make_package_folders(sub, ec);
    if (ec) return unexpected(io(ec));
  }

  // The id and title are moved only here, after the folder name has been built from them. Both
  // dates start equal, and recordings stays absent, so the file has no such key before the first
  // take.
  PrompterProjectMetadata metadata{
      .version = 3,
      .id = std::move(id),
      .title = std::move(clean_title),
      .created_at = created_at,
      .modified_at = created_at,
      .created_with = std::string(created_with),
      .state = PrompterProjectMetadataState::draft,
      .origin = PrompterProjectMetadataOrigin::recording,
      .artifacts = {},
      .script_ref = script_ref,
  };
  if (auto written = write_atomically(PrompterProjectCodec::encode_metadata(metadata), layout.project()); !written)
    return unexpected(io(written.error()));
  return PrompterProjectDraft{.metadata = std::move(metadata), .package = package};
}

}  // namespace corvelin::format
