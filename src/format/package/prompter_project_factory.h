#pragma once
// New, empty packages for the project library: the package folder named after the session, its
// "camera", "exports" and "assets/backdrops" folders, and a project file in the state "draft" that
// waits for the first take.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include <fmt/format.h>

#include "core/result.h"
#include "core/time/date.h"
#include "format/package/prompter_project.h"
#include "format/package/recording_session.h"
#include "format/values/uuid.h"

namespace corvelin::format {

struct PrompterProjectFactoryCreationError {
  // Something is already at the package's path; nothing was created.
  struct AlreadyExists {
    std::filesystem::path path;
    friend bool operator==(const AlreadyExists&, const AlreadyExists&) = default;
  };
  // A folder or the project file could not be made; folders made before the failure stay.
  struct Io {
    std::error_code error;
    friend bool operator==(const Io&, const Io&) = default;
  };

  std::variant<AlreadyExists, Io> value;

  // "A recording already exists at {path}." or the system error's own text.
  std::string error_description() const;
  friend bool operator==(const PrompterProjectFactoryCreationError&,
                         const PrompterProjectFactoryCreationError&) = default;
};

struct PrompterProjectDraft {
  PrompterProjectMetadata metadata;
  // folder/"{session folder name}.scrivala", as built from the folder passed in.
  std::filesystem::path package;

  friend bool operator==(const PrompterProjectDraft&, const PrompterProjectDraft&) = default;
};

struct PrompterProjectFactory {
  // Makes a draft package in `folder`. The title is trimmed ("Untitled Project" when none is left);
  // the package is named after the creation time in `zone`, the title and the new id from `make_id`
  // (the application passes Uuid::new_v4). The package folder is claimed with one mkdir, so of two
  // creators racing for one name exactly one succeeds and the other gets AlreadyExists.
  static Result<PrompterProjectDraft, PrompterProjectFactoryCreationError> create_draft(
      const std::optional<std::string>& title, const std::optional<PrompterProjectMetadataScriptReference>& script_ref,
      const std::filesystem::path& folder, std::string_view created_with, const TimeZone& zone, Date created_at,
      const UuidMaker& make_id);
};

}  // namespace corvelin::format

template <>
struct fmt::formatter<corvelin::format::PrompterProjectFactoryCreationError> : fmt::formatter<std::string_view> {
  auto format(const corvelin::format::PrompterProjectFactoryCreationError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.error_description(), ctx);
  }
};
