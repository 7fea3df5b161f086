/*
 * Records real takes through the device opener and the movie writers, then reads the files back
 * with ffprobe, ffmpeg and the manifest decoder. The tests poll events() until enough seconds are
 * recorded, stop the take and compare its reported end with what is on the disk. Cameras and
 * microphones are made up; screens come from a private X server on which a thread of the test
 * keeps drawing. Takes that must hit a file size limit or be killed run in a child process, which
 * is this test program started again and which reports to its parent through a pipe.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "format/recording/recording_manifest.h"
#include "media/io/ffmpeg/locate.h"
#include "record/camera/testing/decoded_pictures.h"
#include "record/package/recovery.h"
#include "record/package/testing/test_movies.h"
#include "record/running/recorder.h"
#include "record/screen/testing/xvfb_fixture.h"
#include "record/session/opener.h"
#include "record/session/testing/scoped_env.h"

namespace corvelin::record::take_end_to_end {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The command goes through a shell, so paths have to be quoted by the caller. A command that can't
// be started gives an empty string, and its exit status isn't looked at.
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
  // The process id keeps runs at the same time apart; removing the folder first clears what an
  // earlier process with the same id may have left.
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
  // elapsed() stays empty until events() has taken in the Rolling event, so this loop has to poll
  // and not just sleep.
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
  // Each warning is a failure of its own and doesn't end the test, so all of them are listed.
  for (const auto& warning : end->warnings) ADD_FAILURE() << warning;
  ASSERT_EQ(end->segments.size(), 1u);
  ASSERT_TRUE(end->segments[0].duration);
  // The stop comes once 2.0 s are recorded. The lower bound allows for 0.1 s lost at the edges,
  // the upper one for the time the sources take to stop.
  EXPECT_GE(*end->segments[0].duration, 1.9);
  EXPECT_LE(*end->segments[0].duration, 3.5);

  const fs::path recording = end->folder / "recordings" / end->segments[0].recording;
  const fs::path movie = recording / "camera" / "seg-001.mov";
  ASSERT_TRUE(fs::exists(movie)) << movie;
  const auto streams = run(ffprobe->string() + " -v error -show_entries stream=codec_type,codec_name,width,height," +
                           "sample_rate,channels -of csv=p=0 '" + movie.string() + "'");
  // ffprobe prints the fields in its own order, not in the order asked for, which is why the
  // codec's name stands before its type.
  EXPECT_NE(streams.find("h264,video,1280,720"), std::string::npos) << streams;
  EXPECT_NE(streams.find("audio,48000,"), std::string::npos) << streams;

  std::ifstream manifest_file(recording / "manifest.json");
  const std::string manifest((std::istreambuf_iterator<char>(manifest_file)), {});
  // The manifest has an end time, so it was written once more after the take ended.
  EXPECT_NE(manifest.find("\"endedAt\""), std::string::npos);
  fs::remove_all(folder);
}

// One picture at 30 a second, about 0.033 s, is the measure for the tolerances below.
constexpr double kFrameSeconds = 1.0 / 30;

// One stream as ffprobe describes it: key=value pairs.
using StreamFacts = std::map<std::string, std::string>;

// The arguments go to ffprobe as a list, with no shell and no quoting. A line such as
// codec_name=h264|codec_type=video|width=1280 becomes a map of three entries. A failed run gives
// an empty list, just like a file without streams, so callers check the count or the stream they
// need.
std::vector<StreamFacts> probe(const fs::path& ffprobe, const fs::path& movie) {
  std::vector<StreamFacts> streams;
  const auto out = av::ffmpeg::execute(
      ffprobe, {"-v", "error", "-show_entries",
                "stream=codec_type,codec_name,width,height,sample_rate,channels,start_time,duration", "-of",
                "compact=p=0", movie.string()});
  if (!out) return streams;
  std::istringstream lines(*out);
  for (std::string line; std::getline(lines, line);) {
    StreamFacts facts;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '|');) {
      const auto equals = field.find('=');
      if (equals != std::string::npos) facts[field.substr(0, equals)] = field.substr(equals + 1);
    }
    if (!facts.empty()) streams.push_back(std::move(facts));
  }
  return streams;
}

// A missing value and one that isn't a number, such as N/A, both give -1. Lengths and sizes are
// never negative, so a comparison with the expected value then fails by itself.
double number(const StreamFacts& facts, const std::string& key) {
  const auto found = facts.find(key);
  if (found == facts.end()) return -1;
  char* end = nullptr;
  const double value = std::strtod(found->second.c_str(), &end);
  return end == found->second.c_str() ? -1 : value;
}

// The answer points into the list it was given, so that list has to outlive it. Of several streams
// of one type the first is taken.
const StreamFacts* stream_of(const std::vector<StreamFacts>& streams, std::string_view type) {
  for (const auto& s : streams)
    if (s.count("codec_type") && s.at("codec_type") == type) return &s;
  return nullptr;
}

// The frame numbers the made-up camera painted into the movie's pictures, decoded by ffmpeg at a quarter size
// (the number's cells stay 10 pixels wide).
std::vector<std::uint32_t> painted_numbers(const fs::path& movie) {
  std::vector<std::uint32_t> numbers;
  const auto& ffmpeg = av::ffmpeg::ffmpeg();
  if (!ffmpeg) return numbers;
  constexpr std::uint32_t width = 320, height = 180;
  // Passthrough keeps ffmpeg from doubling or dropping pictures to even out the rate, which would
  // spoil the count. Gray output is one byte a pixel, so each picture is exactly 320 * 180 =
  // 57,600 bytes and the output can be cut without any headers.
  const auto raw =
      av::ffmpeg::execute(*ffmpeg, {"-v", "error", "-i", movie.string(), "-vf", "scale=320:180", "-fps_mode",
                                    "passthrough", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
  if (!raw) return numbers;
  const std::size_t size = std::size_t{width} * height;
  // A last piece shorter than a whole picture is left out.
  for (std::size_t at = 0; at + size <= raw->size(); at += size) {
    camera::LumaPicture picture;
    picture.width = width;
    picture.height = height;
    picture.luma.assign(raw->begin() + static_cast<std::ptrdiff_t>(at),
                        raw->begin() + static_cast<std::ptrdiff_t>(at + size));
    numbers.push_back(camera::painted_number(picture));
  }
  return numbers;
}

// A file that can't be opened reads as empty text, so searches in it fail instead of throwing.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The index is padded to three digits: segment 1 is seg-001.mov. The path is built whether or not
// the file exists, so it also serves to check that a movie is absent.
fs::path movie_of(const TakeEnd& end, const SegmentFacts& segment, std::string_view kind) {
  return end.folder / "recordings" / segment.recording / kind / fmt::format("seg-{:03}.mov", segment.index);
}

// A movie that ffprobe reads with an H.264 picture that lasts.
::testing::AssertionResult readable(const fs::path& ffprobe, const fs::path& movie) {
  if (!fs::exists(movie)) return ::testing::AssertionFailure() << movie << " is missing";
  const auto streams = probe(ffprobe, movie);
  const StreamFacts* video = stream_of(streams, "video");
  // number() gives -1 for a missing duration, so the last comparison covers that case too.
  if (video == nullptr || video->count("codec_name") == 0 || video->at("codec_name") != "h264" ||
      number(*video, "duration") <= 0)
    return ::testing::AssertionFailure() << movie << " has no H.264 picture that lasts";
  return ::testing::AssertionSuccess();
}

// Takes over a private X server: a window whose colour changes with every picture and a pointer that moves,
// both drawn by a client of the test's own; the take records from that server through the real opener.
class TakeOverX : public screen::XvfbClientTest {
 protected:
  void SetUp() override {
    XvfbClientTest::SetUp();
    // GoogleTest goes on after a skip or a fatal failure in the base's SetUp, but then there may
    // be no client to draw with. TearDown runs all the same, which is why it checks the thread and
    // the folder before it touches them.
    if (IsSkipped() || HasFatalFailure()) return;
    ffprobe_ = test_ffprobe();
    ASSERT_TRUE(ffprobe_) << "the take is read back with ffprobe";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::temp_directory_path() / fmt::format("take-x-{}-{}", ::getpid(), info->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "package");
    client->set_root_cursor(16, 2, 2);
    window_ = client->map(screen::TestWindow(200, 150, 800, 450, 0x2050a0, "Recorded", ::getpid(), "recorded"));
    // The painter uses another connection, so the server has to know the window before that one
    // first paints it.
    client->sync();
    opener_.x_display = display();
    // The painter has a connection of its own, so client stays with the test's thread. The
    // display's name is copied into the thread before it starts.
    painter_ = std::thread([this, name = display()] {
      auto painting = screen::XClient::connect(name);
      if (!painting) return;
      // Picture 0 is painted 0x102030 and picture 1 is 0x1b2733. The pointer stays within x 300 to
      // 899 and y 200 to 499: at i = 100 it is at 400, 300. About 30 changes a second give the
      // recorder something new for each picture.
      for (std::uint32_t i = 0; painting_; ++i) {
        if (window_painted_) painting->paint(window_, 0x102030 + (i * 0x0b0703) % 0xefefef);
        painting->move_pointer(static_cast<std::int16_t>(300 + (i * 7) % 600),
                               static_cast<std::int16_t>(200 + i % 300));
        painting->sync();
        std::this_thread::sleep_for(33ms);
      }
    });
  }
  void TearDown() override {
    // The flag goes down before the join, or the join would wait for ever; a thread still joinable
    // when it is destroyed would end the whole program.
    painting_ = false;
    if (painter_.joinable()) painter_.join();
    std::error_code ignored;
    // With an error code the removal doesn't throw, so a file that can't be deleted doesn't fail
    // the test.
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }

  std::unique_ptr<Recorder> record(const session::Choice& choice) {
    RecorderOptions options;
    options.app_version = "test";
    options.clock = std::make_shared<HostClock>();
    options.settings.reserve_bytes = 1'000'000;
    // The package goes one level below folder_, which leaves folder_ itself free for the files
    // that switch the made-up devices off.
    auto started = Recorder::start_prompted(choice, take_destination::NewProject{folder_ / "package", false}, opener_,
                                            std::move(options), std::nullopt, std::nullopt);
    EXPECT_TRUE(started) << started.error();
    // A refused start has already been reported as a failure; the tests check for the null pointer
    // before they go on.
    return started ? std::move(*started) : nullptr;
  }

  // Records until `seconds` are recorded, doing `at_two` once 2 s are; then stops the take.
  std::optional<TakeEnd> run(Recorder& recorder, double seconds, const std::function<void()>& at_two = {}) {
    // Both lists grow together, so an event and its time share an index. The time is read when the
    // event is collected, which can be a little after it happened.
    const auto collect = [&] {
      for (auto& e : recorder.events()) {
        events_.push_back(std::move(e));
        seen_after_.push_back(recorder.elapsed().value_or(0));
      }
    };
    // Limits the loop in wall time, because the recorded seconds may never get there if the take
    // doesn't roll.
    const auto until = std::chrono::steady_clock::now() + 60s;
    bool done_two = !at_two;
    while (std::chrono::steady_clock::now() < until && (!recorder.elapsed() || *recorder.elapsed() < seconds)) {
      // The moment is measured in recorded seconds and checked once a round, so at_two runs at 2.0
      // s or slightly later, and once.
      if (!done_two && recorder.elapsed() && *recorder.elapsed() >= 2.0) {
        at_two();
        done_two = true;
      }
      collect();
      // A take that ends before it is stopped is a failure here. The empty answer makes the
      // caller's ASSERT_TRUE(end) stop the test.
      if (recorder.try_end()) {
        ADD_FAILURE() << "the take ended by itself";
        return std::nullopt;
      }
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(recorder.elapsed()) << "the take rolled";
    auto end = recorder.stop(90s);
    // Stopping can bring further events, and they would be missing from all() without this last
    // round.
    collect();
    return end;
  }

  template <class E>
  std::vector<std::pair<E, double>> all() const {
    std::vector<std::pair<E, double>> out;
    for (std::size_t i = 0; i < events_.size(); ++i)
      if (const auto* e = std::get_if<E>(&events_[i])) out.emplace_back(*e, seen_after_[i]);
    return out;
  }

  std::optional<fs::path> ffprobe_;
  fs::path folder_;
  // Set before the painter starts and left alone afterwards, so it needs no atomic, unlike
  // window_painted_, which a test changes while the painter runs.
  std::uint32_t window_ = 0;
  std::atomic<bool> window_painted_{true};
  session::PlatformOpener opener_ = session::PlatformOpener::defaults();
  std::vector<TakeEvent> events_;
  std::vector<double> seen_after_;  // seconds recorded when each event was collected

 private:
  std::atomic<bool> painting_{true};
  std::thread painter_;
};

TEST_F(TakeOverX, TheDisplayCameraAndMicRecordFiveSecondsThatReadBack) {
  session::Choice choice;
  choice.screen = session::screen_choice::Display{display_id};
  choice.camera = session::device_choice::Device{"corvelin-made-up-camera"};
  choice.mic = session::device_choice::Device{"corvelin-made-up-mic-speech"};
  auto recorder = record(choice);
  ASSERT_TRUE(recorder);
  const auto end = run(*recorder, 5.0);
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->finished);
  EXPECT_EQ(end->ending, TakeEnding::stopped);
  for (const auto& warning : end->warnings) ADD_FAILURE() << warning;
  ASSERT_EQ(end->segments.size(), 1u);
  const SegmentFacts& segment = end->segments[0];
  const fs::path recording = end->folder / "recordings" / segment.recording;
  const auto manifest = format::RecordingManifestCodec::decode(read_text(recording / "manifest.json"));
  ASSERT_TRUE(manifest);
  ASSERT_EQ(manifest->segments.size(), 1u);
  const double seconds = manifest->segments[0].duration;
  EXPECT_GE(seconds, 5.0);
  EXPECT_LE(seconds, 5.5);

  const auto camera = probe(*ffprobe_, movie_of(*end, segment, "camera"));
  // The microphone's sound goes into the camera's movie, while the screen's movie below has its
  // picture alone.
  ASSERT_EQ(camera.size(), 2u) << "one picture and one sound stream";
  const StreamFacts* picture = stream_of(camera, "video");
  const StreamFacts* sound = stream_of(camera, "audio");
  ASSERT_TRUE(picture && sound);
  EXPECT_EQ(picture->at("codec_name"), "h264");
  EXPECT_EQ(number(*picture, "width"), 1280);
  EXPECT_EQ(number(*picture, "height"), 720);
  EXPECT_EQ(number(*sound, "sample_rate"), 48000);
  EXPECT_EQ(number(*sound, "channels"), 1) << "the camera movie's microphone is kept mono";
  EXPECT_NEAR(number(*picture, "start_time"), number(*sound, "start_time"), kFrameSeconds) << "they start together";

  const auto screen = probe(*ffprobe_, movie_of(*end, segment, "screen"));
  ASSERT_EQ(screen.size(), 1u);
  EXPECT_EQ(screen[0].at("codec_name"), "h264");
  EXPECT_EQ(number(screen[0], "width"), 1920);
  EXPECT_EQ(number(screen[0], "height"), 1080);
  // Each source is stopped on its own thread and each movie ends with the last sample its source handed over, so
  // the streams end within two frames of each other, not always one.
  for (const auto* s : {picture, sound, &screen[0]})
    EXPECT_NEAR(number(*s, "duration"), seconds, 2 * kFrameSeconds + 1e-3) << s->at("codec_type");

  auto numbers = painted_numbers(movie_of(*end, segment, "camera"));
  // The file's first picture is stretched back to its start by a copy of it there.
  if (numbers.size() > 1 && numbers[0] == numbers[1]) numbers.erase(numbers.begin());
  // Five seconds at 30 pictures a second would be 150; the ten fewer leave room for the take's two
  // ends.
  ASSERT_GE(numbers.size(), 140u);
  std::string painted;
  for (const auto n : numbers) painted += std::to_string(n) + " ";
  // The numbers must go up by one from wherever they begin, since the camera may have been running
  // before the take rolled. This finds a lost picture as well as a doubled or swapped one. The
  // whole list is in the message because a single wrong number says little.
  for (std::size_t i = 1; i < numbers.size(); ++i)
    ASSERT_EQ(numbers[i], numbers[0] + i) << "picture " << i << ": none lost on the way; " << painted;

  const std::string events = read_text(recording / "cursor.jsonl");
  EXPECT_GT(std::count(events.begin(), events.end(), '\n'), 10) << "the pointer moved all along";
  // The artwork it names is on the disk, written by the PNG writer.
  const std::string artwork = read_text(recording / "cursor-artwork.jsonl");
  // The JSON writes the slash as \/, so the text searched for is 16 characters long: 14 for the
  // folder's name and 2 for the escaped slash. The file's name starts right after it, and its
  // first 8 characters are used.
  const auto file = artwork.find("cursor-artwork\\/");
  ASSERT_NE(file, std::string::npos) << artwork;
  const std::string png = read_text(recording / "cursor-artwork" / artwork.substr(file + 16, 8));
  // These are the eight fixed bytes that begin a PNG file.
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_NE(read_text(recording / "manifest.json").find("\"endedAt\""), std::string::npos);
}

// The made-up camera reports its loss at 2 s in a take without a microphone: the camera movie is left with
// nothing, so the take goes on as a new sitting of the screen alone, and both sittings read back.
TEST_F(TakeOverX, ALostCameraLeavesAScreenOnlySitting) {
  // The file doesn't exist yet; making it is the signal. The variable is set before the camera is
  // opened and, being declared before the recorder, lasts until after the recorder is gone.
  const fs::path lost = folder_ / "camera-lost";
  const session::ScopedEnv hook("CORVELIN_RECORD_MADE_UP_CAMERA_LOST", lost.c_str());
  session::Choice choice;
  choice.screen = session::screen_choice::Display{display_id};
  choice.camera = session::device_choice::Device{"corvelin-made-up-camera"};
  auto recorder = record(choice);
  ASSERT_TRUE(recorder);
  // The stream is a temporary, so the file is created, written and closed within this one
  // statement.
  const auto end = run(*recorder, 4.5, [&] { std::ofstream(lost).put('x'); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->ending, TakeEnding::stopped);
  EXPECT_TRUE(end->finished);
  EXPECT_EQ(all<take_event::NewSitting>().size(), 1u);
  EXPECT_NE(std::find(end->warnings.begin(), end->warnings.end(),
                      "The camera has gone, so the recording goes on without it."),
            end->warnings.end());
  // At least two, because the first sitting may hold more than one segment. The checks therefore
  // use the first and the last and not fixed positions.
  ASSERT_GE(end->segments.size(), 2u);
  const SegmentFacts& first = end->segments.front();
  const SegmentFacts& last = end->segments.back();
  EXPECT_NE(first.recording, last.recording);
  EXPECT_EQ(last.why, SegmentWhy::new_sitting);
  EXPECT_TRUE(readable(*ffprobe_, movie_of(*end, first, "camera")));
  EXPECT_TRUE(readable(*ffprobe_, movie_of(*end, first, "screen")));
  EXPECT_TRUE(readable(*ffprobe_, movie_of(*end, last, "screen")));
  EXPECT_FALSE(fs::exists(movie_of(*end, last, "camera")));
  for (const auto& recording : {first.recording, last.recording})
    EXPECT_NE(read_text(end->folder / "recordings" / recording / "manifest.json").find("\"endedAt\""),
              std::string::npos)
        << recording;
}

// The recorded window is destroyed at 2 s: the screen's picture dies, the segment rolls and the camera goes on.
TEST_F(TakeOverX, ADestroyedWindowEndsTheScreenAndTheCameraGoesOn) {
  session::Choice choice;
  choice.screen = session::screen_choice::Window{window_};
  choice.camera = session::device_choice::Device{"corvelin-made-up-camera"};
  choice.mic = session::device_choice::Device{"corvelin-made-up-mic-speech"};
  auto recorder = record(choice);
  ASSERT_TRUE(recorder);
  const auto end = run(*recorder, 4.5, [&] {
    // The painter works in rounds of about 33 ms, so after 50 ms it should have seen the flag and
    // finished its last picture. Painting a window that is gone would be an error on its
    // connection.
    window_painted_ = false;
    std::this_thread::sleep_for(50ms);
    client->destroy(window_);
    client->sync();
  });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->ending, TakeEnding::stopped);
  const auto died = all<take_event::InputDied>();
  // The screen may lose its picture and the system's sound together, so one or more deaths are
  // right, but none of the camera or the microphone.
  ASSERT_FALSE(died.empty());
  for (const auto& [d, at] : died)
    EXPECT_TRUE(d.input == Input::screen_picture || d.input == Input::system_sound) << d.reason;
  ASSERT_GE(end->segments.size(), 2u);
  // The reason is kept with the segment that a roll begins, not the one it ends, so it stands at
  // index 1.
  EXPECT_EQ(end->segments[1].why, SegmentWhy::source_died);
  EXPECT_TRUE(readable(*ffprobe_, movie_of(*end, end->segments[0], "screen")));
  EXPECT_TRUE(readable(*ffprobe_, movie_of(*end, end->segments.back(), "camera")));
  EXPECT_FALSE(fs::exists(movie_of(*end, end->segments.back(), "screen")));
}

// The microphone goes off at 2 s: it is declared dead once it has been silent for 2 s, and the pictures go on in
// the same movie (a movie that keeps its picture doesn't roll for its sound).
TEST_F(TakeOverX, AMicSwitchedOffDiesOnItsTimingsAndThePicturesGoOn) {
  const fs::path off = folder_ / "mic-off";
  const session::ScopedEnv hook("CORVELIN_RECORD_MADE_UP_MIC_OFF", off.c_str());
  session::Choice choice;
  choice.screen = session::screen_choice::Display{display_id};
  choice.camera = session::device_choice::Device{"corvelin-made-up-camera"};
  choice.mic = session::device_choice::Device{"corvelin-made-up-mic-speech"};
  auto recorder = record(choice);
  ASSERT_TRUE(recorder);
  // Off at 2 s and declared dead at about 4 s, the microphone leaves some 2 s in which the
  // pictures have to go on alone.
  const auto end = run(*recorder, 6.0, [&] { std::ofstream(off).put('x'); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->ending, TakeEnding::stopped);
  const auto died = all<take_event::InputDied>();
  ASSERT_EQ(died.size(), 1u);
  EXPECT_EQ(died[0].first.input, Input::mic);
  EXPECT_EQ(died[0].first.reason, "The microphone stopped delivering sound.");
  // 2 s until the switch and 2 s of silence make 4.0 s; 0.1 s is allowed for the measuring.
  EXPECT_GE(died[0].second, 3.9) << "not before 2 s of silence";
  ASSERT_EQ(end->segments.size(), 1u);
  const SegmentFacts& segment = end->segments[0];
  ASSERT_TRUE(segment.duration);
  EXPECT_TRUE(readable(*ffprobe_, movie_of(*end, segment, "screen")));
  const auto camera = probe(*ffprobe_, movie_of(*end, segment, "camera"));
  const StreamFacts* picture = stream_of(camera, "video");
  const StreamFacts* sound = stream_of(camera, "audio");
  ASSERT_TRUE(picture && sound);
  // Two frames, as in the display take above: the sources are stopped one by one.
  EXPECT_NEAR(number(*picture, "duration"), *segment.duration, 2 * kFrameSeconds + 1e-3) << "the pictures went on";
  // The sound stops near 2 s of 6 s. If the gap were filled with silence up to the end, the two
  // lengths would agree and this would fail.
  EXPECT_LT(number(*sound, "duration"), *segment.duration - 2.0) << "the sound ended when the microphone went off";
}

// ---- takes in a child process: the test runs itself again with the child's part chosen by the environment.

constexpr const char* kChildFolder = "CORVELIN_TAKE_CHILD_FOLDER";
constexpr const char* kChildMode = "CORVELIN_TAKE_CHILD_MODE";

// The prefix sets the child's reports apart from what GoogleTest prints to the same pipe. Output
// to a pipe is buffered, so without the flush the parent could wait for a line that the child has
// already printed.
void say(const std::string& line) {
  std::printf("take-child: %s\n", line.c_str());
  std::fflush(stdout);
}

// The child: the made-up camera and microphone into a new package in the folder. "limit" rolls a chapter after
// 1.5 s, then limits the size of every file it writes to twice the closed segment's movie and lets the take run
// into it; "kill" records until it is killed.
void child_take(const fs::path& folder, std::string_view mode) {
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
  // No line the parent waits for comes after a refusal; it shows this text in the message of its
  // failed check.
  if (!started) return say("refused " + started.error());
  Recorder& recorder = **started;
  const auto until = std::chrono::steady_clock::now() + 60s;
  bool rolled = false, chaptered = false, limited = false;
  std::optional<TakeEnd> end;
  while (!end && std::chrono::steady_clock::now() < until) {
    for (const auto& e : recorder.events()) {
      if (std::holds_alternative<take_event::Rolling>(e)) rolled = true;
      const auto* closed = std::get_if<take_event::SegmentClosed>(&e);
      // The limit is set only after the chapter has closed the first segment, because its size
      // comes from that finished movie.
      if (closed && mode == "limit" && !limited) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
          if (entry.path().filename() != "seg-001.mov" || entry.path().parent_path().filename() != "camera") continue;
          // A closed movie of 300,000 bytes gives a limit of 600,000; one of 10,000 gets the least
          // value, 65,536.
          const auto size = std::max<std::uintmax_t>(fs::file_size(entry.path()) * 2, 64 * 1024);
          ::signal(SIGXFSZ, SIG_IGN);
          // With SIGXFSZ ignored, a write past the limit fails with an error that the take can
          // handle; by default the signal would end the process. The limit holds for the whole
          // process, so it also covers files that are already open.
          const rlimit limit{static_cast<rlim_t>(size), static_cast<rlim_t>(size)};
          limited = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        }
        say(limited ? "limited" : "not limited");
      }
    }
    if (rolled) {
      say("rolling");
      rolled = false;
    }
    if (mode == "limit" && !chaptered && recorder.elapsed() && *recorder.elapsed() >= 1.5) {
      recorder.chapter(1);
      chaptered = true;
    }
    end = recorder.try_end();
    std::this_thread::sleep_for(10ms);
  }
  // In "limit" mode the take should have ended by itself. If it hasn't within 60 s it is stopped
  // here, and the parent then sees another ending than a full disk.
  if (!end) end = recorder.stop(30s);
  if (!end) return say("no end");
  // The parent reads this line word by word: the ending's number, 0 or 1 for finished, then a
  // recording, an index and a duration for each segment, with -1 for no duration. A change here
  // has to be made there too.
  std::string line = fmt::format("ended {} finished {}", static_cast<int>(end->ending), end->finished ? 1 : 0);
  for (const auto& s : end->segments)
    line += fmt::format(" segment {} {} {}", s.recording, s.index, s.duration.value_or(-1));
  say(line);
}

// Owns the process and the reading end of its pipe, and its destructor kills the child, so a
// failed check leaves no process behind. A copy would kill the same child twice over;
// start_child() builds its answer in place and makes none.
struct Child {
  pid_t pid = -1;
  int output = -1;
  std::string seen;

  // Waits at most `limit` for a line that begins with "take-child: " and `start`; answers the rest of it.
  std::optional<std::string> line(std::string_view start, std::chrono::seconds limit) {
    const std::string wanted = "take-child: " + std::string(start);
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      // A match counts only when its line is complete; otherwise more is read first. The prefix
      // has to stand directly before start, so "not limited" doesn't pass for "limited".
      for (std::size_t at = 0; (at = seen.find(wanted, at)) != std::string::npos; ++at) {
        const auto stop = seen.find('\n', at);
        if (stop == std::string::npos) break;
        std::string rest = seen.substr(at + wanted.size(), stop - at - wanted.size());
        // Everything before the found line goes as well, so lines have to be asked for in the
        // order in which the child prints them.
        seen.erase(0, stop + 1);
        return rest;
      }
      if (std::chrono::steady_clock::now() >= until) return std::nullopt;
      pollfd ready{output, POLLIN, 0};
      // Waiting at most 100 ms at a time lets the loop get back to its deadline while the child is
      // silent.
      if (::poll(&ready, 1, 100) <= 0) continue;
      char buffer[512];
      const ssize_t got = ::read(output, buffer, sizeof buffer);
      // Zero means that the child has closed its output, usually by ending, so the line can't come
      // any more.
      if (got <= 0) return std::nullopt;
      seen.append(buffer, static_cast<std::size_t>(got));
    }
  }
  // Blocks until the child has ended. Afterwards the pid is -1, so the destructor neither waits
  // again nor kills a process that has since been given the same number.
  int reap() {
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    if (output >= 0) ::close(output);
    pid = -1;
    output = -1;
    return status;
  }
  ~Child() {
    if (pid > 0) ::kill(pid, SIGKILL);
    reap();
  }
};

// Runs this test again in a child process, in `mode`, recording into `folder`.
Child start_child(const fs::path& folder, const char* mode) {
  const std::string exe = fs::read_symlink("/proc/self/exe").string();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The filter names just the running test, so the child gets to the same test body and takes the
  // branch for a child there.
  const std::string filter = fmt::format("--gtest_filter={}.{}", info->test_suite_name(), info->name());
  // Set before the fork so that the child inherits both, and limited to this function so that the
  // parent doesn't take itself for the child.
  const session::ScopedEnv where(kChildFolder, folder.c_str());
  const session::ScopedEnv how(kChildMode, mode);
  int ends[2];
  // A failed pipe or fork leaves the pid at -1, which the callers check for.
  if (::pipe(ends) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[0]);
    ::close(ends[1]);
    ::execl(exe.c_str(), exe.c_str(), filter.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ends[1]);
  // The parent's writing end is closed by now. Left open, it would keep read() from seeing the end
  // of the output after the child is gone.
  return Child{pid, ends[0], {}};
}

bool in_child() { return std::getenv(kChildFolder) != nullptr; }

struct ChildSegment {
  std::string recording;
  std::uint64_t index = 0;
  double duration = -1;
};

TEST(TakeInAChild, AFileSizeLimitEndsTheTakeAsAFullDiskAndKeepsTheClosedSegment) {
  if (in_child()) return child_take(std::getenv(kChildFolder), std::getenv(kChildMode));
  const auto ffprobe = test_ffprobe();
  ASSERT_TRUE(ffprobe) << "the take is read back with ffprobe";
  const fs::path folder = fs::temp_directory_path() / fmt::format("take-limit-{}", ::getpid());
  fs::remove_all(folder);
  fs::create_directories(folder);
  Child child = start_child(folder, "limit");
  ASSERT_GT(child.pid, 0);
  const auto limited = child.line("limited", 30s);
  ASSERT_TRUE(limited) << child.seen;
  // Asked for after "limited", in the order of printing; a child that ends without this line fails
  // here with what it did print.
  const auto ended = child.line("ended ", 60s);
  ASSERT_TRUE(ended) << child.seen;
  child.reap();

  std::istringstream words(*ended);
  int ending = -1, finished = 0;
  std::string word;
  words >> ending >> word >> finished;
  std::vector<ChildSegment> segments;
  // The loop ends when the words run out, and a segment that is cut short isn't added.
  for (ChildSegment s; words >> word >> s.recording >> s.index >> s.duration;) segments.push_back(s);
  EXPECT_EQ(ending, static_cast<int>(TakeEnding::disk_full)) << *ended;
  ASSERT_GE(segments.size(), 1u) << *ended;
  const ChildSegment& closed = segments[0];
  // The chapter is pressed at 1.5 s, so the first segment is longer than 1 s. A duration of -1,
  // which means not closed, fails here too.
  ASSERT_GT(closed.duration, 1.0) << "the chapter closed the first segment";
  fs::path package;
  // The take makes a single package in the folder, whose name isn't known beforehand, so the one
  // entry found is it.
  for (const auto& entry : fs::directory_iterator(folder)) package = entry.path();
  const fs::path movie = package / "recordings" / closed.recording / "camera" / "seg-001.mov";
  ASSERT_TRUE(readable(*ffprobe, movie));
  const auto streams = probe(*ffprobe, movie);
  ASSERT_TRUE(stream_of(streams, "video"));
  EXPECT_NEAR(number(*stream_of(streams, "video"), "duration"), closed.duration, kFrameSeconds + 1e-3);
  EXPECT_NE(read_text(package / "recordings" / closed.recording / "manifest.json").find("seg-001.mov"),
            std::string::npos)
      << "the closed segment stays in the manifest";
  fs::remove_all(folder);
}

// Whether the first camera movie under `folder` has closed its second fragment: its first ends with the movie's
// index, each later one with a fragment box.
bool second_fragment_closed(const fs::path& folder) {
  // The child is writing while this looks, so errors from the folder walk end the search with
  // false and don't throw. The file is read whole on each call. Without a camera movie yet the
  // answer is false as well, and the caller asks again.
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (it->path().filename() != "seg-001.mov" || it->path().parent_path().filename() != "camera") continue;
    std::ifstream in(it->path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.find("moof") != std::string::npos;
  }
  return false;
}

TEST(TakeInAChild, AKilledTakeIsRecoveredWithAllButItsLastFragment) {
  if (in_child()) return child_take(std::getenv(kChildFolder), std::getenv(kChildMode));
  const auto ffprobe = test_ffprobe();
  ASSERT_TRUE(ffprobe) << "the take is read back with ffprobe";
  const fs::path folder = fs::temp_directory_path() / fmt::format("take-kill-{}", ::getpid());
  fs::remove_all(folder);
  fs::create_directories(folder);
  Child child = start_child(folder, "kill");
  ASSERT_GT(child.pid, 0);
  ASSERT_TRUE(child.line("rolling", 30s)) << child.seen;
  std::this_thread::sleep_for(4500ms);
  // By now two fragments are on disk, unless a busy machine holds the writer back: then it is given the time.
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (!second_fragment_closed(folder) && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(50ms);
  ::kill(child.pid, SIGKILL);
  // Waits for the killed child to be gone, so nothing writes to the package any more when the
  // recovery begins.
  const int status = child.reap();
  // A child that had ended by itself would have closed its movie properly, and then there would be
  // nothing to recover.
  ASSERT_TRUE(WIFSIGNALED(status));

  fs::path package;
  for (const auto& entry : fs::directory_iterator(folder)) package = entry.path();
  auto recovered = recover_package(package, Date::now());
  ASSERT_TRUE(recovered) << recovered.error().message;
  ASSERT_EQ(recovered->size(), 1u);
  // Adds up all recovered segments, so the check is about the recorded time kept and not about how
  // it is divided.
  double kept = 0;
  for (const auto& segment : recovered->front().second.manifest.segments) kept += segment.duration;
  // The child recorded for at least 4.5 s after it rolled; 2.5 s less one picture, about 2.47 s,
  // have to be left.
  EXPECT_GE(kept, 2.5 - kFrameSeconds) << "at most the last fragment is lost";
  EXPECT_TRUE(readable(*ffprobe, recovered->front().first / "camera" / "seg-001.mov"));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace corvelin::record::take_end_to_end
