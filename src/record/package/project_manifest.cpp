/*
 * Folds the finished sittings of a package into one manifest and writes it once at least two
 * contribute. finished_sittings resolves, reads and decodes the references in metadata order, and
 * combined_manifest then walks the survivors once, carrying two running offsets that push each
 * sitting's segment numbers and takes past those before it. What the result needs from the first
 * and last sitting is copied before that walk, because the walk moves the sources out of the
 * sittings.
 */
#include "record/package/project_manifest.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/numeric/saturating.h"
#include "format/package/package_layout.h"
#include "record/package/sitting_files.h"

namespace corvelin::record {

namespace fs = std::filesystem;

namespace {

struct FinishedSitting {
  std::string dir;
  format::RecordingManifest manifest;
};

std::vector<FinishedSitting> finished_sittings(const fs::path& package,
                                               const format::PrompterProjectMetadata& metadata) {
  std::vector<FinishedSitting> kept;
  if (!metadata.recordings) return kept;
  for (const format::PrompterProjectMetadataRecordingReference& reference : *metadata.recordings) {
    std::optional<fs::path> folder;
    // The package's main folder can be a sitting too, listed as "."; its manifest then lies at the
    // package root and its paths need no prefix later.
    if (reference.dir == ".")
      folder = package;
    else
      folder = resolve_inside(package, reference.dir);
    if (!folder) continue;
    auto bytes = read_sitting_manifest(*folder);
    if (!bytes) continue;
    auto manifest = format::RecordingManifestCodec::decode(*bytes);
    if (!manifest || !manifest->session.ended_at) continue;
    kept.push_back(FinishedSitting{reference.dir, std::move(*manifest)});
  }
  return kept;
}

}  // namespace

std::optional<CombinedManifest> combined_manifest(const fs::path& package,
                                                  const format::PrompterProjectMetadata& metadata) {
  const fs::path root = format::standardized(package);
  std::vector<FinishedSitting> sittings = finished_sittings(root, metadata);
  if (sittings.empty()) return std::nullopt;

  const format::RecordingManifest& first = sittings.front().manifest;
  format::RecordingManifest combined{
      .version = 1,
      .session = first.session,
      .script = first.script,
      .sources = {},
      .segments = {},
      .markers = {},
      .sidecars = std::nullopt,
      .scene = first.scene,
  };
  combined.session.title = metadata.title;
  // The end follows the order of the references, not the clock, so a last sitting that ended
  // earlier than another still decides it.
  combined.session.ended_at = sittings.back().manifest.session.ended_at;

  std::vector<format::RecordingSidecar> sidecars;
  std::set<std::string> source_ids;
  std::int64_t index_offset = 0;
  std::int64_t take_offset = 0;
  for (FinishedSitting& sitting : sittings) {
    const std::string prefix = sitting.dir == "." ? std::string() : sitting.dir + "/";
    // A path of the package's own, or an absolute one, stays as it is.
    const auto rewritten = [&](const std::string& path) {
      return path.empty() || path.front() == '/' ? path : prefix + path;
    };
    // Holds the sitting's numbers before they are shifted, since its markers still refer to those.
    std::set<std::int64_t> own_indexes;
    std::optional<std::int64_t> largest_index;
    std::optional<std::int64_t> largest_take;
    for (format::RecordingSegment segment : sitting.manifest.segments) {
      own_indexes.insert(segment.index);
      largest_index = std::max(largest_index.value_or(segment.index), segment.index);
      largest_take = std::max(largest_take.value_or(segment.take), segment.take);
      // With segments 1 and 2 in the first sitting, the offset for the second is 2, so its 1, 2
      // and 3 become 3, 4 and 5. Takes shift the same way by their own offset.
      segment.index = saturating_add(segment.index, index_offset);
      segment.take = saturating_add(segment.take, take_offset);
      for (auto& [kind, path] : segment.files) path = rewritten(path);
      combined.segments.push_back(std::move(segment));
    }
    for (format::RecordingMarker marker : sitting.manifest.markers) {
      // A marker on a number the sitting lacks would, once shifted, point at nothing or at a later
      // sitting's segment.
      if (!own_indexes.contains(marker.segment_index)) continue;
      marker.segment_index = saturating_add(marker.segment_index, index_offset);
      combined.markers.push_back(std::move(marker));
    }
    if (sitting.manifest.sidecars)
      for (format::RecordingSidecar sidecar : *sitting.manifest.sidecars) {
        sidecar.path = rewritten(sidecar.path);
        sidecars.push_back(std::move(sidecar));
      }
    // The first sitting to bring a source id wins; a later source with that id is dropped even if
    // its device name differs.
    for (format::RecordingSource& source : sitting.manifest.sources)
      if (source_ids.insert(source.id).second) combined.sources.push_back(std::move(source));
    // The offsets grow by the largest number, not the count: a lone segment 4 makes the next
    // sitting start at 5. A sitting without segments leaves both as they are.
    if (largest_index) index_offset = saturating_add(index_offset, *largest_index);
    if (largest_take) take_offset = saturating_add(take_offset, *largest_take);
  }
  // Without any sidecar the field stays absent instead of becoming an empty list.
  if (!sidecars.empty()) combined.sidecars = std::move(sidecars);
  return CombinedManifest{sittings.size(), std::move(combined)};
}

Result<bool, PackageError> write_project_manifest(const fs::path& package,
                                                  const format::PrompterProjectMetadata& metadata) {
  const std::optional<CombinedManifest> combined = combined_manifest(package, metadata);
  // One finished sitting still gives a combined manifest, so the threshold for writing has to be
  // checked here.
  if (!combined || combined->sittings < 2) return false;
  const fs::path target = format::PrompterProjectLayout{format::standardized(package)}.project_manifest();
  TRY(write_package_file(format::RecordingManifestCodec::encode(combined->manifest, false), target));
  return true;
}

}  // namespace corvelin::record
