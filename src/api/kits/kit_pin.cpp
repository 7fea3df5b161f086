/*
 * Copies kit versions into project folders and reads them back through the KitRef in a project's
 * metadata. A pin is built in a staging folder and renamed into place, and kit.json in the target
 * is the sign that it is complete. Reading goes two ways: pinned opens the copy itself, while
 * pins_in looks just at the link in the project file and remembers the answer. The fonts and the
 * backdrop path are handled separately from the pin, by install_fonts and pinned_canvas.
 */
#include "api/kits/kit_pin.h"

#include <system_error>

#include <fmt/format.h>

#include "api/kits/kit_library.h"
#include "api/kits/kits.h"
#include "api/session/file_copier.h"
#include "core/files/file_memo.h"
#include "core/model/project.h"
#include "core/project_store/project_file.h"
#include "media/text/project_fonts.h"

namespace corvelin::kits {

namespace fs = std::filesystem;

Result<std::string, ServiceError> pin(const KitVersion& version, const fs::path& project_folder) {
  const std::string path = KitRef::pinned_path(version.manifest.id, version.manifest.version);
  const fs::path target = project_folder / path;
  if (exists_at(target / "kit.json")) return path;
  const fs::path pins = target.parent_path();
  std::error_code error;
  fs::create_directories(pins, error);
  if (error) return unexpected(ServiceError::from(error));
  const std::string suffix = TRY(random_hex(4));
  // Staging sits beside the target so the rename stays within one folder, and the random suffix
  // keeps two pins of the same version from writing into each other's copy.
  const fs::path staging = pins / fmt::format(".{}-{}", version.manifest.version, suffix);

  // Inside the lambda TRY returns from the lambda and not from pin, so each failure passes through
  // the one cleanup below.
  auto placed = [&]() -> Result<void, ServiceError> {
    TRY(copy_tree(version.folder, staging));
    // Another process can create the target between the check and the rename. The second round
    // clears it if it is incomplete; after that the pin fails with EEXIST.
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (exists_at(target) && !exists_at(target / "kit.json")) {
        std::error_code removing;
        fs::remove_all(target, removing);
        if (removing) return unexpected(ServiceError::from(removing));
      }
      // False means the target already exists, which the code below sorts out. Other failures come
      // back as errors.
      const bool renamed = TRY(
          rename_no_replace(staging, target).transform_error([](std::error_code e) { return ServiceError::from(e); }));
      if (renamed) return {};
      // Another pin of the same version landed first: a complete one is as good as ours.
      if (exists_at(target / "kit.json")) {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        return {};
      }
    }
    return unexpected(ServiceError::from(std::error_code(EEXIST, std::generic_category())));
  }();
  if (!placed) {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return unexpected(std::move(placed.error()));
  }
  return path;
}

std::optional<std::pair<KitRef, KitVersion>> pinned(const Project& project, const fs::path& project_folder) {
  auto link = KitRef::of(project.metadata);
  if (!link) return std::nullopt;
  auto version = KitVersion::read(project_folder / link->path);
  if (!version) return std::nullopt;
  return std::pair{std::move(*link), std::move(*version)};
}

namespace {

// The kit list asks every recorded project which kit it follows each time it is drawn.
FileMemo<std::optional<std::pair<std::string, std::int64_t>>>& followed_kits() {
  static FileMemo<std::optional<std::pair<std::string, std::int64_t>>> memo(4096);
  return memo;
}

}  // namespace

// The memo holds the link whichever kit it names, and the comparison comes after the lookup, so
// one loaded file answers for different kits. A file that won't load is held as no link.
std::optional<std::int64_t> pins_in(const fs::path& project_file, std::string_view kit) {
  const auto link = followed_kits().get(project_file, [](const fs::path& file) {
    std::optional<std::pair<std::string, std::int64_t>> followed;
    if (auto loaded = ProjectFile::load(file))
      if (auto ref = KitRef::of(loaded->first.metadata)) followed.emplace(std::move(ref->id), ref->version);
    return followed;
  });
  if (!link || link->first != kit) return std::nullopt;
  return link->second;
}

std::optional<CanvasStyle> pinned_canvas(const std::optional<CanvasStyle>& canvas, std::string_view pinned_path) {
  if (!canvas) return std::nullopt;
  CanvasStyle style = *canvas;
  if (auto* image = std::get_if<CanvasBackdrop::Image>(&style.backdrop.value);
      image != nullptr && image->path.starts_with("images/")) {
    // With the pin ".kit/harbour/3", "images/sea.png" becomes ".kit/harbour/3/images/sea.png". The
    // change is made on a copy of the style.
    image->path = fmt::format("{}/{}", pinned_path, image->path);
  }
  return style;
}

Result<std::vector<std::string>, ServiceError> install_fonts(const KitVersion& version,
                                                             const fs::path& project_folder) {
  std::vector<std::string> copied;
  const fs::path fonts = text::project_fonts::folder(project_folder);
  for (const fs::path& font : version.fonts()) {
    const std::string name = file_name(font);
    const fs::path destination = fonts / name;
    // A font of the same name stays as it is and is left out of the returned names, so a repeated
    // call copies just what is absent.
    if (exists_at(destination)) continue;
    std::error_code error;
    // Made inside the loop, so a version with nothing to copy doesn't leave an empty fonts folder.
    fs::create_directories(fonts, error);
    if (error) return unexpected(ServiceError::from(error));
    auto done = file_copier::copy(font, destination, true, nullptr, nullptr);
    if (!done) return unexpected(ServiceError::from(std::move(done.error())));
    copied.push_back(name);
  }
  return copied;
}

}  // namespace corvelin::kits
