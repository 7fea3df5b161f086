#pragma once
// For tests: packages of the earlier product whose recordings are real movies (the ten-second strip of
// testdata/media), so that the engine's own prober describes them, written into a fresh temporary folder
// that goes at the end; and the options a host is opened with at a fixed clock.
//
//   HostPackage package;
//   package.record({1, 2}).edit(R"({"version":1})");
//   package.record({1}).say(1, {"hello", "there"});
//   package.record({1}, true, {folder / "pattern.mp4", 6});
//   auto opened = EngineHost::open(package.path(), package.options());

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "app/host/engine_host.h"
#include "core/json/writer.h"
#include "core/testing/checkout.h"
#include "format/sv/sv_twin.h"
#include "format/testing/sv_test_package.h"

namespace corvelin::app::testing {

// 2025-03-04 09:05:07 UTC.
inline constexpr Date kFixedNow{762'771'907.0};

inline std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What each segment of a recording records: a movie of the test's own instead of the strip, and how long
// the sitting says the segment lasts.
struct Footage {
  std::filesystem::path movie;  // the strip when empty
  double seconds = 2;
};

class HostPackage {
 public:
  explicit HostPackage(std::string_view name = "Talk.scrivala") : disk_(name) {}

  // One sitting in "recordings/A" whose segments each record "camera-{n}.mov" (the strip, 2 s long, unless
  // the footage says otherwise), finished unless told otherwise. Recording again replaces the sitting's
  // manifest (and keeps the movies written).
  HostPackage& record(const std::vector<std::int64_t>& segments, bool finished = true, const Footage& footage = {}) {
    static const std::string strip = file_bytes(checkout::testdata() / "media/strip_10s.mp4");
    const std::string movie = footage.movie.empty() ? strip : file_bytes(footage.movie);
    format::RecordingManifest manifest = format::sitting_manifest({}, finished);
    for (std::int64_t index : segments) {
      format::RecordingSegment segment = format::recorded_segment(index, footage.seconds);
      segment.files["camera"] = fmt::format("camera-{}.mov", index);
      // A movie already there is left alone: rewriting it would give it a new modification time, which
      // the media watch rightly takes for a changed file.
      const std::string name = fmt::format("recordings/A/camera-{}.mov", index);
      if (file_bytes(path() / name) != movie) disk_.file(name, movie);
      manifest.segments.push_back(std::move(segment));
    }
    disk_.project("Talk", {"recordings/A"}).sitting("recordings/A", manifest);
    return *this;
  }

  // The words heard in the segment's recording, spread evenly over its 2 s after a 0.1 s lead-in, as the
  // earlier product's package transcript: opening the package keeps them in the project's analysis cache as
  // the recording's finished transcript. The recording's movie gets a silent sound track beside its
  // picture, so that the analysis has sound to give words to and lines none of them up elsewhere. After
  // `record`.
  // Saying again for another segment keeps what the earlier ones said.
  HostPackage& say(std::int64_t segment, const std::vector<std::string>& words) {
    static const std::string movie = file_bytes(checkout::testdata() / "media/strip_sound_2s.mp4");
    disk_.file(fmt::format("recordings/A/camera-{}.mov", segment), movie);
    const double slot = words.empty() ? 0 : 1.8 / static_cast<double>(words.size());
    std::string listed;
    for (std::size_t i = 0; i < words.size(); ++i) {
      const double start = 0.1 + slot * static_cast<double>(i);
      if (i > 0) listed += ',';
      listed += R"({"text":)";
      write_string(listed, words[i]);
      listed += fmt::format(R"(,"start":{},"end":{}}})", start, start + slot * 0.8);
    }
    said_[segment] = fmt::format(R"({{"segmentIndex":{},"words":[{}]}})", segment, listed);
    std::string segments;
    for (const auto& [index, text] : said_) segments += (segments.empty() ? "" : ",") + text;
    disk_.file("transcript.json", fmt::format(R"({{"segments":[{}]}})", segments));
    return *this;
  }

  // The Script the sitting was read from, one text per chapter (its sentences are the lines). After `record`.
  HostPackage& script(std::string_view name, const std::vector<std::string>& chapters) {
    disk_.script("recordings/A", name, chapters);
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
    return HostOptions{"0.1.0 (nimbrello)", wait_seconds, 0, [now] { return now; }, {}, {}, {}, {}};
  }

 private:
  format::SVTestPackage disk_;
  std::map<std::int64_t, std::string> said_;  // each segment's transcript entry
};

}  // namespace corvelin::app::testing
