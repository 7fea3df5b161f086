#pragma once
// Writing saved template folders: a free folder name, the three files of a template, and its poster picture.
// Every folder is built complete under a hidden name and renamed into place, and every change is followed by
// forgetting the folder in the load cache, so readers see the old state or the new one, never a part.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "api/errors/service_error.h"
#include "core/graphic_templates/graphic_template.h"
#include "core/result.h"

namespace corvelin {

namespace kit_style {
struct KitStyle;
}  // namespace kit_style

namespace templates {

// The name's slug when nothing of that name is in the folder, else the first "{slug}-{n}" from 2 that isn't.
std::string free_slug(const std::filesystem::path& folder, std::string_view name);

// graphic.json (with "poster.png" as its poster when a poster file is given), composition.html and the poster,
// into the folder (made with its parents). Files written before a failure stay; the callers remove the folder.
Result<void, ServiceError> write_files(const std::filesystem::path& folder,
                                       const graphic_templates::GraphicTemplate& saved,
                                       const std::optional<std::filesystem::path>& poster);

// Draws the template's 480 by 270 poster into `output`; the reason when it can't.
Result<void, std::string> draw_poster(const graphic_templates::GraphicTemplate& saved, const kit_style::KitStyle* style,
                                      const std::filesystem::path& output);

// A fresh private folder under the system's temporary folder (mode 0700), for a poster and the renderer's
// scratch files; removed with its contents when the holder goes.
class ScratchFolder {
 public:
  static Result<ScratchFolder, ServiceError> make();
  ScratchFolder(ScratchFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  ScratchFolder& operator=(ScratchFolder&&) = delete;
  ScratchFolder(const ScratchFolder&) = delete;
  ~ScratchFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit ScratchFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace templates
}  // namespace corvelin
