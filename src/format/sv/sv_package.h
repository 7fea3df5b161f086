#pragma once
// A package of the earlier teleprompter product, read whole and once: the recording sittings that were
// finished, merged into one manifest with maps back to each segment's sitting, the sittings' scripts
// and prompter samples, the earlier editor's edit document, the package transcript, and a SHA-256 over
// every file read, which tells a later import whether anything changed.
//
// Reading is tolerant: a file that is missing, larger than its cap or not decodable counts as absent.
// Only a path that is not a package and a package without a finished recording fail. Nothing is
// written.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "format/edit/edit_document.h"
#include "format/package/package_layout.h"
#include "format/package/prompter_project.h"
#include "format/package/prompter_project_script.h"
#include "format/recording/recording_manifest.h"
#include "format/recording/session_transcript.h"
#include "format/sv/sv_package_read_error.h"
#include "format/sv/sv_prompter_sample.h"

namespace corvelin::format {

struct SVPackage {
  // The largest file of each kind the reader takes; a longer one counts as absent. Documents without
  // a cap of their own are read at any size for the hash, but decoded only up to their decoder's cap.
  static constexpr std::size_t manifest_size_cap = 16'777'216;
  static constexpr std::size_t prompter_log_size_cap = 67'108'864;

  std::filesystem::path package_url{};  // standard form
  std::optional<PrompterProjectMetadata> metadata{};
  RecordingManifest manifest;  // the finished sittings merged (no default: it holds the session's id)
  EditDocument edit{};
  std::optional<SessionTranscript> transcript{};
  std::string source_hash{};  // 64 lower-case hexadecimal digits

  // A segment's merged index is its own "index" plus the index offset of its sitting; a sitting's
  // recording number is its position among the sittings whose manifest read, from 0.
  std::map<std::int64_t, std::int64_t> recording_of_segment{};      // merged index -> recording number
  std::map<std::int64_t, std::string> recording_folders{};          // recording number -> "dir" as listed, or "."
  std::map<std::int64_t, std::int64_t> segment_in_recording{};      // merged index -> the sitting's own index
  std::map<std::int64_t, PrompterProjectScriptSnapshot> scripts{};  // recording number -> "script.json"
  std::map<std::int64_t, std::vector<SVPrompterSample>> prompter_samples{};  // merged index -> samples

  static Result<SVPackage, SVPackageReadError> load(const std::filesystem::path& path);

  // The project document's title when there is one (even empty), else the package's folder name
  // without its extension.
  std::string title() const;

  friend bool operator==(const SVPackage&, const SVPackage&) = default;
};

// The path's text relative to the layout's root when the path lies below it (both in standard form),
// else the path's whole text.
std::string relative_path(const PrompterProjectLayout& layout, const std::filesystem::path& path);

}  // namespace corvelin::format
