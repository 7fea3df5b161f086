// The sitting the recovery crash test kills: a new package in the folder given, with a camera movie of H.264
// pictures and 48 kHz sound written in real time through the take's package writer and the own fragmented
// writer. The first segment is finished after one second, the second is written until the process is killed (or
// a minute has passed). "segment 2" is printed when the second segment's first picture is in its writer.
//
//   record_kill_helper <folder>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/time/date.h"
#include "media/io/encode/avcodec_session.h"
#include "media/io/mux/portable_writer.h"
#include "record/package/package_writer.h"
#include "record/package/segment_finishing.h"

namespace {

using namespace corvelin;
using namespace corvelin::record;
namespace fs = std::filesystem;

constexpr int kRate = 30;
// 48,000 / 30 = 1,600 sound frames exactly. A rate that does not divide 48,000 would lose the
// remainder at each picture and let the sound fall behind.
constexpr std::int64_t kSoundPerPicture = 48'000 / kRate;
const Time kPicture{Time::per_second / kRate};

// A moving gradient, so every picture differs.
DecodedFrame picture(int index) {
  constexpr std::size_t width = 160, height = 120;
  DecodedFrame frame;
  frame.width = width;
  frame.height = height;
  frame.layout = PixelLayout::video_range_420;
  Plane luma{std::vector<std::uint8_t>(width * height), width};
  // Brightness is 16 plus a remainder below 200, so it stays within 16 to 215, inside video range.
  // For x = 100, y = 90, index 5: 16 + 205 % 200 = 21.
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x)
      luma.data[y * width + x] = static_cast<std::uint8_t>(16 + (x + y + static_cast<std::size_t>(index) * 3) % 200);
  frame.planes.push_back(std::move(luma));
  // The colour plane has half as many rows of the same width, 160 * 120 / 2 = 9,600 bytes; 128 is
  // neutral, so the picture is grey.
  frame.planes.push_back(Plane{std::vector<std::uint8_t>(width * height / 2, 128), width});
  return frame;
}

// The encoder's callback adds samples and the main loop takes them out, both under the mutex.
struct Encoded {
  std::mutex mutex;
  std::vector<av::EncodedSample> samples;
};

