#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include "record/package/testing/test_movies.h"
#include "record/running/recorder.h"
#include "record/session/opener.h"

namespace corvelin::record {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// A real take from the made-up camera and speech microphone through the device opener and real movie writers.
TEST(TakeEndToEnd, TheMadeUpCameraAndMicRecordIntoANewPackage) {
  const auto ffprobe = test_ffprobe();
  ASSERT_TRUE(ffprobe) << "the take is read back with ffprobe";
  const fs::path folder = fs::temp_directory_path() / ("take-e2e-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);

  session::PlatformOpener opener = session::PlatformOpener::defaults();
  session::Choice choice;
  choice.camera = session::device_choice::Device{"corvelin-made-up-camera"};
  choice.mic = session::device_choice::Device{"corvelin-made-up-mic-speech"};
  RecorderOptions options;
  options.app_version = "test";
  options.clock = std::make_shared<HostClock>();
  options.settings.reserve_bytes = 1'000'000;
  auto started = Recorder::start_prompted(choice, take_destination::NewProject{folder, false}, opener,
                                          std::move(options), std::nullopt, std::nullopt);
  ASSERT_TRUE(started) << started.error();
  Recorder& recorder = **started;

  const auto until = std::chrono::steady_clock::now() + 15s;
  while (!recorder.elapsed() && std::chrono::steady_clock::now() < until) {
    (void)recorder.events();
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(recorder.elapsed()) << "the take rolled";
  while (*recorder.elapsed() < 2.0) {
    (void)recorder.events();
    std::this_thread::sleep_for(20ms);
  }
  const auto end = recorder.stop(90s);
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->finished);
  EXPECT_EQ(end->ending, TakeEnding::stopped);
  for (const auto& warning : end->warnings) ADD_FAILURE() << warning;
  ASSERT_EQ(end->segments.size(), 1u);
  ASSERT_TRUE(end->segments[0].duration);
  EXPECT_GE(*end->segments[0].duration, 1.9);
  EXPECT_LE(*end->segments[0].duration, 3.5);

  const fs::path recording = end->folder / "recordings" / end->segments[0].recording;
  const fs::path movie = recording / "camera" / "seg-001.mov";
  ASSERT_TRUE(fs::exists(movie)) << movie;
  const auto streams = run(ffprobe->string() + " -v error -show_entries stream=codec_type,codec_name,width,height," +
                           "sample_rate,channels -of csv=p=0 '" + movie.string() + "'");
  EXPECT_NE(streams.find("h264,video,1280,720"), std::string::npos) << streams;
  EXPECT_NE(streams.find("audio,48000,"), std::string::npos) << streams;

  std::ifstream manifest_file(recording / "manifest.json");
  const std::string manifest((std::istreambuf_iterator<char>(manifest_file)), {});
  EXPECT_NE(manifest.find("\"endedAt\""), std::string::npos);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace corvelin::record
