#pragma once
// The media engine's own settings file, shared by the engine service and the application: one key,
// "cameraPictureDelay", the seconds a camera's picture runs behind the sound recorded with it.
// Loading never fails (anything unreadable gives the default); saving replaces the file whole, writing
// that one key, so other keys of an existing file are dropped.

#include <filesystem>

#include "core/files/io_error.h"
#include "core/result.h"

namespace corvelin {

struct EngineSettings {
  double camera_picture_delay = 0;  // seconds

  // SV_ENGINE_SETTINGS when set and not empty (a leading "~" expanded); in a test process a file of this
  // process in the temporary folder; else "settings.json" in the shared support folder.
  static std::filesystem::path url();
  static EngineSettings load(const std::filesystem::path& path);
  static EngineSettings load_default();

  // Creates the folder when missing and replaces the file in one rename.
  Result<void, IoError> save(const std::filesystem::path& path) const;

  friend bool operator==(const EngineSettings&, const EngineSettings&) = default;
};

}  // namespace corvelin
