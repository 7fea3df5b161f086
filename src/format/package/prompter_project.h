#pragma once
// "project.json", the file that says what a package is: its id, title, dates and creator, where it
// stands (state), how it came to be (origin), the recordings it holds and the script they were read
// from. The codec turns the file (and a take's script snapshot) into records and back with size caps,
// the store reads and writes the file in a package and names the package's next recording folder.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/json/enum_words.h"
#include "core/json/json_codec.h"
#include "core/time/date.h"
#include "format/package/prompter_project_script.h"
#include "format/script/script.h"
#include "format/values/uuid.h"

namespace corvelin::format {

enum class PrompterProjectMetadataState { draft, recording, finalized, recovered, needsRepair };

enum class PrompterProjectMetadataOrigin { recording, legacyConversion };

// The package's own files: background pictures and the package-relative path of the latest take's
// script snapshot.
struct PrompterProjectMetadataArtifacts {
  std::vector<std::string> backdrops{};
  std::optional<std::string> script{};

  friend bool operator==(const PrompterProjectMetadataArtifacts&, const PrompterProjectMetadataArtifacts&) = default;
};

// The script the package's takes are read from.
struct PrompterProjectMetadataScriptReference {
  Uuid id;
  ScriptSource source = ScriptSource::local;

  friend bool operator==(const PrompterProjectMetadataScriptReference&,
                         const PrompterProjectMetadataScriptReference&) = default;
};

// One take: its recording folder relative to the package, its session id and its start.
struct PrompterProjectMetadataRecordingReference {
  std::string dir{};
  Uuid id;
  Date started_at{};

  friend bool operator==(const PrompterProjectMetadataRecordingReference&,
                         const PrompterProjectMetadataRecordingReference&) = default;
};

struct PrompterProjectMetadata {
  std::int64_t version = 3;
  Uuid id;
  std::string title{};
  Date created_at{};
  Date modified_at{};
  // What created the package, as its creator put it.
  std::string created_with{};
  PrompterProjectMetadataState state = PrompterProjectMetadataState::draft;
  PrompterProjectMetadataOrigin origin = PrompterProjectMetadataOrigin::recording;
  PrompterProjectMetadataArtifacts artifacts{};
  std::optional<PrompterProjectMetadataScriptReference> script_ref{};
  // Kept only to be written back as read.
  std::optional<bool> quick_capture{};
  // An absent list and an empty one are told apart.
  std::optional<std::vector<PrompterProjectMetadataRecordingReference>> recordings{};
  std::optional<Date> last_exported_at{};

  // "version" first (only 1 to 3; otherwise "Unsupported Scrivala project version: {}" before any
  // other key is read), then the fields in file order. A missing origin is "recording", missing
  // artifacts are an empty backdrop list. Date errors carry no key path.
  static Result<PrompterProjectMetadata, DecodeError> from_json(const Json& j);
  // "origin" and "artifacts" always; the other optional fields only when present.
  Json to_json() const;

  friend bool operator==(const PrompterProjectMetadata&, const PrompterProjectMetadata&) = default;
};

struct PrompterProjectCodec {
  // Documents above these sizes are refused unread: "The file is too large (EFBIG)."
  static constexpr std::size_t metadata_size_cap = 1'048'576;
  static constexpr std::size_t script_size_cap = 16'777'216;

  static Result<PrompterProjectMetadata, DecodeError> decode_metadata(std::string_view bytes);
  // Pretty JSON, keys in byte order, "/" written as "\/".
  static std::string encode_metadata(const PrompterProjectMetadata& metadata);

  static Result<PrompterProjectScriptSnapshot, DecodeError> decode_script(std::string_view bytes);
  static std::string encode_script(const PrompterProjectScriptSnapshot& snapshot);
};

struct PrompterProjectStore {
  // The package's project file, or none when it cannot be read or decoded (the reason is dropped).
  static std::optional<PrompterProjectMetadata> load_metadata(const std::filesystem::path& package);
  // Creates the package folder when needed and replaces its project file atomically; on failure the
  // old file stays.
  static Result<void, std::error_code> write(const PrompterProjectMetadata& metadata,
                                             const std::filesystem::path& package);
  // The recording folder after the highest-numbered "rec-{n}" entry in use (hidden names do not
  // count), or rec-001 when there is none or the folder cannot be listed.
  static std::string next_recording_directory_name(const std::filesystem::path& package);
};

}  // namespace corvelin::format

namespace corvelin {

template <>
struct EnumWords<format::PrompterProjectMetadataState> {
  static constexpr std::string_view type_name = "PrompterProjectMetadataState";
  static constexpr std::array words = {
      EnumWord<format::PrompterProjectMetadataState>{format::PrompterProjectMetadataState::draft, "draft"},
      EnumWord<format::PrompterProjectMetadataState>{format::PrompterProjectMetadataState::recording, "recording"},
      EnumWord<format::PrompterProjectMetadataState>{format::PrompterProjectMetadataState::finalized, "finalized"},
      EnumWord<format::PrompterProjectMetadataState>{format::PrompterProjectMetadataState::recovered, "recovered"},
      EnumWord<format::PrompterProjectMetadataState>{format::PrompterProjectMetadataState::needsRepair, "needsRepair"},
  };
};

template <>
struct EnumWords<format::PrompterProjectMetadataOrigin> {
  static constexpr std::string_view type_name = "PrompterProjectMetadataOrigin";
  static constexpr std::array words = {
      EnumWord<format::PrompterProjectMetadataOrigin>{format::PrompterProjectMetadataOrigin::recording, "recording"},
      EnumWord<format::PrompterProjectMetadataOrigin>{format::PrompterProjectMetadataOrigin::legacyConversion,
                                                      "legacyConversion"},
  };
};

template <>
struct JsonCodec<format::PrompterProjectMetadataArtifacts> {
  static Result<format::PrompterProjectMetadataArtifacts, DecodeError> read(const Json& j);
  static Json write(const format::PrompterProjectMetadataArtifacts& artifacts);
};

template <>
struct JsonCodec<format::PrompterProjectMetadataScriptReference> {
  static Result<format::PrompterProjectMetadataScriptReference, DecodeError> read(const Json& j);
  static Json write(const format::PrompterProjectMetadataScriptReference& reference);
};

template <>
struct JsonCodec<format::PrompterProjectMetadataRecordingReference> {
  static Result<format::PrompterProjectMetadataRecordingReference, DecodeError> read(const Json& j);
  static Json write(const format::PrompterProjectMetadataRecordingReference& reference);
};

template <>
struct JsonCodec<format::PrompterProjectMetadata> {
  static Result<format::PrompterProjectMetadata, DecodeError> read(const Json& j);
  static Json write(const format::PrompterProjectMetadata& metadata);
};

}  // namespace corvelin
