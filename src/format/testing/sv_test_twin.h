#pragma once
// For tests: a twin imported from a package, and the package as it is once more segments were recorded.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/project.h"
#include "core/project_store/project_file.h"
#include "format/sv/sv_importer.h"
#include "format/sv/sv_package.h"
#include "format/sv/sv_twin.h"
#include "format/testing/sv_test_fakes.h"
#include "format/testing/sv_test_package.h"

namespace corvelin::format {

// FakeProbe's items with sound, lasting longer than the segments (which may start into them), so that
// their takes can be laid out.
class LastingProbe : public SVMediaProbing {
 public:
  Result<MediaItem, std::string> probe(const std::filesystem::path& file, const project_folder::ProjectFolder& folder,
                                       std::string_view media_id, MediaRole role) const override {
    auto item = inner.probe(file, folder, media_id, role);
    if (item) {
      item->duration = Time::from_seconds(3);
      item->hasAudio = true;
    }
    return item;
  }
  FakeProbe inner;
};

// One sitting in "recordings/A" with a camera and a screen source; each segment lasts 2 s and records a
// camera file, segment 3 also a screen file.
struct ImportedTwin {
  SVTestPackage disk;
  LastingProbe probe;
  Project twin = Project::create("Twin");
  std::optional<SVPackage> package;
  SVAnalysisOpener analysis = [](const project_folder::ProjectFolder&) { return std::make_unique<FakeAnalysis>(); };

  // The twin of the segments `first`, then the package holding `then`, changed by `change` first.
  void import(const std::vector<std::int64_t>& first, const std::vector<std::int64_t>& then,
              const std::function<void(RecordingManifest&)>& change = {}) {
    write(first, {});
    const auto imported = sv_importer::run(disk.path(), false, std::nullopt, probe, analysis);
    ASSERT_TRUE(imported) << imported.error().error_description();
    twin = ProjectFile::load(SVTwin::create(disk.path()).project_url()).value().first;
    write(then, change);
    auto loaded = SVPackage::load(disk.path());
    ASSERT_TRUE(loaded) << loaded.error().error_description();
    package = std::move(loaded).value();
  }

  void write(const std::vector<std::int64_t>& segments, const std::function<void(RecordingManifest&)>& change) {
    RecordingManifest manifest = sitting_manifest({});
    RecordingSource screen = manifest.sources.front();
    screen.id = "screen";
    screen.directory = "screen";
    manifest.sources.push_back(screen);
    for (std::int64_t index : segments) {
      RecordingSegment s = recorded_segment(index, 2);
      s.files["camera"] = fmt::format("camera-{}.mov", index);
      if (index == 3) s.files["screen"] = "screen-3.mov";
      for (const auto& [source, file] : s.files) disk.file("recordings/A/" + file, "movie");
      manifest.segments.push_back(std::move(s));
    }
    if (change) change(manifest);
    disk.project("Talk", {"recordings/A"}).sitting("recordings/A", manifest);
  }

  project_folder::ProjectFolder folder() const {
    return project_folder::ProjectFolder::from_project_file(SVTwin::create(disk.path()).project_url());
  }
};

}  // namespace corvelin::format
