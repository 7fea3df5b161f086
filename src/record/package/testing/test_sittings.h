/*
 * Makes manifests and segments in memory from the fixed test plan and writes them to disk through
 * the format's own codecs and paths. A test takes a manifest, adds its segments, stores it with
 * write_sitting and lists folders with write_project. Those last two don't look at each other, so
 * a sitting can be left unlisted, or a folder listed that isn't there.
 */
#pragma once
// For tests: packages and sittings laid out by hand, as takes and crashes leave them.

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "format/package/package_layout.h"
#include "format/package/prompter_project.h"
#include "format/recording/recording_manifest.h"
#include "record/package/package_writer.h"
#include "record/package/testing/test_plan.h"

namespace corvelin::record {

// A sitting's manifest of the test plan with no segment, finished at `ended` when given.
inline format::RecordingManifest test_manifest(const std::string& title, Date started,
                                               std::optional<Date> ended = std::nullopt) {
  // The session id comes from the plan, so all manifests made here share it; only the title and
  // the dates tell them apart.
  const RecordingPlan plan = test_plan();
  return format::RecordingManifest{
      .version = 1,
      .session = {plan.id, title, started, ended, plan.frame_rate, plan.resolution, plan.codec, plan.app_version,
                  plan.shape},
      .script = {},
      .sources = plan.sources,
      .segments = {},
      .markers = {},
      .sidecars = sidecar_declarations(false),
      .scene = std::nullopt,
  };
}

// The start timecode is the same for all segments, whatever their index; it matches the plan's
// start at 09:15.
inline format::RecordingSegment test_segment(std::int64_t index, std::int64_t take,
                                             std::map<std::string, std::string> files, double duration = 1) {
  format::RecordingSegment segment;
  segment.index = index;
  segment.take = take;
  segment.files = std::move(files);
  segment.duration = duration;
  segment.start_timecode = "09:15:00:00";
  return segment;
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
  // An output stream doesn't make folders, so they come first; ones already there do no harm.
  std::filesystem::create_directories(path.parent_path());
  // Binary mode keeps the bytes as given, and an old file is replaced. The unnamed stream closes
  // at the end of the statement, so the text can be read back straight after.
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_text(const std::filesystem::path& path) {
  // A missing file reads as an empty string, the same as an empty one.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The sitting folder {package}/recordings/{name} with the manifest in it.
inline std::filesystem::path write_sitting(const std::filesystem::path& package, const std::string& name,
                                           const format::RecordingManifest& manifest) {
  const std::filesystem::path folder = package / "recordings" / name;
  write_text(format::PrompterProjectLayout::manifest(folder), format::RecordingManifestCodec::encode(manifest, true));
  return folder;
}

// "project.json" of a package titled `title` that lists these recording folders.
inline format::PrompterProjectMetadata write_project(
    const std::filesystem::path& package, const std::vector<std::string>& dirs,
    format::PrompterProjectMetadataState state = format::PrompterProjectMetadataState::recording,
    const std::string& title = "Package title") {
  format::PrompterProjectMetadata metadata{
      .version = 3,
      .id = test_uuid('A'),
      .title = title,
      .created_at = test_plan().started,
      .modified_at = test_plan().started,
      .created_with = "1.0",
      .state = state,
      .origin = format::PrompterProjectMetadataOrigin::recording,
      .artifacts = {},
      .script_ref = std::nullopt,
      .quick_capture = std::nullopt,
      .recordings = std::vector<format::PrompterProjectMetadataRecordingReference>{},
      .last_exported_at = std::nullopt,
  };
  // The list was set to an empty vector above, so it can be dereferenced here, and no folders
  // gives an empty list instead of none. The entries share one id and date and differ only in
  // their folder.
  for (const std::string& dir : dirs) metadata.recordings->push_back({dir, test_uuid('B'), test_plan().started});
  write_text(format::PrompterProjectLayout{package}.project(), format::PrompterProjectCodec::encode_metadata(metadata));
  return metadata;
}

}  // namespace corvelin::record
