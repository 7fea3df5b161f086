/*
 * Drives the queue from a single thread with a manual clock and compares what comes out with
 * compact strings. The table test turns each Op into a call on the case's own queue, then drains
 * it, releases all holds and drains again, so that material kept back shows up apart from the
 * rest. Two further tests check holds_back around a hold, and the arrival times, the format and
 * the shed runs left over. Takes use a zero wait, so no test sleeps for an item.
 */
#include "record/take/movie_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/overloaded.h"
#include "record/take/testing/manual_take_clock.h"
#include "record/take/testing/test_samples.h"

namespace corvelin::record {
namespace {

Time queue_ms(std::int64_t ms) { return Time{ms * Time::per_millisecond}; }

av::EncodedSample queue_picture(std::int64_t ms, bool key, bool with_format = true) {
  return test_picture(queue_ms(ms), queue_ms(33), key, with_format);
}

// One step of a push sequence.
struct Op {
  enum Kind {
    key,
    picture,
    formatless,
    sound,
    samples,
    shed,
    delay,
    hold,
    release,
    close,
    command,
    still,
    ended,
    take,
    take_sound,
    take_picture
  } kind;
  std::int64_t a = 0;  // a time in ms, a count, or a hold id
  std::int64_t b = 0;  // sound frames or values, or a hold's time in ms
};

// Prints kind and time in ms, the frame count for sound, and after the slash what was shed just
// before: k132/2 is a key frame at 132 ms carrying two shed pictures, s20+480/481 a chunk of 480
// frames at 20 ms after 481 shed frames. A still prints as t with its time, an end notice as e.
std::string shown(const QueueItem& item) {
  return std::visit(
      Overloaded{
          [](const queue_item::Picture& p) {
            return fmt::format("{}{}/{}", p.key ? "k" : "p", p.time.flicks / Time::per_millisecond, p.shed_before);
          },
          [](const queue_item::Sound& s) {
            return fmt::format("s{}+{}/{}", s.time.flicks / Time::per_millisecond, s.frames(), s.shed_before);
          },
          [](const queue_item::Still& s) { return fmt::format("t{}", s.time.flicks / Time::per_millisecond); },
          [](const queue_item::Ended&) { return std::string("e"); },
      },
      item);
}

// A command prints as c whatever it holds, and an empty take as -, so a case can also expect that
// nothing was ready.
std::string shown(const Taken& taken) {
  if (const auto* item = std::get_if<QueueItem>(&taken)) return shown(*item);
  if (std::holds_alternative<WriterCommand>(taken)) return "c";
  return "-";
}

struct QueueCase {
  const char* name;
  std::uint64_t limit_pictures;
  std::uint64_t limit_frames;
  std::vector<Op> ops;
  // What the writer thread takes: during the ops, then everything left, then (after "|") what holds kept back.
  std::string taken;
  // In the order of the QueueCounts fields: pictures offered, sound frames offered, pictures shed,
  // sound frames shed.
  QueueCounts counts;
  // Stays false for skipped pictures and shed sound, since only push_picture and note_shed set the
  // flag.
  bool shed_since_look = false;
};

// In the case with several holds, the picture at 150 ms is held by the one at 100 and freed when
// id 2 is released. The chunk at 200 is still held by id 1, so the second take gives -.
TEST(MovieQueue, PushSequencesShedAndCountAsTheWriterSeesThem) {
  // The sound limit case adds up like this: 480 frames are queued, 481 more would make 961 and are
  // shed, and the next 480 reach 960 and carry the run of 481. One take frees 480, so a single
  // frame fits again. Offered: 480 + 481 + 480 + 1 = 1442.
  const std::vector<QueueCase> cases = {
      {"a full queue sheds the picture that does not fit and every later one until a key frame, room or not",
       2,
       1000,
       {{Op::key, 0},
        {Op::picture, 33},
        {Op::picture, 66},
        {Op::take},
        {Op::picture, 99},
        {Op::key, 132},
        {Op::take},
        {Op::picture, 165}},
       "k0/0 p33/0 k132/2 p165/0",
       {6, 0, 2, 0},
       true},
      {"pictures skipped before encoding count as offered and shed, and are carried by the next picture",
       10,
       1000,
       {{Op::key, 0}, {Op::shed, 3}, {Op::shed, 0}, {Op::picture, 133}},
       "k0/0 p133/3",
       {5, 0, 3, 0}},
      {"a picture whose format names no codec is shed like one that does not fit",
       10,
       1000,
       {{Op::formatless, 0}, {Op::picture, 33}, {Op::key, 66}},
       "k66/2",
       {3, 0, 2, 0},
       true},
      {"a chunk one frame over the sound limit is shed whole; one that reaches it exactly gets in",
       10,
       960,
       {{Op::sound, 0, 480}, {Op::sound, 10, 481}, {Op::sound, 20, 480}, {Op::take}, {Op::sound, 30, 1}},
       "s0+480/0 s20+480/481 s30+1/0",
       {0, 1442, 0, 481}},
      {"a chunk's frames are its values halved, a lone value dropped; a chunk without a frame is not counted",
       10,
       1000,
       {{Op::samples, 0, 5}, {Op::samples, 10, 1}, {Op::samples, 20, 0}},
       "s0+2/0",
       {0, 2, 0, 0}},
      {"a delay set between two chunks moves only the later one",
       10,
       10000,
       {{Op::sound, 0, 480}, {Op::delay, 20}, {Op::sound, 10, 480}},
       "s0+480/0 s30+480/0",
       {0, 960, 0, 0}},
      {"at exactly a hold's time a picture and a still are held; a chunk ending there is not",
       10,
       10000,
       {{Op::hold, 1, 100}, {Op::key, 99}, {Op::sound, 90, 480}, {Op::key, 100}, {Op::still, 100}},
       "k99/0 s90+480/0 | k100/0 t100",
       {2, 480, 0, 0}},
      {"the earliest of several holds counts, and releasing one id leaves the others",
       10,
       10000,
       {{Op::hold, 1, 200},
        {Op::hold, 2, 100},
        {Op::key, 150},
        {Op::release, 2},
        {Op::sound, 200, 960},
        {Op::take},
        {Op::take}},
       "k150/0 - | s200+960/0",
       {1, 960, 0, 0}},
      {"a hold that cuts through a chunk lets the frames before its time go at once; the rest waits",
       10,
       10000,
       {{Op::hold, 1, 100}, {Op::sound, 90, 960}},
       "s90+480/0 | s100+480/0",
       {0, 960, 0, 0}},
      {"held sound keeps no picture from before the hold waiting behind it, while an end notice waits",
       10,
       10000,
       {{Op::hold, 1, 100}, {Op::sound, 100, 480}, {Op::key, 95}, {Op::ended}},
       "k95/0 | s100+480/0 e",
       {1, 480, 0, 0}},
      {"a command pushed while the oldest item is held is taken at once",
       10,
       10000,
       {{Op::hold, 1, 0}, {Op::key, 0}, {Op::command}, {Op::take}},
       "c | k0/0",
       {1, 0, 0, 0}},
      {"an end notice waits its turn behind a held item",
       10,
       10000,
       {{Op::hold, 1, 50}, {Op::key, 50}, {Op::ended}},
       " | k50/0 e",
       {1, 0, 0, 0}},
      {"taking by kind takes the oldest of that kind from the middle, never a held one",
       10,
       10000,
       {{Op::key, 0},
        {Op::sound, 0, 480},
        {Op::key, 33},
        {Op::sound, 10, 480},
        {Op::take_sound},
        {Op::hold, 1, 33},
        {Op::take_picture},
        {Op::take_picture}},
       "s0+480/0 k0/0 - s10+480/0 | k33/0",
       {2, 960, 0, 0}},
      {"after closing nothing is queued or counted, while commands are still accepted",
       10,
       10000,
       {{Op::key, 0},
        {Op::close},
        {Op::key, 33},
        {Op::sound, 0, 480},
        {Op::shed, 4},
        {Op::still, 40},
        {Op::ended},
        {Op::command}},
       "c k0/0",
       {1, 0, 0, 0}},
  };
  for (const QueueCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto clock = std::make_shared<ManualTakeClock>();
    MovieQueue queue(clock, c.limit_pictures, c.limit_frames);
    std::vector<std::string> taken;
    for (const Op& op : c.ops) {
      switch (op.kind) {
        case Op::key: queue.push_picture(queue_picture(op.a, true)); break;
        case Op::picture: queue.push_picture(queue_picture(op.a, false)); break;
        case Op::formatless: queue.push_picture(queue_picture(op.a, true, false)); break;
        case Op::sound:
          queue.push_sound(std::vector<float>(static_cast<std::size_t>(op.b) * 2, 0.5f), queue_ms(op.a));
          break;
        case Op::samples:
          queue.push_sound(std::vector<float>(static_cast<std::size_t>(op.b), 0.5f), queue_ms(op.a));
          break;
        case Op::shed: queue.push_shed(static_cast<std::uint64_t>(op.a)); break;
        case Op::delay: queue.set_delay(queue_ms(op.a)); break;
        case Op::hold: queue.hold_from(static_cast<std::uint64_t>(op.a), queue_ms(op.b)); break;
        case Op::release: queue.release(static_cast<std::uint64_t>(op.a)); break;
        case Op::close: queue.close(); break;
        case Op::command: queue.command(writer_command::Finish{}); break;
        case Op::still: queue.push_item(queue_item::Still{queue_ms(op.a)}); break;
        case Op::ended: queue.push_item(queue_item::Ended{std::nullopt, true}); break;
        case Op::take: taken.push_back(shown(queue.take_next(std::chrono::milliseconds(0)))); break;
        case Op::take_sound:
        // take_kind does not wait and passes over commands and the other kind; an empty result
        // covers both no such item and a held one.
        case Op::take_picture: {
          const auto item = queue.take_kind(op.kind == Op::take_sound ? ItemKind::sound : ItemKind::picture);
          taken.push_back(item ? shown(*item) : "-");
          break;
        }
      }
    }
    // Ends at the first empty take without recording it, unlike Op::take.
    const auto drain = [&] {
      for (;;) {
        const Taken next = queue.take_next(std::chrono::milliseconds(0));
        if (std::holds_alternative<NothingReady>(next)) return;
        taken.push_back(shown(next));
      }
    };
    drain();
    // What the first drain left can only be held items or items waiting behind them; with the
    // holds gone, the second drain gets them in queue order.
    queue.release_all();
    std::vector<std::string> before = std::move(taken);
    // A moved-from vector has no specified content, so it is emptied before it is filled again.
    taken.clear();
    drain();
    std::string text = fmt::format("{}", fmt::join(before, " "));
    // The bar appears only if something was kept back. When nothing came out before it, the joined
    // part is empty and the text starts with a space, as in " | k50/0 e".
    if (!taken.empty()) text += fmt::format(" | {}", fmt::join(taken, " "));
    EXPECT_EQ(text, c.taken);
    EXPECT_EQ(queue.counts(), c.counts);
    EXPECT_EQ(queue.take_shed_since_look(), c.shed_since_look);
    // The first look clears the flag, so a second one without a new shed must find it false.
    EXPECT_FALSE(queue.take_shed_since_look());
    EXPECT_TRUE(queue.drained());
  }
}

// What the engine asks before it gives up waiting on a writer thread that a later press holds back.
TEST(MovieQueue, AKindIsHeldBackOnceItsOldestWaitsForARelease) {
  auto clock = std::make_shared<ManualTakeClock>();
  MovieQueue queue(clock, 10, 10000);
  queue.push_picture(queue_picture(90, true));
  EXPECT_FALSE(queue.holds_back(ItemKind::picture)) << "no hold";
  queue.hold_from(1, queue_ms(100));
  EXPECT_FALSE(queue.holds_back(ItemKind::picture)) << "the picture from before the hold is still to take";
  EXPECT_FALSE(queue.holds_back(ItemKind::sound)) << "no sound at all";
  // 960 values are 480 frames or 10 ms, so the hold at 100 leaves 240 frames free and 240 held;
  // holds_back asks for a wholly held chunk and stays false.
  queue.push_sound(std::vector<float>(960, 0.5f), queue_ms(95));  // 95..105 ms
  EXPECT_FALSE(queue.holds_back(ItemKind::sound)) << "its first half comes before the hold";
  queue.push_picture(queue_picture(133, false));
  (void)queue.take_next(std::chrono::milliseconds(0));  // the picture at 90
  (void)queue.take_next(std::chrono::milliseconds(0));  // the sound's first half
  // Both free parts are gone now: the sound's last 240 frames, starting at 100 ms, and the picture
  // at 133 are the oldest of their kinds, and neither has anything before the hold.
  EXPECT_TRUE(queue.holds_back(ItemKind::picture));
  EXPECT_TRUE(queue.holds_back(ItemKind::sound));
  queue.release(1);
  EXPECT_FALSE(queue.holds_back(ItemKind::picture));
  EXPECT_FALSE(queue.holds_back(ItemKind::sound));
}

TEST(MovieQueue, ArrivalsFormatAndTheShedRunsNoItemCarried) {
  auto clock = std::make_shared<ManualTakeClock>(queue_ms(1000));
  MovieQueue queue(clock, 1, 480);
  EXPECT_FALSE(queue.format());
  EXPECT_FALSE(queue.last_picture_arrival());
  queue.push_picture(queue_picture(0, true));
  clock->advance(queue_ms(5));
  queue.push_picture(queue_picture(33, false));  // full: shed, but an arrival all the same
  EXPECT_EQ(queue.last_picture_arrival(), queue_ms(1005));
  ASSERT_TRUE(queue.format());
  EXPECT_EQ(queue.format()->to_portable(), test_picture_format());
  clock->advance(queue_ms(5));
  queue.push_item(queue_item::Still{queue_ms(40)});
  // A still moves the picture arrival to the clock's time, not to its own 40 ms.
  EXPECT_EQ(queue.last_picture_arrival(), queue_ms(1010));
  queue.push_sound(std::vector<float>(962, 0.1f), queue_ms(0));  // 481 frames: shed whole
  EXPECT_EQ(queue.last_sound_arrival(), queue_ms(1010));
  EXPECT_FALSE(queue.holds_sound());
  // The still queued after the shed picture carries no run, so one picture is left over, beside
  // the 481 frames of the shed chunk.
  EXPECT_EQ(queue.take_shed_runs(), (ShedRuns{1, 481}));
  EXPECT_EQ(queue.take_shed_runs(), (ShedRuns{0, 0}));
}

}  // namespace
}  // namespace corvelin::record
