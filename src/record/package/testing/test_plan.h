#pragma once
// For tests: the plan of a camera sitting with a screen beside it, fixed ids and dates, and a movie writer
// factory that hands out fake writers and remembers them.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "record/package/package_writer.h"
#include "record/take/testing/fake_movie_writer.h"

namespace corvelin::record {

inline format::Uuid test_uuid(char digit) {
  return *format::Uuid::parse(std::string(8, digit) + "-0000-4000-8000-000000000000");
}

inline format::RecordingSource test_source(const std::string& id) {
  format::RecordingSource source;
  source.id = id;
  source.directory = id;
  source.kind =
      id == "screen" ? format::RecordingSourceKind::screenSystemAudio : format::RecordingSourceKind::cameraMic;
  return source;
}

// 2025-03-07 09:15:00 UTC, 30 fps, camera then screen.
inline RecordingPlan test_plan() {
  return RecordingPlan{
      .time_zone = format::TimeZone{0},
      .script = std::nullopt,
      .title = "Demo",
      .app_version = "1.0",
      .sources = {test_source("camera"), test_source("screen")},
      .id = test_uuid('A'),
      .scene = std::nullopt,
      .frame_rate = {30, 1, false},
      .resolution = {1920, 1080},
      .started = Date{763'031'700},
      .shape = format::RecordingSessionShape::camera,
      .captures_cursor = false,
      .codec = format::RecordingCodec::h264,
  };
}

// The writers handed out, with their paths, in order.
struct FakeWriters {
  struct Made {
    std::filesystem::path path;
    std::shared_ptr<FakeMovieWriter> writer;
  };
  std::vector<Made> made;

  MovieWriterFactory factory() {
    return [this](const std::filesystem::path& path) -> Result<std::shared_ptr<av::MovieWriter>, std::string> {
      auto writer = std::make_shared<FakeMovieWriter>();
      made.push_back({path, writer});
      return std::shared_ptr<av::MovieWriter>(writer);
    };
  }
};

}  // namespace corvelin::record
