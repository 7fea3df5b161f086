#pragma once
// "project-manifest.json": one manifest over every finished sitting of a package, their segments, markers, line
// files and sources merged, segment numbers and takes made unique and file paths made relative to the package.
// It is written only when two or more sittings have finished; with one, that sitting's manifest serves.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/result.h"
#include "format/package/prompter_project.h"
#include "format/recording/recording_manifest.h"
#include "record/package/package_writer.h"

namespace corvelin::record {

struct CombinedManifest {
  std::uint64_t sittings = 0;  // finished sittings combined
  format::RecordingManifest manifest;
};

// The finished sittings of the metadata's recordings, in order; none when there is none. A reference that leaves
// the package, a manifest that does not read and an interrupted sitting are left out without a word.
std::optional<CombinedManifest> combined_manifest(const std::filesystem::path& package,
                                                  const format::PrompterProjectMetadata& metadata);

// Writes the combined manifest of two or more finished sittings atomically and answers true; false when there is
// nothing to write (an earlier file then stays as it is).
Result<bool, PackageError> write_project_manifest(const std::filesystem::path& package,
                                                  const format::PrompterProjectMetadata& metadata);

}  // namespace corvelin::record
