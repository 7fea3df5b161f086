#pragma once
// For tests: small packages of the earlier product written into a fresh temporary folder, removed
// again at the end. Sittings are built from records, so each test states only what it is about.
//
//   SVTestPackage p;
//   p.project("Talk", {"recordings/A"}).sitting("recordings/A", sitting_manifest({{1, 1}, {2, 2}}));
//   SVPackage package = SVPackage::load(p.path()).value();

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

#include "core/json/writer.h"
#include "format/recording/editor_timeline.h"
#include "format/recording/recording_manifest.h"
#include "format/sv/sv_package.h"

namespace corvelin::format {

inline constexpr std::string_view kTestSessionId = "0A1B2C3D-4E5F-4A7B-8C9D-0E1F2A3B4C5D";

// A sitting with one "camera" source and a segment for each (index, take), each segment recording
// "camera-{index}.mov"; finished unless told otherwise.
inline RecordingManifest sitting_manifest(const std::vector<std::pair<std::int64_t, std::int64_t>>& segments,
                                          bool finished = true) {
  RecordingManifest m =
      RecordingManifestCodec::decode(
          fmt::format(R"({{"version":1,"session":{{"id":"{}","title":"Take","startedAt":)"
                      R"("2025-03-07T09:05:00.000Z","frameRate":{{"numerator":30,"denominator":1,"dropFrame":false}},)"
                      R"("resolution":{{"width":1920,"height":1080}},"codec":"hevc","appVersion":"2"}},)"
                      R"("script":{{"chapters":[]}},"sources":[{{"id":"camera","kind":"cameraMic",)"
                      R"("directory":"camera","videoDeviceName":"Cam","audioDeviceName":"Mic"}}],)"
                      R"("segments":[],"markers":[]}})",
                      kTestSessionId))
          .value();
  if (finished) m.session.ended_at = Date{800'000'000};
  for (const auto& [index, take] : segments) {
    RecordingSegment s;
    s.index = index;
    s.take = take;
    s.duration = 2;
    s.files["camera"] = fmt::format("camera-{}.mov", index);
    m.segments.push_back(std::move(s));
  }
  return m;
}

// A package read from nowhere: one sitting without segments, to be filled in by the test.
inline SVPackage in_memory_package(RecordingSessionShape shape = RecordingSessionShape::camera) {
  SVPackage package{.package_url = "/nowhere/Demo.scrivala", .manifest = sitting_manifest({})};
  package.manifest.session.shape = shape;
  return package;
}

// A segment of take `index` lasting `duration` seconds, without files.
inline RecordingSegment recorded_segment(std::int64_t index, double duration) {
  RecordingSegment s;
  s.index = index;
  s.take = index;
  s.duration = duration;
  return s;
}

// One of the earlier editor's clips, as its timeline gives it.
inline EditorTimelineClip editor_clip(std::int64_t segment, double start, double end, double speed = 1) {
  EditorTimelineClip c;
  c.segment_index = segment;
  c.start = start;
  c.end = end;
  c.speed = speed;
  return c;
}

// A prompter log line.
inline std::string prompter_line(std::int64_t seg, double t, double progress) {
  return fmt::format(R"({{"seg":{},"t":{},"progress":{},"isPlaying":true}})", seg, t, progress) + "\n";
}

class SVTestPackage {
 public:
  explicit SVTestPackage(std::string_view name = "Demo.scrivala") {
    static int counter = 0;
    folder_ = std::filesystem::temp_directory_path() / fmt::format("corvelin-sv-{}-{}", ::getpid(), ++counter);
    std::filesystem::remove_all(folder_);
    path_ = folder_ / name;
    std::filesystem::create_directories(path_);
  }
  ~SVTestPackage() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  SVTestPackage(const SVTestPackage&) = delete;
  SVTestPackage& operator=(const SVTestPackage&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The temporary folder holding the package.
  const std::filesystem::path& folder() const { return folder_; }

  // "project.json" with this title, listing these recording folders.
  SVTestPackage& project(std::string_view title, const std::vector<std::string>& dirs) {
    std::string recordings;
    for (const std::string& dir : dirs) {
      if (!recordings.empty()) recordings += ",";
      recordings +=
          fmt::format(R"({{"dir":"{}","id":"{}","startedAt":"2025-03-07T09:05:00.000Z"}})", dir, kTestSessionId);
    }
    return file("project.json",
                fmt::format(R"({{"version":3,"id":"{}","title":"{}","createdAt":"2025-03-07T09:05:00.000Z",)"
                            R"("modifiedAt":"2025-03-07T09:05:00.000Z","createdWith":"Scrivala","state":"finalized",)"
                            R"("recordings":[{}]}})",
                            kTestSessionId, title, recordings));
  }
  // A sitting's "manifest.json" in `dir` ("." is the package folder itself).
  SVTestPackage& sitting(std::string_view dir, const RecordingManifest& manifest) {
    return file(std::string(dir) + "/manifest.json", RecordingManifestCodec::encode(manifest, true));
  }
  // A sitting's "script.json", of one chapter unless told.
  SVTestPackage& script(std::string_view dir, std::string_view name,
                        const std::vector<std::string>& chapters = {"Hello."}) {
    std::string texts;
    for (const std::string& chapter : chapters) {
      if (!texts.empty()) texts += ',';
      write_string(texts, chapter);
    }
    return file(std::string(dir) + "/script.json",
                fmt::format(R"({{"version":1,"id":"{}","friendlyName":"{}","chapters":[{}],)"
                            R"("source":"local","capturedAt":"2025-03-07T09:05:00.000Z"}})",
                            kTestSessionId, name, texts));
  }
  // Any file below the package, folders made as needed.
  SVTestPackage& file(std::string_view relative, std::string_view bytes) {
    const std::filesystem::path target = path_ / relative;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary | std::ios::trunc) << bytes;
    return *this;
  }

 private:
  std::filesystem::path folder_;
  std::filesystem::path path_;
};

}  // namespace corvelin::format
