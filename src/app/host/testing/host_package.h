#pragma once
// For tests: packages of the earlier product whose recordings are real movies (the ten-second strip of
// testdata/media), so that the engine's own prober describes them, written into a fresh temporary folder
// that goes at the end; and the options a host is opened with at a fixed clock.
//
//   HostPackage package;
//   package.record({1, 2}).edit(R"({"version":1})");
//   auto opened = EngineHost::open(package.path(), package.options());

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "app/host/engine_host.h"
#include "format/sv/sv_twin.h"
#include "format/testing/sv_test_package.h"

namespace corvelin::app::testing {

// 2025-03-04 09:05:07 UTC.
inline constexpr Date kFixedNow{762'771'907.0};

inline std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class HostPackage {
 public:
  explicit HostPackage(std::string_view name = "Talk.scrivala") : disk_(name) {}

  // One sitting in "recordings/A" whose segments each record "camera-{n}.mov", 2 s long, finished unless
  // told otherwise. Recording again replaces the sitting's manifest (and keeps the movies written).
  HostPackage& record(const std::vector<std::int64_t>& segments, bool finished = true) {
    static const std::string movie = file_bytes(std::filesystem::path(CORVELIN_TESTDATA) / "media/strip_10s.mp4");
    format::RecordingManifest manifest = format::sitting_manifest({}, finished);
    for (std::int64_t index : segments) {
      format::RecordingSegment segment = format::recorded_segment(index, 2);
      segment.files["camera"] = fmt::format("camera-{}.mov", index);
      disk_.file(fmt::format("recordings/A/camera-{}.mov", index), movie);
      manifest.segments.push_back(std::move(segment));
    }
    disk_.project("Talk", {"recordings/A"}).sitting("recordings/A", manifest);
    return *this;
  }

  // The earlier product's "edit.json".
  HostPackage& edit(std::string_view bytes) {
    disk_.file("edit.json", bytes);
    return *this;
  }

  const std::filesystem::path& path() const { return disk_.path(); }
  const std::filesystem::path& folder() const { return disk_.folder(); }
  std::filesystem::path twin() const { return format::SVTwin::create(disk_.path()).project_url(); }
  std::filesystem::path engine(std::string_view name) const { return disk_.path() / "engine" / name; }

  // The editor's options with no waiting and a clock standing still at `now`.
  static HostOptions options(Date now = kFixedNow, double wait_seconds = 0) {
    return HostOptions{"0.1.0 (nimbrello)", wait_seconds, 0, [now] { return now; }};
  }

 private:
  format::SVTestPackage disk_;
};

}  // namespace corvelin::app::testing
