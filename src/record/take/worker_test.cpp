/*
 * Turns the take's writer thread by hand against a fake movie writer and a manual clock, and
 * checks what reaches each file. A test queues commands, sound and pictures on the rig's
 * MovieQueue, then step() turns the Worker on the test's own thread; one test runs it on a second
 * thread so that it can be stuck inside an append. Results come back by three routes: the samples
 * held by FakeMovieWriter, the SlotStats counters, and the messages gathered through
 * config.events. A file takes samples only once both its Open and its Boundary have been handled,
 * though samples for it may be queued earlier, as the roll test does.
 */
#include "record/take/worker.h"

#include <gtest/gtest.h>

#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/overloaded.h"
#include "record/take/testing/fake_movie_writer.h"
#include "record/take/testing/manual_take_clock.h"
#include "record/take/testing/test_samples.h"

namespace corvelin::record {
namespace {

using av::TrackKind;
namespace msg = worker_message;

// Times here are counted in sound frames (1/48,000 s); a picture at 30 per second lasts 1,600 of them.
constexpr std::int64_t kPictureFrames = 1'600;
// Time counts flicks, and a 48 kHz sample is a whole number of them, so the conversion loses
// nothing and tests can compare times for exact equality.
Time at_frame(std::int64_t frame) { return Time{frame * Time::per_sample_48k}; }

av::EncodedSample worker_picture(std::int64_t frame, bool key) {
  return test_picture(at_frame(frame), at_frame(kPictureFrames), key);
}

// Interleaved stereo, so 480 frames make 960 floats; the level is constant and not zero, unlike
// the silence the worker fills in.
std::vector<float> tone(std::int64_t frames) { return std::vector<float>(static_cast<std::size_t>(frames) * 2, 0.5f); }

// A worker over a queue and a manual clock, turned by the test itself so every step is deterministic.
struct WorkerRig {
  // With `screen` the rig stands for the screen movie, otherwise for the camera. `gaps` marks a
  // sound track that the clock may fill with silence, and `accept` says whether both inputs are
  // taken from the start or wait for an Accept command.
  explicit WorkerRig(bool screen = false, bool gaps = false, bool accept = true) {
    clock = std::make_shared<ManualTakeClock>();
    queue = std::make_shared<MovieQueue>(clock, 120, 192'000);
    shared = std::make_shared<WorkerShared>();
    // The callback holds `this`, so a rig must stay where it was built for as long as its worker
    // can send. The lock is needed when the worker runs on its own thread.
    config.events = [this](FromWorker from) {
      const std::lock_guard lock(mutex);
      EXPECT_EQ(from.movie, config.movie);
      messages.push_back(std::move(from.message));
    };
    config.movie = screen ? "screen" : "camera";
    config.queue = queue;
    config.shared = shared;
    config.clock = clock;
    config.frame_interval = at_frame(kPictureFrames);
    config.gaps = gaps;
    config.is_screen = screen;
    config.timing = screen ? PictureTiming::changes : PictureTiming::steady;
    config.picture_input = screen ? Input::screen_picture : Input::camera_picture;
    // Only a screen rig with gaps carries system sound; a screen rig without them, and any camera
    // rig, records the microphone.
    config.sound_input = screen ? (gaps ? Input::system_sound : Input::mic) : Input::mic;
    start = WorkerStart{accept, accept};
  }

  Worker& worker() {
    // Built on first use. Resetting `made` therefore makes the next call build a second Worker
    // over the same queue and shared state, which is how the abandoned worker gets its successor.
    if (!made) made = std::make_unique<Worker>(config, start);
    return *made;
  }

  // Opens a file starting at `start_frame`; the stats and the writer are the test's to look at.
  std::shared_ptr<FakeMovieWriter> open(std::int64_t start_frame, bool video, bool audio,
                                        std::shared_ptr<SlotStats>* stats = nullptr) {
    auto writer = std::make_shared<FakeMovieWriter>();
    auto made_stats = std::make_shared<SlotStats>();
    if (stats) *stats = made_stats;
    queue->command(writer_command::Open{writer, 2, made_stats, video, audio});
    // A negative start leaves the Boundary out, so the test can queue it later, or put another
    // command such as InputEnded before it.
    if (start_frame >= 0) queue->command(writer_command::Boundary{at_frame(start_frame)});
    return writer;
  }

  // `frame` is on the source's clock and may be negative; a delay set on the queue moves where the
  // chunk lands in the file.
  void sound(std::int64_t frame, std::int64_t frames) { queue->push_sound(tone(frames), at_frame(frame)); }
  // Takes a picture index, not a frame: picture 3 is shown at 3 * 1,600 = frame 4,800.
  void picture(std::int64_t index, bool key) { queue->push_picture(worker_picture(index * kPictureFrames, key)); }

  // Turns until everything queued has been handled.
  void step() {
    // The limit makes a worker that never empties its queue fail the test's checks instead of
    // hanging it.
    for (int i = 0; i < 10'000 && !queue->drained(); ++i) worker().turn();
    // Runs even when the queue was already drained, so a step is always at least one turn.
    worker().turn();
  }

  std::vector<WorkerMessage> taken_messages() {
    const std::lock_guard lock(mutex);
    // Empties the list, so a second call returns only what came since the first. A test that looks
    // for several kinds of message must keep the result of one call.
    return std::exchange(messages, {});
  }

  std::shared_ptr<ManualTakeClock> clock;
  std::shared_ptr<MovieQueue> queue;
  std::shared_ptr<WorkerShared> shared;
  WorkerConfig config;
  WorkerStart start;
  std::unique_ptr<Worker> made;
  // Guards `messages`, which the worker's thread may fill while the test's thread reads.
  std::mutex mutex;
  std::vector<WorkerMessage> messages;
};

// The sound messages as short words: "corrected +1000", "dropped 600", "late 960", "delay 960".
std::vector<std::string> sound_words(const std::vector<WorkerMessage>& messages) {
  std::vector<std::string> words;
  for (const WorkerMessage& message : messages) {
    std::visit(Overloaded{
                   [&](const msg::SoundCorrected& m) { words.push_back(fmt::format("corrected {:+}", m.frames)); },
                   [&](const msg::Dropped& m) {
                     // Dropped is used for both pictures and sound, so picture drops are filtered
                     // out here to keep the words about sound alone.
                     if (!is_picture(m.input)) words.push_back(fmt::format("dropped {}", m.count));
                   },
                   [&](const msg::SoundLate& m) { words.push_back(fmt::format("late {}", m.frames)); },
                   [&](const msg::DelayChanged& m) {
                     words.push_back(fmt::format("delay {}", m.delay.flicks / Time::per_sample_48k));
                   },
                   [](const auto&) {},
               },
               message);
  }
  return words;
}

// Picks out one kind of message in the order sent, so comparing with a vector checks count,
// content and order together.
template <class M>
std::vector<M> messages_of(const std::vector<WorkerMessage>& messages) {
  std::vector<M> found;
  for (const WorkerMessage& message : messages)
    if (const auto* m = std::get_if<M>(&message)) found.push_back(*m);
  return found;
}

// `written` includes the silence: 480 real frames after 100 silent ones give written 580 and
// silent 100.
struct Placed {
  std::uint64_t written = 0;
  std::uint64_t silent = 0;
};

Placed placed(const FakeMovieWriter& writer) {
  Placed result;
  for (const auto& piece : writer.sounds()) {
    result.written += piece.frames;
    if (piece.silent) result.silent += piece.frames;
  }
  return result;
}

TEST(Worker, EverySoundChunkLandsOnItsFrameAgainstTheFilesStart) {
  // A chunk: its frame on the source's clock, its frames, and the device delay set just before it.
  struct Chunk {
    std::int64_t frame;
    std::int64_t frames;
    // The delay is added to the chunk's frame. In the shrinking case, -960 with a delay of 960
    // lands at 0 and ends at 480. With the delay back at 0, the chunk at -480 lies 960 frames
    // before that end, so it is moved to 480. The next chunk follows it at 960 with no second
    // "late" message.
    std::optional<std::int64_t> delay = std::nullopt;
  };
  struct Case {
    const char* name;
    std::vector<Chunk> chunks;
    std::uint64_t written;
    std::uint64_t silent;
    // Counts source frames lost to a gap or cut from an overlap. Silence before a file's first
    // chunk, and gaps or overlaps that a delay change explains, add nothing.
    std::uint64_t dropped;
    // In the order sent: for a gap or an overlap the loss is told before the correction.
    std::vector<std::string> words;
  };
  // The cases bracket the tolerance: a gap of 200 frames and an overlap of 100 are left alone, a
  // gap of 960 and an overlap of 600 are corrected. In the overlap case the track ends at 480 and
  // the chunk covers -120 to 840, so its first 600 frames are cut, 360 are written, and 480 + 360
  // = 840.
  const std::vector<Case> cases = {
      {"a first chunk starting before the file is cut at its start", {{-100, 480}}, 380, 0, 0, {}},
      {"a first chunk wholly before the file is dropped", {{-480, 480}, {0, 480}}, 480, 0, 0, {}},
      {"a file's first chunk a little late gets silence before it, without a word", {{100, 480}}, 580, 100, 0, {}},
      {"a file's first chunk late by more than the tolerance: the gap filled and told",
       {{1000, 480}},
       1480,
       1000,
       0,
       {"corrected +1000"}},
      {"a gap after the track's end beyond the tolerance: exactly that much silence, and counted",
       {{0, 480}, {1480, 480}},
       1960,
       1000,
       1000,
       {"dropped 1000", "corrected +1000"}},
      {"a gap within the tolerance is not filled", {{0, 480}, {680, 480}}, 960, 0, 0, {}},
      {"an overlap beyond the tolerance cuts exactly the overlapping frames",
       {{0, 480}, {-120, 960}},
       840,
       0,
       600,
       {"dropped 600", "corrected -600"}},
      {"an overlap within the tolerance is written unchanged", {{0, 480}, {380, 480}}, 960, 0, 0, {}},
      {"when the device's delay shrinks, the overlap is moved later instead of cut",
       {{-960, 480, 960}, {-480, 480, 0}, {0, 480}},
       1440,
       0,
       0,
       {"delay 960", "delay 0", "late 960"}},
      {"when it grows, the gap is silence but no loss",
       {{0, 480}, {480, 480, 960}},
       1920,
       960,
       0,
       {"delay 960", "corrected +960"}},
      {"a gap of a minute is filled in pieces of at most 0.1 s",
       {{0, 480}, {480 + 2'880'000, 480}},
       2'880'960,
       2'880'000,
       2'880'000,
       {"dropped 2880000", "corrected +2880000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerRig rig;
    std::shared_ptr<SlotStats> stats;
    auto writer = rig.open(0, false, true, &stats);
    // The file is opened and started before the first chunk arrives, so even a chunk at -100 is
    // measured against a known start.
    rig.step();
    for (const Chunk& chunk : c.chunks) {
      if (chunk.delay) rig.queue->set_delay(at_frame(*chunk.delay));
      rig.sound(chunk.frame, chunk.frames);
      rig.step();
    }
    const Placed got = placed(*writer);
    EXPECT_EQ(got.written, c.written);
    EXPECT_EQ(got.silent, c.silent);
    EXPECT_EQ(stats->sound_frames_written.load(), c.written);
    EXPECT_EQ(stats->sound_frames_dropped.load(), c.dropped);
    EXPECT_EQ(sound_words(rig.taken_messages()), c.words);
    // Every piece is at most 0.1 s and follows the one before without a hole.
    Time next = at_frame(0);
    // For the gap of a minute this means at least 2,880,000 / 4,800 = 600 pieces of silence, with
    // the real chunk directly after the last.
    for (const auto& piece : writer->sounds()) {
      EXPECT_LE(piece.frames, 4'800u);
      EXPECT_EQ(piece.at, next);
      next = piece.at + at_frame(static_cast<std::int64_t>(piece.frames));
    }
  }
}

// Nothing arrives here at first; only the manual clock makes the worker write silence. It stays
// 12,000 frames behind the clock, which leaves room for sound that comes late.
TEST(Worker, AQuietSystemSoundTrackKeepsAQuarterSecondBehindAndLateSoundGoesAfterIt) {
  WorkerRig rig(true, true);
  auto writer = rig.open(0, false, true);
  rig.step();
  rig.clock->set(at_frame(48'000));
  rig.worker().turn();
  // 48,000 on the clock less the 12,000 kept back.
  EXPECT_EQ(placed(*writer).silent, 36'000u);  // up to 0.75 s
  rig.clock->set(at_frame(48'000 + 4'800));    // not yet a quarter second later: nothing more
  rig.worker().turn();
  EXPECT_EQ(placed(*writer).silent, 36'000u);

  // Real sound from 0.7 s arrives late, over the silence: moved after it, not cut.
  rig.sound(33'600, 4'800);
  rig.step();
  // The silence ends at 36,000 and the chunk starts at 33,600, so it is moved by 2,400 and all its
  // 4,800 frames are kept: 36,000 + 4,800.
  EXPECT_EQ(placed(*writer).written, 40'800u);
  EXPECT_EQ(sound_words(rig.taken_messages()), (std::vector<std::string>{"late 2400"}));
  EXPECT_EQ(writer->sounds().back().at, at_frame(36'000));

  // A microphone's track is never filled by the clock.
  WorkerRig mic;
  auto mic_writer = mic.open(0, false, true);
  mic.step();
  mic.clock->set(at_frame(480'000));
  mic.worker().turn();
  EXPECT_EQ(placed(*mic_writer).written, 0u);
}

// The worker must not let one track that is not ready block the other, and must still keep each
// track's own order.
TEST(Worker, WhileOneTrackWaitsForTheWriterTheOtherKeepsMoving) {
  struct Case {
    const char* name;
    TrackKind slow;
    bool picture_first;
    std::string order;
  };
  const std::vector<Case> cases = {
      {"pictures not ready while sound is", TrackKind::video, true, "vaavv"},
      {"sound not ready while pictures are", TrackKind::audio, false, "vvvaa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerRig rig;
    auto writer = rig.open(0, true, true);
    // Written before the writer is slowed, which accounts for the leading "v" in both expected
    // orders.
    rig.picture(0, true);
    rig.step();
    writer->not_ready_for(c.slow, 3);
    if (c.picture_first) {
      rig.picture(1, false);
      rig.sound(0, 480);
      rig.sound(480, 480);
      rig.picture(2, false);
    } else {
      rig.sound(0, 480);
      rig.picture(1, false);
      rig.picture(2, false);
      rig.sound(480, 480);
    }
    rig.step();
    // With pictures slow, picture 1 is queued first but both sound chunks overtake it: "v", then
    // "aa", then "vv". With sound slow, pictures 1 and 2 pass the first chunk in the same way.
    EXPECT_EQ(writer->order(), c.order);
    // A nonzero value marks an append in progress, so it must be back at 0 once the worker is
    // idle.
    EXPECT_EQ(rig.shared->busy_since.load(), 0u);
  }
}

// Failure belongs to the file, not to the worker: one refused append closes both tracks of that
// file, and the next file starts fresh.
TEST(Worker, AFailedFileTakesNothingMoreAndIsReportedOnce) {
  WorkerRig rig;
  std::shared_ptr<SlotStats> stats;
  auto writer = rig.open(0, true, true, &stats);
  // The writer takes one picture and refuses the second, so picture 0 is written and picture 1
  // brings the failure.
  writer->fail_append(TrackKind::video, 1, "The disk is full.");
  rig.picture(0, true);
  rig.sound(0, 1'600);
  rig.picture(1, false);
  rig.step();
  writer->recover();  // the writer would take more, but the file stays failed
  rig.picture(2, false);
  rig.sound(1'600, 1'600);
  rig.picture(3, true);
  rig.step();
  EXPECT_EQ(writer->pictures().size(), 1u);
  // Only the chunk queued before the failing picture; the one at 1,600 is refused although video
  // was the track that failed.
  EXPECT_EQ(placed(*writer).written, 1'600u);
  EXPECT_EQ(stats->pictures_written.load(), 1u);
  EXPECT_EQ(messages_of<msg::WriterFailed>(rig.taken_messages()),
            (std::vector<msg::WriterFailed>{{"The disk is full."}}));

  // The next segment's file is written again; its writer fails without a text.
  rig.queue->command(writer_command::Roll{1, at_frame(4 * kPictureFrames), false, false});
  // Starts at 4 * 1,600 = 6,400, the same time as the roll, so picture 4 and the chunk at 6,400
  // are its first samples.
  auto next = rig.open(4 * kPictureFrames, true, true);
  next->fail_append(TrackKind::audio, 1, std::nullopt);
  rig.picture(4, true);
  rig.sound(6'400, 4'800);
  rig.sound(11'200, 480);
  rig.step();
  EXPECT_EQ(next->pictures().size(), 1u);
  EXPECT_EQ(placed(*next).written, 4'800u);
  const auto messages = rig.taken_messages();
  // The writer gave no reason, so the worker supplies its own text. The first file's failure was
  // taken out above, so exactly one is expected here.
  EXPECT_EQ(messages_of<msg::WriterFailed>(messages),
            (std::vector<msg::WriterFailed>{{"the movie writer stopped taking samples"}}));
  // The failed file is still reported as closed when the roll passes it.
  EXPECT_EQ(messages_of<msg::Closed>(messages), (std::vector<msg::Closed>{{1}}));
}

// A steady source shows loss by the spacing of its pictures. A screen sends pictures only on
// change, so a long interval there means nothing and only reported drops count.
TEST(Worker, ASteadyCameraCountsSkippedIntervalsTheScreenOnlyReportedDrops) {
  struct Case {
    const char* name;
    bool screen;
    std::uint64_t dropped;
    std::vector<std::uint64_t> counts;
  };
  const std::vector<Case> cases = {
      {"camera", false, 3, {2, 1}},
      {"screen", true, 1, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerRig rig(c.screen);
    std::shared_ptr<SlotStats> stats;
    rig.open(0, true, false, &stats);
    rig.picture(0, true);
    rig.picture(1, false);
    rig.picture(4, false);  // three intervals after the one before, nothing reported
    // Picture 4 comes three intervals after picture 1, so the camera has lost 3 - 1 = 2. This
    // reported drop adds 1 although picture 5 is on time, which makes 3 for the camera and 1 for
    // the screen.
    rig.queue->push_shed(1);
    rig.picture(5, false);  // one interval after, one reported
    rig.step();
    std::vector<std::uint64_t> counts;
    for (const auto& d : messages_of<msg::Dropped>(rig.taken_messages())) {
      EXPECT_EQ(d.input, c.screen ? Input::screen_picture : Input::camera_picture);
      counts.push_back(d.count);
    }
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(stats->pictures_dropped.load(), c.dropped);
    EXPECT_EQ(stats->pictures_written.load(), 4u);
  }
}

// Sound and pictures divide differently at a roll: sound is cut at the exact frame, while pictures
// can only change file at a key frame.
TEST(Worker, ARollEndsTheClosingFileAtTheBoundaryAndStartsTheNextOnAKeyFrame) {
  WorkerRig rig;
  std::shared_ptr<SlotStats> closing_stats, next_stats;
  auto closing = rig.open(0, true, true, &closing_stats);
  for (int i = 0; i < 3; ++i) rig.picture(i, i == 0);
  for (int frame = 0; frame < 4'800; frame += 960) rig.sound(frame, 960);
  rig.step();

  // Another movie leads; the boundary it finds (5,000) falls between this movie's pictures and inside a chunk,
  // and this movie's next key frame comes two pictures after it.
  rig.queue->command(writer_command::Roll{1, at_frame(4'000), false, false});
  // The roll is handled before any later sample is queued, so everything from frame 4,800 on
  // arrives while the boundary is still unknown and has to wait.
  rig.step();
  // Picture 6, at 9,600, is the only key frame after the roll.
  for (int i = 3; i < 8; ++i) rig.picture(i, i == 6);
  for (int frame = 4'800; frame < 12'000; frame += 960) rig.sound(frame, std::min(960, 12'000 - frame));
  rig.step();
  // The -1 leaves out the Boundary, so the next file is open but has no start yet.
  auto next = rig.open(-1, true, true, &next_stats);
  rig.step();
  EXPECT_TRUE(next->pictures().empty());  // nothing goes to the next file before its boundary is known
  rig.queue->command(writer_command::Boundary{at_frame(5'000)});
  rig.queue->command(writer_command::Finish{});
  rig.step();

  // The closing file: its sound ends exactly at the boundary; its pictures run on until the new key frame.
  EXPECT_EQ(placed(*closing).written, 5'000u);
  // The chunk from 4,800 to 5,760 is split at 5,000: its first 200 frames end this file and the
  // other 760 begin the next.
  const auto last_sound = closing->sounds().back();
  EXPECT_EQ(last_sound.at + at_frame(static_cast<std::int64_t>(last_sound.frames)), at_frame(5'000));
  std::vector<Time> closing_pictures;
  for (const auto& p : closing->pictures()) closing_pictures.push_back(p.presentation);
  EXPECT_EQ(closing_pictures, (std::vector<Time>{at_frame(0), at_frame(1'600), at_frame(3'200), at_frame(4'800),
                                                 at_frame(6'400), at_frame(8'000)}));
  EXPECT_EQ(closing->finished(), (std::vector<TrackKind>{TrackKind::video, TrackKind::audio}));

  // The new file starts at the boundary, with the key frame stretched back to it.
  EXPECT_EQ(next->session_start(), at_frame(5'000));
  EXPECT_EQ(next_stats->start_time(), at_frame(5'000));
  const auto pictures = next->pictures();
  // The key frame appears twice, once at the boundary and once at its own time, followed by
  // picture 7.
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_TRUE(pictures[0].key);
  EXPECT_EQ(pictures[0].presentation, at_frame(5'000));
  // The copy lasts from the boundary to the key frame's own time, 9,600 - 5,000 = 4,600, so the
  // new file has no hole at its start.
  EXPECT_EQ(pictures[0].duration, at_frame(4'600));
  EXPECT_TRUE(pictures[1].key);
  EXPECT_EQ(pictures[1].presentation, at_frame(9'600));
  EXPECT_EQ(next->sounds().front().at, at_frame(5'000));
  // Sound was queued up to 12,000, and 12,000 - 5,000 = 7,000. With the 5,000 in the closing file,
  // no frame is lost or written twice.
  EXPECT_EQ(placed(*next).written, 7'000u);
  EXPECT_EQ(placed(*next).silent, 0u);

  const auto messages = rig.taken_messages();
  // Reports 4,800, where the first chunk after the roll begins, not the boundary that is chosen
  // later.
  EXPECT_EQ(messages_of<msg::SoundAtBoundary>(messages), (std::vector<msg::SoundAtBoundary>{{1, at_frame(4'800)}}));
  // This movie follows another's boundary, so it does not report its own key frame.
  EXPECT_TRUE(messages_of<msg::KeyAtBoundary>(messages).empty());
  EXPECT_EQ(messages_of<msg::Closed>(messages), (std::vector<msg::Closed>{{1}}));
  EXPECT_EQ(messages_of<msg::Finished>(messages).size(), 1u);
  EXPECT_TRUE(messages_of<msg::Dropped>(messages).empty());
  EXPECT_EQ(closing_stats->pictures_dropped.load() + next_stats->pictures_dropped.load(), 0u);
}

// Here the Roll's third value is true: this movie leads, and its key frame gives the boundary.
TEST(Worker, TheLeadersFirstKeyFrameAfterTheRollIsReported) {
  WorkerRig rig;
  rig.open(0, true, false);
  rig.picture(0, true);
  rig.step();
  rig.queue->command(writer_command::Roll{7, at_frame(2'000), true, false});
  rig.picture(1, false);  // before the roll's time: still the old file's
  rig.picture(2, false);
  // At 4,800, the first key frame at or after 2,000. Picture 2 is late enough but not a key, and
  // picture 4 is a key but comes second, so neither is reported.
  rig.picture(3, true);
  rig.picture(4, true);
  rig.step();
  EXPECT_EQ(messages_of<msg::KeyAtBoundary>(rig.taken_messages()),
            (std::vector<msg::KeyAtBoundary>{{7, at_frame(4'800)}}));
}

// A worker stuck in the writer cannot be stopped from outside. It is given up by raising the
// shared generation, and it must notice this when its append returns.
TEST(Worker, AnAbandonedWorkerDoesNothingMoreAndItsSuccessorCountsThePictureInFlight) {
  WorkerRig rig;
  std::shared_ptr<SlotStats> stats;
  auto writer = rig.open(0, true, false, &stats);
  writer->block_appends();
  rig.picture(0, true);
  std::thread thread([&] { rig.worker().run(); });
  ASSERT_TRUE(writer->wait_until_blocked(std::chrono::seconds(10)));
  EXPECT_GT(rig.shared->busy_since.load(), 0u);
  EXPECT_TRUE(rig.shared->picture_pending.load());
  // Must happen while the append is still blocked; after release() the worker could count the
  // picture as written before it saw the change.
  rig.shared->generation.fetch_add(1);  // the engine gives the stuck worker up
  writer->release();
  // No Stop was queued, so run() returns here only because the generation moved on.
  thread.join();
  EXPECT_EQ(stats->pictures_written.load(), 0u);

  // Only the Worker goes; `shared` stays, and with it the pending mark for the picture that never
  // got counted.
  rig.made.reset();  // a new worker of the new generation, on the same shared state
  auto next = rig.open(3 * kPictureFrames, true, false, &stats);
  rig.picture(3, true);
  rig.step();
  EXPECT_EQ(next->pictures().size(), 1u);
  EXPECT_EQ(messages_of<msg::Dropped>(rig.taken_messages()),
            (std::vector<msg::Dropped>{{Input::camera_picture, 1, at_frame(3 * kPictureFrames)}}));
  // Cleared once the lost picture has been counted as one drop, so it is not counted again.
  EXPECT_FALSE(rig.shared->picture_pending.load());
}

// System sound comes with the screen, so the end of the picture ends both tracks. On the camera
// rig, the end of the sound leaves the pictures running.
TEST(Worker, AnEndedScreenPictureEndsItsSoundTooAndIsReported) {
  WorkerRig rig(true, true);
  auto writer = rig.open(0, true, true);
  rig.picture(0, true);
  rig.step();
  rig.queue->push_item(queue_item::Ended{std::nullopt, true});
  rig.step();
  const auto ended = messages_of<msg::SourceEnded>(rig.taken_messages());
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0], (msg::SourceEnded{Input::screen_picture, "The screen stopped.", at_frame(0)}));
  // A file with pictures and no sound yet gets a little silence so its sound track exists.
  EXPECT_EQ(placed(*writer).silent, 600u);
  // Both tracks are finished without a Finish command.
  EXPECT_EQ(writer->finished(), (std::vector<TrackKind>{TrackKind::audio, TrackKind::video}));
  // Sound that arrives after the end is ignored, so the total stays at the 600 silent frames.
  rig.sound(0, 480);
  rig.step();
  EXPECT_EQ(placed(*writer).written, 600u);

  // A sound end before the file starts leaves a file of pictures alone.
  WorkerRig camera;
  // Opened without a boundary, so the end of the sound is handled before the file starts. The file
  // then gets no audio track, although it was opened for both.
  auto pictures_only = camera.open(-1, true, true);
  camera.queue->command(writer_command::InputEnded{false, std::nullopt});
  camera.queue->command(writer_command::Boundary{at_frame(0)});
  camera.picture(0, true);
  camera.step();
  EXPECT_TRUE(pictures_only->has_video());
  EXPECT_FALSE(pictures_only->audio_settings());
  EXPECT_TRUE(messages_of<msg::SourceEnded>(camera.taken_messages()).empty());  // told by the engine itself
}

// While an input waits for Accept, its first sample is announced so the engine knows it is there,
// but nothing of it is written.
TEST(Worker, InputsNotYetAcceptedAreAnnouncedOnceAndDropped) {
  WorkerRig rig(false, false, false);
  auto writer = rig.open(2 * kPictureFrames, true, true);
  rig.picture(0, true);
  rig.picture(1, false);
  rig.sound(0, 480);
  rig.sound(480, 480);
  rig.step();
  // One Accept for each input: true for pictures, false for sound.
  rig.queue->command(writer_command::Accept{true});
  rig.queue->command(writer_command::Accept{false});
  rig.picture(2, true);
  rig.sound(3'200, 480);
  rig.step();
  // Picture 1 and the second chunk also came before Accept, yet each input is announced once, with
  // the time of its first sample.
  EXPECT_EQ(messages_of<msg::Arrived>(rig.taken_messages()),
            (std::vector<msg::Arrived>{{Input::camera_picture, at_frame(0)}, {Input::mic, at_frame(0)}}));
  EXPECT_EQ(writer->pictures().size(), 1u);
  EXPECT_EQ(writer->pictures()[0].presentation, at_frame(3'200));
  EXPECT_EQ(placed(*writer).written, 480u);
  EXPECT_EQ(writer->audio_settings(), (av::AudioTrackSettings{false, 192'000, 48'000, 2}));
}

TEST(Worker, TimesAtTheEndsOfTheRangeNeitherCrashNorHoldTheWholeGapAtOnce) {
  WorkerRig rig;
  std::shared_ptr<SlotStats> stats;
  auto writer = rig.open(0, true, true, &stats);
  writer->fail_append(TrackKind::audio, 40, "The disk is full.");
  // The file starts at 0 and this key frame is at 3,200, so a copy is placed at 0 to cover the
  // time before it.
  rig.picture(2, true);
  rig.picture(1, false);  // decoded before the picture already written: left out, not a drop
  rig.sound(0, 480);
  // A chunk at the end of the take clock's range: silence goes in piece by piece until the writer gives up.
  rig.queue->push_sound(tone(480), Time{std::numeric_limits<std::int64_t>::max() - 1});
  // The chunk queued just before this one would end past what int64_t can hold, and this one lies
  // at the opposite end of the range. Even the difference between the two does not fit, so plain
  // arithmetic on these times would overflow.
  rig.queue->push_sound(tone(480), Time{std::numeric_limits<std::int64_t>::min()});
  rig.step();
  EXPECT_EQ(writer->pictures().size(), 2u);  // the first key stretched back to the start, and the key itself
  EXPECT_EQ(stats->pictures_dropped.load(), 0u);
  const auto sounds = writer->sounds();
  // One real chunk and 39 pieces of silence, at most 39 * 4,800 = 187,200 frames, before the
  // writer refuses. Filling the whole gap in one go would need far more memory than there is.
  ASSERT_EQ(sounds.size(), 40u);
  for (const auto& piece : sounds) EXPECT_LE(piece.frames, 4'800u);
  EXPECT_EQ(messages_of<msg::WriterFailed>(rig.taken_messages()),
            (std::vector<msg::WriterFailed>{{"The disk is full."}}));
}

}  // namespace
}  // namespace corvelin::record
