#pragma once
// Installing a font asset into a project, as the preset fonts ask for it: the seam, and the one implementation
// over the standard asset library, shared by every engine service of the process.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "core/result.h"

namespace corvelin {

namespace seams {
class AssetLibrary;
}

class FontInstalling {
 public:
  virtual ~FontInstalling() = default;
  // The font files placed into the project (in the project's stored form).
  virtual Result<std::vector<std::string>, ServiceError> install(
      const std::string& asset_id, const std::filesystem::path& project_path, const std::string& project_id,
      const std::optional<std::filesystem::path>& project_file) = 0;
};

class LibraryFontInstaller final : public FontInstalling {
 public:
  // Made once, with the process environment of that moment. In a test process there is none unless that
  // environment names SV_ENGINE_ASSETS_ROOT, so tests never install into the user's library.
  static std::shared_ptr<FontInstalling> shared();

  explicit LibraryFontInstaller(std::map<std::string, std::string> environment);
  // Installs from this library instead of opening one.
  explicit LibraryFontInstaller(std::shared_ptr<seams::AssetLibrary> library);

  // Opens the standard library on first use (a failure is kept for no one), fetches the asset and uses it in the
  // project.
  Result<std::vector<std::string>, ServiceError> install(
      const std::string& asset_id, const std::filesystem::path& project_path, const std::string& project_id,
      const std::optional<std::filesystem::path>& project_file) override;

 private:
  std::map<std::string, std::string> environment_;
  std::mutex mutex_;
  std::shared_ptr<seams::AssetLibrary> library_;
};

}  // namespace corvelin
