#pragma once
// One kit version read into memory: its manifest, design tokens and settings, and the folder it came from.
// File lists, sounds, direction and the settings digest are worked out from the folder on each call.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/errors/service_error.h"
#include "core/kit/kit.h"
#include "core/kit/kit_direction.h"
#include "core/params/param_value.h"
#include "core/result.h"

namespace corvelin {

struct KitVersion {
  KitManifest manifest;
  std::map<std::string, ParamValue> tokens;
  KitSettings settings;
  std::filesystem::path folder;

  // kit.json (required), tokens.json and settings.json (each optional) of the folder. The manifest's id and
  // version are not checked against the folder's names.
  static Result<KitVersion, ServiceError> read(const std::filesystem::path& folder);

  std::vector<std::filesystem::path> fonts() const;
  std::vector<std::filesystem::path> logos() const;
  std::vector<std::filesystem::path> references() const;
  // The settings' sounds by role; empty when they carry none.
  std::map<std::string, KitSound> sounds() const;
  // Each file of each template folder under templates/, with "templates/{template}/{file}".
  std::vector<std::pair<std::filesystem::path, std::string>> template_files() const;
  // direction.md parsed; none when missing, unreadable, not UTF-8 or without text.
  std::optional<KitDirection> direction() const;
  // SHA-256 of settings.json's bytes; empty when it can't be read.
  std::string settings_sha256() const;

  friend bool operator==(const KitVersion&, const KitVersion&) = default;
};

}  // namespace corvelin
