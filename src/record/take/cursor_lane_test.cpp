#include "record/take/cursor_lane.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace corvelin::record {
namespace {

using format::RecordingCursorButton;
using format::RecordingCursorEventKind;
namespace fs = std::filesystem;

constexpr std::int64_t kSecond = Time::per_second;

class NoSource final : public CursorSource {
 public:
  bool throws = false;
  Result<void, std::string> start(std::shared_ptr<CursorQueue>) override {
    if (throws) throw std::runtime_error("no pointer");
    return {};
  }
  void stop() override {}
};

struct Folder {
  fs::path path;
  Folder() {
    path = fs::temp_directory_path() /
           ("cursor-lane-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

std::vector<std::string> lines_of(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

cursor_item::Position at(double seconds, double x, double y,
                         RecordingCursorEventKind kind = RecordingCursorEventKind::move) {
  std::optional<RecordingCursorButton> button;
  if (kind != RecordingCursorEventKind::move) button = RecordingCursorButton::left;
  return {Time::from_seconds(seconds), x, y, kind, button, false};
}

cursor_item::Picture picture(double seconds, std::uint8_t n) {
  return {Time::from_seconds(seconds), std::make_shared<const std::vector<std::uint8_t>>(4, n), 1, 2, 16, 16, 2};
}

TEST(CursorLane, MovesDownsAndUpsBecomeLinesWithRepeatsSkippedWithinASecond) {
  Folder folder;
  CursorLane lane(std::make_shared<NoSource>());
  lane.open(folder.path, "rec-001", 1, Time{2 * kSecond}, true);
  auto& queue = *lane.queue();
  struct Case {
    double t;
    double x;
    RecordingCursorEventKind kind;
    bool written;
  };
  const Case cases[] = {
      {2.0, 0.5, RecordingCursorEventKind::move, true},
      {2.5, 0.5, RecordingCursorEventKind::move, false},  // same spot within 1 s
      {2.6, 0.5, RecordingCursorEventKind::down, true},   // a press is always written
      {2.7, 0.5, RecordingCursorEventKind::up, true},
      {2.9, 0.5, RecordingCursorEventKind::move, false},  // downs and ups do not count as the last move
      {3.1, 0.5, RecordingCursorEventKind::move, true},   // a second after the last move line
      {3.2, 0.6, RecordingCursorEventKind::move, true},   // moved
  };
  for (const auto& c : cases) queue.push(at(c.t, c.x, 0.25, c.kind));
  queue.push(at(1.0, 0.1, 0.1));  // before the segment
  ASSERT_TRUE(lane.sync(Time{10 * kSecond}, std::chrono::seconds(5)));

  const auto lines = lines_of(folder.path / "cursor.jsonl");
  std::size_t expected = 0;
  for (const auto& c : cases) expected += c.written ? 1 : 0;
  ASSERT_EQ(lines.size(), expected);
  EXPECT_EQ(lines[0], R"({"kind":"move","seg":1,"t":0,"x":0.5,"y":0.25})");
  EXPECT_EQ(lines[1], R"({"button":"left","kind":"down","seg":1,"t":0.6,"x":0.5,"y":0.25})");
  EXPECT_EQ(lane.counts().repeats_skipped, 2u);
  EXPECT_EQ(lane.counts().outside, 1u);
  EXPECT_EQ(lane.counts().positions, 8u);
  EXPECT_TRUE(lane.finish(std::chrono::seconds(5)));
  EXPECT_TRUE(lane.finish(std::chrono::milliseconds(0))) << "a second finish answers at once";
}

TEST(CursorLane, PicturesAreSavedOncePerFolderAndAtMost256) {
  Folder folder;
  CursorLane lane(std::make_shared<NoSource>());
  lane.open(folder.path, "rec-001", 1, Time{0}, true);
  auto& queue = *lane.queue();
  for (int i = 0; i < 257; ++i) {
    auto item = picture(0.01 * i, 0);
    item.bytes = std::make_shared<const std::vector<std::uint8_t>>(
        std::vector<std::uint8_t>{static_cast<std::uint8_t>(i & 0xFF), static_cast<std::uint8_t>(i >> 8)});
    queue.push(item);
  }
  auto again = picture(3.0, 0);
  again.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{4, 0});  // the fifth
  queue.push(again);
  ASSERT_TRUE(lane.sync(Time{4 * kSecond}, std::chrono::seconds(5)));
  // A new segment in the same folder announces the current picture at its start without saving it again.
  lane.close("rec-001", 1, Time{5 * kSecond});
  lane.open(folder.path, "rec-001", 2, Time{5 * kSecond}, true);
  queue.push(at(5.5, 0.5, 0.5));
  ASSERT_TRUE(lane.finish(std::chrono::seconds(5)));

  const auto artwork = lines_of(folder.path / "cursor-artwork.jsonl");
  ASSERT_EQ(artwork.size(), 258u) << "256 new pictures, the repeat, and the second segment's announcement";
  EXPECT_EQ(artwork[0], R"({"file":"cursor-artwork\/0001.png","h":16,"hx":1,"hy":2,"scale":2,"seg":1,"t":0,"w":16})");
  EXPECT_NE(artwork[256].find(R"("file":"cursor-artwork\/0005.png")"), std::string::npos);
  EXPECT_NE(artwork[257].find(R"("file":"cursor-artwork\/0005.png")"), std::string::npos);
  EXPECT_NE(artwork[257].find(R"("seg":2,"t":0)"), std::string::npos);
  EXPECT_TRUE(fs::exists(folder.path / "cursor-artwork" / "0256.png"));
  EXPECT_FALSE(fs::exists(folder.path / "cursor-artwork" / "0257.png"));
  std::ifstream fifth(folder.path / "cursor-artwork" / "0005.png", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(fifth), {}), std::string("\x04\x00", 2));
  EXPECT_EQ(lane.counts().pictures_saved, 256u);
  EXPECT_EQ(lane.counts().artwork_lines, 258u);
}

TEST(CursorLane, AFileThatCannotBeWrittenLeavesTheOtherAndASentence) {
  Folder folder;
  fs::create_directories(folder.path / "cursor.jsonl");  // a folder where the events log should be
  CursorLane lane(std::make_shared<NoSource>());
  lane.open(folder.path, "rec-001", 1, Time{0}, true);
  lane.queue()->push(picture(0.1, 7));
  lane.queue()->push(at(0.2, 0.5, 0.5));
  ASSERT_TRUE(lane.finish(std::chrono::seconds(5)));
  EXPECT_EQ(lines_of(folder.path / "cursor-artwork.jsonl").size(), 1u);
  const auto failures = lane.failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].rfind("The pointer log couldn't be written to " + (folder.path / "cursor.jsonl").string(), 0),
            0u)
      << failures[0];
  EXPECT_NE(failures[0].find(". The movies are still recording."), std::string::npos);
}

TEST(CursorLane, HeldItemsWaitThroughDrainsAndFinishPlacesThem) {
  Folder folder;
  CursorLane lane(std::make_shared<NoSource>());
  lane.open(folder.path, "rec-001", 1, Time{0}, true);
  auto& queue = *lane.queue();
  queue.hold_from(1, Time::from_seconds(1.0));
  queue.push(at(0.5, 0.1, 0.1));
  queue.push(at(1.5, 0.2, 0.2));
  queue.push(at(2.5, 0.3, 0.3));
  (void)lane.drain(Time{10 * kSecond});
  EXPECT_EQ(lane.counts().positions, 1u);
  ASSERT_TRUE(lane.finish(std::chrono::seconds(5)));
  EXPECT_EQ(lane.counts().positions, 3u);
  EXPECT_EQ(lines_of(folder.path / "cursor.jsonl").size(), 3u);
}

TEST(CursorLane, DrainReportsDelayChangesAndTheEndOnce) {
  CursorLane lane(std::make_shared<NoSource>());
  auto& queue = *lane.queue();
  EXPECT_FALSE(lane.drain(Time{0}).delay_changed);
  queue.set_delay(Time{100});
  const auto first = lane.drain(Time{0});
  EXPECT_TRUE(first.delay_changed);
  EXPECT_EQ(first.delay, Time{100});
  EXPECT_FALSE(lane.drain(Time{0}).delay_changed);
  queue.end("The X display connection was lost.");
  EXPECT_EQ(lane.drain(Time{0}).end, std::optional<std::optional<std::string>>("The X display connection was lost."));
  EXPECT_FALSE(lane.drain(Time{0}).end);
}

TEST(CursorLane, AThrowingSourceFailsItsStartWithTheSentenceAndIsNotCalledAgain) {
  auto source = std::make_shared<NoSource>();
  source->throws = true;
  CursorLane lane(source);
  const auto started = lane.source().start(lane.queue());
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "The pointer's reader panicked.");
  source->throws = false;
  EXPECT_FALSE(lane.source().start(lane.queue()));
  lane.source().stop();
}

}  // namespace
}  // namespace corvelin::record