// Gives main its exit status. Each return from main goes through here, since a run that goes to
// plan ends by being killed.
int fail(const char* what) {
  std::fprintf(stderr, "record_kill_helper: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("usage: record_kill_helper <folder>");

  RecordingPlan plan{
      .time_zone = format::TimeZone{0},
      .script = std::nullopt,
      .title = "Killed",
      .app_version = "test",
      .sources = {},
      .id = format::Uuid::new_v4(),
      .scene = std::nullopt,
      .frame_rate = {kRate, 1, false},
      .resolution = {160, 120},
      .started = Date::now(),
      .shape = format::RecordingSessionShape::camera,
      .captures_cursor = false,
      .codec = format::RecordingCodec::h264,
  };
  format::RecordingSource camera;
  camera.id = "camera";
  camera.directory = "camera";
  plan.sources.push_back(camera);
  const MovieWriterFactory movies = [](const fs::path& path) -> Result<std::shared_ptr<av::MovieWriter>, std::string> {
    auto writer = av::mux::PortableWriter::create(path, av::MovieFileType::quick_time_movie);
    if (!writer) return unexpected(std::move(writer.error()));
    return std::shared_ptr<av::MovieWriter>(std::move(*writer));
  };
  auto made = PackageWriter::create_project(argv[1], plan, movies);
  if (!made) return fail(made.error().message.c_str());
  PackageWriter& package = *made;

  // Shared with the encoder's callback, which keeps its own reference.
  auto encoded = std::make_shared<Encoded>();
  av::EncoderSettings settings;
  settings.codec = av::VideoCodec::h264;
  settings.width = 160;
  settings.height = 120;
  settings.expected_frame_rate = kRate;
  // At least one key picture in 30, so the wait for one after the first second is short.
  settings.max_key_frame_interval = kRate;
  // Samples then come out in presentation order, which lets the first sample's time start the
  // session and the sound count.
  settings.allow_frame_reordering = false;
  settings.real_time = true;
  settings.colour = av::ColourTagNames::bt709();
  auto session = av::AvcodecSession::create(
      settings, std::make_shared<const std::function<void(av::EncoderOutput)>>([encoded](av::EncoderOutput output) {
        if (auto* sample = std::get_if<av::EncodedSample>(&output)) {
          const std::lock_guard lock(encoded->mutex);
          encoded->samples.push_back(std::move(*sample));
        }
      }),
      1);
  if (!session) return fail("libx264 could not be opened");

  std::vector<float> tone(static_cast<std::size_t>(kSoundPerPicture) * 2);
  std::optional<ActiveSegment> segment;
  bool tracks_added = false;
  std::int64_t sound_frames = 0;
  bool announced = false;
  const auto start = std::chrono::steady_clock::now();
  // Replaces `segment` and clears `tracks_added`, because the new segment's writer needs its own
  // tracks and session.
  const auto begin = [&]() -> bool {
    auto begun = package.begin_segment(0, 1, std::nullopt, Date::now());
    if (!begun) return false;
    segment = std::move(*begun);
    tracks_added = false;
    return true;
  };
  if (!begin()) return fail("the first segment could not begin");

  for (int i = 0; i < 60 * kRate; ++i) {
    // Waits for a time counted from the start, so a slow round does not delay the later ones:
    // picture 45 is due at 1.5 s. The product is computed in int and peaks at 1,799,000,000, which
    // fits in 32 bits.
    std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1'000'000 / kRate));
    const Time at{kPicture.flicks * i};
    if (!(*session)->encode_frame(picture(i), at, kPicture)) return fail("a picture could not be encoded");
    std::vector<av::EncodedSample> ready;
    {
      const std::lock_guard lock(encoded->mutex);
      // Takes the whole batch at once, so the lock is not held while writing. The batch may be
      // empty when the encoder has nothing ready.
      ready.swap(encoded->samples);
    }
    for (av::EncodedSample& sample : ready) {
      // After a second, the first key picture begins the second segment; the first one is finished.
      if (package.next_segment == 2 && sample.is_key() && sample.presentation_time().seconds() >= 1.0) {
        // The first session ends at the key picture's own time, and the second starts with that
        // same picture, so the two meet without a gap.
        segment->movies[0].writer->end_session(sample.presentation_time());
        (void)finish_segment(package, std::move(*segment), {}, false, {});
        if (!package.checkpoint()) return fail("the checkpoint failed");
        if (!begin()) return fail("the second segment could not begin");
      }
      // Taken after the possible switch above, which puts a new writer in `segment`.
      av::MovieWriter& writer = *segment->movies[0].writer;
      // Tracks wait for a sample because the video track is described by the sample's format.
      if (!tracks_added) {
        if (!writer.add_video(sample.format(), std::nullopt, std::nullopt) ||
            !writer.add_audio(av::AudioTrackSettings{false, 192'000, 48'000, 2}) || !writer.start_writing())
          return fail("the movie could not be started");
        writer.start_session(sample.presentation_time());
        // Sound starts at the picture's time, counted in 48 kHz frames: a segment starting at 1.0
        // s starts at frame 48,000.
        sound_frames = sample.presentation_time().flicks / Time::per_sample_48k;
        tracks_added = true;
      }
      const Time sound_at{sound_frames * Time::per_sample_48k};
      // next_segment is one ahead of the segment being written, so 3 means the second.
      const bool second = package.next_segment == 3;
      // The sample is moved away here, so its format and time have to be read before this.
      if (!writer.append_video(std::move(sample))) return fail("a picture was refused");
      // The phase comes from the running frame count, so the 440 Hz tone carries on smoothly from
      // one block to the next; both channels get the same value.
      for (std::size_t f = 0; f < tone.size() / 2; ++f)
        tone[2 * f] = tone[2 * f + 1] =
            0.2f * static_cast<float>(std::sin(
                       2 * M_PI * 440.0 * static_cast<double>(sound_frames + static_cast<std::int64_t>(f)) / 48'000.0));
      if (!writer.append_audio(tone, sound_at)) return fail("sound was refused");
      sound_frames += kSoundPerPicture;
      if (second && !announced) {
        announced = true;
        std::printf("segment 2\n");
        // Output to a pipe is normally held in a buffer, and a killed process would take the line
        // with it.
        std::fflush(stdout);
      }
    }
    // Checkpoints keep coming, as markers do in a take.
    if (i % (kRate / 2) == 0) {
      package.add_marker(package.next_segment - 1, format::RecordingMarkerType::manual, "Tick", 0);
      // Runs every 15 pictures, half a second, beginning with picture 0.
      if (!package.checkpoint()) return fail("a checkpoint failed");
    }
  }
  // Reached after 1,800 pictures, a minute; the failing status shows that the kill never came.
  return fail("nobody killed it");
}
