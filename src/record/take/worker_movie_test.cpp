// The writer thread over the real movie writer: a take of encoded H.264 pictures and 48 kHz sound with a gap, an
// overlap, a delay change and a roll at a key frame, read back with ffprobe.

#include <pthread.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "media/io/encode/avcodec_session.h"
#include "media/io/ffmpeg/locate.h"
#include "media/io/mux/portable_writer.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "record/take/testing/manual_take_clock.h"
#include "record/take/worker.h"

namespace corvelin::record {
namespace {

namespace fs = std::filesystem;
namespace msg = worker_message;

constexpr std::int64_t kFramesPerPicture = 1'600;  // 30 pictures a second
constexpr int kPictures = 90;                      // 3 s
Time movie_frame(std::int64_t frame) { return Time{frame * Time::per_sample_48k}; }
// The take's clock had been running for a while when the take began.
const Time kTakeStart = movie_frame(480'000);

// A moving gradient in 4:2:0, so that every picture differs.
DecodedFrame gradient(int index) {
  DecodedFrame frame;
  frame.width = 64;
  frame.height = 48;
  frame.layout = PixelLayout::video_range_420;
  Plane luma{std::vector<std::uint8_t>(64 * 48), 64};
  for (std::size_t y = 0; y < 48; ++y)
    for (std::size_t x = 0; x < 64; ++x)
      luma.data[y * 64 + x] = static_cast<std::uint8_t>(16 + (x + y + static_cast<std::size_t>(index) * 4) % 200);
  frame.planes.push_back(std::move(luma));
  frame.planes.push_back(Plane{std::vector<std::uint8_t>(64 * 24, 128), 64});
  return frame;
}

// The 3 s of pictures, encoded in process: a key frame every half second.
std::optional<std::vector<av::EncodedSample>> encoded_pictures() {
  auto collected = std::make_shared<std::vector<av::EncodedSample>>();
  auto mutex = std::make_shared<std::mutex>();
  av::EncoderSettings settings;
  settings.codec = av::VideoCodec::h264;
  settings.width = 64;
  settings.height = 48;
  settings.expected_frame_rate = 30;
  settings.max_key_frame_interval = 15;
  settings.allow_frame_reordering = false;
  settings.real_time = true;
  settings.colour = av::ColourTagNames::bt709();
  auto session = av::AvcodecSession::create(
      settings, std::make_shared<const std::function<void(av::EncoderOutput)>>([=](av::EncoderOutput output) {
        if (auto* sample = std::get_if<av::EncodedSample>(&output)) {
          const std::lock_guard lock(*mutex);
          collected->push_back(std::move(*sample));
        }
      }),
      1);
  if (!session) return std::nullopt;
  for (int i = 0; i < kPictures; ++i)
    if (!(*session)->encode_frame(gradient(i), kTakeStart + movie_frame(i * kFramesPerPicture),
                                  movie_frame(kFramesPerPicture)))
      return std::nullopt;
  (*session)->complete_frames();
  (*session)->invalidate();
  const std::lock_guard lock(*mutex);
  return std::move(*collected);
}

// ffprobe's key=value lines for one file, one map per stream (video first when both are there).
std::vector<std::map<std::string, std::string>> probed(const fs::path& probe, const fs::path& file,
                                                       const std::vector<std::string>& extra) {
  std::vector<std::string> arguments = {"-v", "error"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  arguments.insert(arguments.end(), {"-of", "default=nw=1", file.string()});
  const auto output = av::ffmpeg::execute(probe, arguments);
  std::vector<std::map<std::string, std::string>> streams;
  if (!output) return streams;
  std::istringstream lines(*output);
  std::string line;
  while (std::getline(lines, line)) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    if (streams.empty() || streams.back().count(key)) streams.emplace_back();
    streams.back()[key] = line.substr(equals + 1);
  }
  return streams;
}

class MovieRig {
 public:
  void take(FromWorker from) {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    const std::lock_guard lock(mutex_);
    thread_names_.insert(name);
    messages_.push_back(std::move(from.message));
    changed_.notify_all();
  }

  template <class M>
  std::optional<M> wait_for() {
    std::unique_lock lock(mutex_);
    std::optional<M> found;
    changed_.wait_for(lock, std::chrono::seconds(30), [&] {
      for (const auto& message : messages_)
        if (const auto* m = std::get_if<M>(&message)) found = *m;
      return found.has_value();
    });
    return found;
  }

  template <class M>
  std::vector<M> all() {
    const std::lock_guard lock(mutex_);
    std::vector<M> found;
    for (const auto& message : messages_)
      if (const auto* m = std::get_if<M>(&message)) found.push_back(*m);
    return found;
  }

  std::set<std::string> thread_names() {
    const std::lock_guard lock(mutex_);
    return thread_names_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<WorkerMessage> messages_;
  std::set<std::string> thread_names_;
};

struct SegmentFile {
  fs::path path;
  std::shared_ptr<av::MovieWriter> writer;
  std::shared_ptr<SlotStats> stats = std::make_shared<SlotStats>();
};

// A segment file as the package writer makes it: fragmented every 2 s, in real time.
std::optional<SegmentFile> segment_file(const fs::path& path) {
  auto writer = av::mux::PortableWriter::create(path, av::MovieFileType::quick_time_movie);
  if (!writer) return std::nullopt;
  (*writer)->set_fragment_interval(Time{2 * Time::per_second});
  (*writer)->set_real_time(true);
  return SegmentFile{path, std::shared_ptr<av::MovieWriter>(std::move(*writer))};
}

TEST(WorkerMovie, ATakeWithARollReadsBackFrameExact) {
  const auto ffmpeg = av::ffmpeg::FFmpeg::locate_here();
  const auto probe = ffmpeg ? av::ffmpeg::ffprobe(*ffmpeg) : std::nullopt;
  if (!probe) {
    if (std::getenv("CI")) FAIL() << "ffprobe is missing";
    GTEST_SKIP() << "no ffprobe to read the movies back with";
  }
  auto pictures = encoded_pictures();
  ASSERT_TRUE(pictures) << "libx264 could not encode the test pictures";
  ASSERT_EQ(pictures->size(), static_cast<std::size_t>(kPictures));

  // The roll is asked for at 1.9 s; the boundary is the first key frame from then on.
  const Time roll_from = kTakeStart + movie_frame(91'200);
  std::optional<Time> key_after;
  for (const auto& sample : *pictures)
    if (sample.is_key() && sample.presentation_time() >= roll_from && !key_after)
      key_after = sample.presentation_time();
  ASSERT_TRUE(key_after);

  testing_support::ScratchFolder folder("worker-movie");
  auto first = segment_file(folder / "seg-001.mov");
  auto second = segment_file(folder / "seg-002.mov");
  ASSERT_TRUE(first && second);

  auto clock = std::make_shared<ManualTakeClock>(kTakeStart);
  auto queue = std::make_shared<MovieQueue>(clock, 120, 192'000);
  auto shared = std::make_shared<WorkerShared>();
  MovieRig rig;
  WorkerConfig config;
  config.events = [&](FromWorker from) { rig.take(std::move(from)); };
  config.movie = "camera";
  config.queue = queue;
  config.shared = shared;
  config.clock = clock;
  config.frame_interval = movie_frame(kFramesPerPicture);

  queue->command(writer_command::Open{first->writer, 2, first->stats, true, true});
  queue->command(writer_command::Boundary{kTakeStart});
  // What arrives from the moment the roll is asked for waits until the roll is under way, as the take's verbs do.
  queue->hold_from(1, roll_from);

  // The sound, 10 ms chunks on the source's clock: 0.1 s missing at 0.5 s, one chunk repeating 20 ms at 1 s, and
  // from 1.5 s a device delay of 25 ms. Pictures and sound are pushed as they would arrive, in time order.
  struct Chunk {
    std::int64_t frame;
    std::int64_t frames;
  };
  std::vector<Chunk> chunks;
  for (std::int64_t frame = 0; frame < 144'000;) {
    if (frame == 24'000) frame += 4'800;                         // the gap
    if (frame == 48'000) chunks.push_back({47'040, 960 + 480});  // 960 frames again, then 480 new ones
    if (frame == 48'000) frame += 480;
    chunks.push_back({frame, 480});
    frame += 480;
  }
  std::size_t next_picture = 0;
  bool delayed = false;
  for (const Chunk& chunk : chunks) {
    while (next_picture < pictures->size() &&
           (*pictures)[next_picture].presentation_time() <= kTakeStart + movie_frame(chunk.frame))
      queue->push_picture(std::move((*pictures)[next_picture++]));
    if (!delayed && chunk.frame >= 72'000) {
      queue->set_delay(movie_frame(1'200));
      delayed = true;
    }
    std::vector<float> samples(static_cast<std::size_t>(chunk.frames) * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.25f * static_cast<float>((i / 2) % 48) / 48.0f;
    queue->push_sound(samples, kTakeStart + movie_frame(chunk.frame));
  }
  while (next_picture < pictures->size()) queue->push_picture(std::move((*pictures)[next_picture++]));

  std::thread worker = start_worker(config, WorkerStart{true, true});
  queue->command(writer_command::Roll{1, roll_from, true, false});
  queue->command(writer_command::Open{second->writer, 2, second->stats, true, true});
  queue->release(1);
  const auto key = rig.wait_for<msg::KeyAtBoundary>();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->at, *key_after);
  queue->command(writer_command::Boundary{key->at});
  queue->command(writer_command::Finish{});
  ASSERT_TRUE(rig.wait_for<msg::Finished>());
  queue->command(writer_command::Stop{});
  worker.join();
  EXPECT_EQ(rig.thread_names(), (std::set<std::string>{"take-camera"}));
  EXPECT_EQ(rig.all<msg::Closed>(), (std::vector<msg::Closed>{{1}}));
  EXPECT_TRUE(rig.all<msg::WriterFailed>().empty());

  // Finishing, as the engine does it.
  first->writer->end_session(key->at);
  first->writer->finish_writing();
  second->writer->mark_as_finished(av::TrackKind::video);
  second->writer->mark_as_finished(av::TrackKind::audio);
  second->writer->end_session(kTakeStart + movie_frame(145'200));
  second->writer->finish_writing();
  ASSERT_EQ(first->writer->status(), av::WriterStatus::completed) << first->writer->error().value_or("");
  ASSERT_EQ(second->writer->status(), av::WriterStatus::completed) << second->writer->error().value_or("");

  const std::int64_t boundary = (key->at - kTakeStart).flicks / Time::per_sample_48k;
  // Sound on the take's clock: 3 s, the gap filled and the repeat cut, plus the 25 ms the delay moved it by.
  constexpr std::int64_t kSoundFrames = 144'000 + 1'200;
  EXPECT_EQ(first->stats->sound_frames_written.load(), static_cast<std::uint64_t>(boundary));
  EXPECT_EQ(second->stats->sound_frames_written.load(), static_cast<std::uint64_t>(kSoundFrames - boundary));
  EXPECT_EQ(first->stats->sound_frames_dropped.load(), 4'800u + 960u);
  EXPECT_EQ(second->stats->sound_frames_dropped.load(), 0u);
  const std::int64_t pictures_before = boundary / kFramesPerPicture;
  EXPECT_EQ(first->stats->pictures_written.load(), static_cast<std::uint64_t>(pictures_before));
  EXPECT_EQ(second->stats->pictures_written.load(), static_cast<std::uint64_t>(kPictures - pictures_before));
  EXPECT_EQ(first->stats->pictures_dropped.load() + second->stats->pictures_dropped.load(), 0u);

  // Read back: the closing file's pictures and sound both end exactly at the boundary, the new file starts with
  // a key frame, and the sound frames of the two add up to the take's.
  const struct {
    const SegmentFile* file;
    std::int64_t pictures;
    std::int64_t frames;
  } expected[] = {{&*first, pictures_before, boundary},
                  {&*second, kPictures - pictures_before, kSoundFrames - boundary}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.file->path.filename().string());
    const auto streams =
        probed(*probe, e.file->path,
               {"-count_packets", "-show_entries", "stream=codec_type,nb_read_packets,duration_ts,time_base"});
    ASSERT_EQ(streams.size(), 2u);
    for (const auto& stream : streams) {
      const std::string& base = stream.at("time_base");
      const std::int64_t scale = std::stoll(base.substr(base.find('/') + 1));
      const std::int64_t duration = std::stoll(stream.at("duration_ts"));
      if (stream.at("codec_type") == "video") {
        EXPECT_EQ(std::stoll(stream.at("nb_read_packets")), e.pictures);
        EXPECT_EQ(duration * 48'000, e.pictures * kFramesPerPicture * scale);
      } else {
        EXPECT_EQ(stream.at("codec_type"), "audio");
        EXPECT_EQ(scale, 48'000);
        EXPECT_EQ(duration, e.frames);
      }
    }
    const auto opening = probed(*probe, e.file->path,
                                {"-select_streams", "v", "-read_intervals", "%+#1", "-show_entries", "packet=flags"});
    ASSERT_FALSE(opening.empty());
    EXPECT_EQ(opening[0].at("flags").substr(0, 1), "K");
  }
}

}  // namespace
}  // namespace corvelin::record
