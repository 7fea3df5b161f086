#pragma once
// Sittings a crash left behind: their manifest has no "endedAt", their last movies are unsealed and unlisted,
// and hidden temporaries may lie beside their documents. Finding them when a package opens, and recovering them:
// the unlisted movies sealed and measured and added as segments, what cannot be read left out (never deleted),
// the manifest finished, "project.json" and the combined manifest brought up to date, temporaries swept.
//
// Every path a document names is followed only inside its folder; anything outside the package is treated as
// missing and is never sealed or rewritten.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/time/date.h"
#include "format/recording/recording_manifest.h"
#include "record/package/package_writer.h"

namespace corvelin::record {

// One offer of the recovery sheet.
struct InterruptedSitting {
  std::filesystem::path folder;
  std::string title;
  Date started_at;
  std::uint64_t closed_segments = 0;  // listed segments, rejected ones included
  // The longest movie of the main kind in an unlisted segment that reads with at least 0.5 s.
  std::optional<double> unfinished_seconds;
  friend bool operator==(const InterruptedSitting&, const InterruptedSitting&) = default;
};

// What recovering one sitting did.
struct Recovered {
  format::RecordingManifest manifest;            // as written back
  std::vector<std::int64_t> recovered_segments;  // rebuilt from unlisted movies, ascending
  std::vector<std::filesystem::path> sealed;     // sealed by this recovery
  std::vector<std::filesystem::path> left_out;   // left out of the manifest; they stay on the disk
  std::vector<std::string> notes;                // for the user, in the order they happened
  std::uint64_t dropped_markers = 0;             // removed as they pointed at no listed segment
};

// The package's interrupted sittings, the one whose manifest changed last first. Never fails.
std::vector<InterruptedSitting> interrupted_sittings(const std::filesystem::path& package);

// Recovers every interrupted sitting the package's "project.json" refers to, in its order, then settles the
// package's state, rewrites the combined manifest and sweeps the package's temporaries. Stops at the first error;
// what was done before it stays done.
Result<std::vector<std::pair<std::filesystem::path, Recovered>>, PackageError> recover_package(
    const std::filesystem::path& package, Date now);

// Recovers one sitting folder, in a package or not.
Result<Recovered, PackageError> recover_sitting(const std::filesystem::path& folder, Date now);

// The segment movies on disk: source kind ("camera", then "screen") -> segment number -> the movie's path.
using SegmentFiles = std::map<std::string, std::map<std::int64_t, std::filesystem::path>>;

// The "seg-NNN.mov" files of the sitting's kind folders that stay inside the sitting folder.
SegmentFiles segment_files(const std::filesystem::path& folder);

// Numbers on disk that are neither a listed segment's index nor named by a listed file, ascending.
std::vector<std::int64_t> unlisted_numbers(const std::vector<format::RecordingSegment>& segments,
                                           const SegmentFiles& files);

// The movie's length in seconds when it reads, holds a sample and lasts.
std::optional<double> probe_seconds(const std::filesystem::path& path);

// Removes the hidden temporaries that writers no longer running left at the folder's top.
void sweep_temporaries(const std::filesystem::path& folder);

}  // namespace corvelin::record
