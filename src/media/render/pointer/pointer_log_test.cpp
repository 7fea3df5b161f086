/*
 * Checks the log readers line by line, then the cache built on them. The reader tests feed text
 * straight in, with a real picture in a scratch folder for the artworks. The cache tests write
 * real files, because the cache goes by their stamps, and compare shared pointers: the same
 * pointer means that the log was not parsed again.
 */
#include "media/render/pointer/pointer_log.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/io/testing/still_test_support.h"
#include "media/render/pointer/pointer_log_cache.h"

namespace corvelin {
namespace {

using av::platform::testing::ScratchFolder;
using Kind = PointerEventKind;

std::vector<std::string_view> lines_of(std::string_view bytes) { return pointer_log_reader::lines(bytes); }

TEST(PointerLog, LinesSkipBlanksAndLeadingSpace) {
  // Only leading space goes: the tab and space before b are dropped, while the space and carriage
  // return after it stay.
  EXPECT_EQ(lines_of("a\r\n\n   \n\t b \r\n\r\nc"), (std::vector<std::string_view>{"a\r", "b \r", "c"}));
  EXPECT_TRUE(lines_of("").empty());
  EXPECT_TRUE(lines_of("\n\n \r\n").empty());
}

TEST(PointerLog, EventLines) {
  struct Case {
    const char* line;
    std::optional<PointerEvent> event;
  };
  // The first five lines are kept and the rest skipped. Among the kept ones, a carriage return at
  // the end and an unknown key do no harm, and a negative time becomes 0 while positions outside
  // the picture stay as they are. Among the skipped ones, 1e999 is too large for a double and 0.5
  // is no whole segment.
  const std::vector<Case> cases = {
      {R"({"seg":2,"t":1.5,"kind":"move","x":0.25,"y":0.75})", PointerEvent{2, 1.5, 0.25, 0.75, Kind::move}},
      {"{\"seg\":0,\"t\":1,\"kind\":\"down\",\"x\":0,\"y\":0}\r", PointerEvent{0, 1, 0, 0, Kind::down}},
      {R"({"seg":0,"t":-0.5,"kind":"up","x":1.25,"y":-0.5,"button":"left"})", PointerEvent{0, 0, 1.25, -0.5, Kind::up}},
      {R"({"seg":0,"t":1,"kind":"move","x":0,"y":0,"offDisplay":false})", PointerEvent{0, 1, 0, 0, Kind::move}},
      {R"({"seg":0,"t":1,"kind":"move","x":0,"y":0,"offDisplay":null})", PointerEvent{0, 1, 0, 0, Kind::move}},
      {R"({"seg":0,"t":1,"kind":"move","x":0,"y":0,"offDisplay":true})", std::nullopt},
      {R"({"seg":0,"t":1,"kind":"move","x":0,"y":0,"offDisplay":0})", std::nullopt},
      {R"({"seg":0,"t":1,"kind":"MOVE","x":0,"y":0})", std::nullopt},
      {R"({"seg":0,"t":1,"kind":"click","x":0,"y":0})", std::nullopt},
      {R"({"seg":0,"t":1,"x":0,"y":0})", std::nullopt},
      {R"({"seg":0,"t":1,"kind":"move","x":"0","y":0})", std::nullopt},
      {R"({"seg":0,"t":1,"kind":"move","y":0})", std::nullopt},
      {R"({"seg":0.5,"t":1,"kind":"move","x":0,"y":0})", std::nullopt},
      {R"({"t":1,"kind":"move","x":0,"y":0})", std::nullopt},
      {R"({"seg":0,"t":"1","kind":"move","x":0,"y":0})", std::nullopt},
      {R"({"seg":0,"t":1e999,"kind":"move","x":0,"y":0})", std::nullopt},
      {R"({"seg":0,"t":1,"kind":"move","x":0,"y":1e999})", std::nullopt},
      {R"([{"seg":0,"t":1,"kind":"move","x":0,"y":0}])", std::nullopt},
      {R"({"seg":0,"t":1,"kind":"move","x":0,)", std::nullopt},
      {"\xff\xfe", std::nullopt},
  };
  for (const Case& c : cases) {
    // Each line is a log of its own, so a skipped line must give an empty list.
    const auto events = pointer_log_reader::events(c.line);
    EXPECT_EQ(events, c.event ? std::vector<PointerEvent>{*c.event} : std::vector<PointerEvent>{}) << c.line;
  }
}

TEST(PointerLog, EventsSortBySegmentThenTimeStably) {
  // Segment 1 has the earliest time but comes last, since the segment is compared first. The two
  // events at time 1 tie and keep their file order, 0.3 before 0.4.
  const std::string log = R"({"seg":1,"t":0.5,"kind":"move","x":0.1,"y":0})"
                          "\n"
                          R"({"seg":0,"t":2,"kind":"move","x":0.2,"y":0})"
                          "\n"
                          R"({"seg":0,"t":1,"kind":"move","x":0.3,"y":0})"
                          "\n"
                          R"({"seg":0,"t":1,"kind":"down","x":0.4,"y":0})"
                          "\n";
  // Each event has its own x, which serves as its name in the expected order.
  std::vector<double> xs;
  for (const PointerEvent& e : pointer_log_reader::events(log)) xs.push_back(e.x);
  EXPECT_EQ(xs, (std::vector<double>{0.3, 0.4, 0.2, 0.1}));
}

// Supplies the fields that most cases share. The line feed at the end lets two results be joined
// into one log.
std::string artwork_line(const std::string& rest) { return R"({"seg":0,"t":0.5,"hx":1,"hy":2,)" + rest + "}\n"; }

TEST(PointerLog, ArtworkLines) {
  const ScratchFolder folder("pointer-artwork");
  av::platform::testing::PngSpec spec;
  spec.width = 4;
  spec.height = 3;
  // Four bytes for each of the 4 * 3 pixels.
  spec.rows.assign(4 * 3 * 4, 255);
  av::platform::testing::write_file(folder / "arrow.png", av::platform::testing::png_bytes(spec));
  struct Case {
    std::string line;
    bool kept;
  };
  // The first two cases name the same picture, once relative to the folder and once by its full
  // path. Each later case spoils one field. The last is written out in full because the helper
  // would put in a numeric hx.
  const std::vector<Case> cases = {
      {artwork_line(R"("file":"arrow.png","w":2,"h":1.5,"scale":2)"), true},
      {artwork_line(R"("file":")" + (folder / "arrow.png").string() + R"(","w":2,"h":1.5,"scale":2)"), true},
      {artwork_line(R"("file":"arrow.png","w":2,"h":1.5,"scale":0)"), false},
      {artwork_line(R"("file":"arrow.png","w":0,"h":1.5,"scale":2)"), false},
      {artwork_line(R"("file":"arrow.png","w":2,"h":-1,"scale":2)"), false},
      {artwork_line(R"("file":"","w":2,"h":1.5,"scale":2)"), false},
      {artwork_line(R"("file":"missing.png","w":2,"h":1.5,"scale":2)"), false},
      {artwork_line(R"("file":7,"w":2,"h":1.5,"scale":2)"), false},
      {artwork_line(R"("file":"arrow.png","h":1.5,"scale":2)"), false},
      {R"({"seg":0,"t":0.5,"hx":"1","hy":2,"file":"arrow.png","w":2,"h":1.5,"scale":2})", false},
  };
  for (const Case& c : cases) {
    const auto artworks = pointer_log_reader::artworks(c.line, folder.path());
    // An assertion that stops the test, since reading artworks[0] below needs a list that isn't
    // empty.
    ASSERT_EQ(artworks.size(), c.kept ? 1u : 0u) << c.line;
    if (!c.kept) continue;
    const PointerArtwork& a = artworks[0];
    // The extent is in pixels, 4 by 3, and not the 2 by 1.5 points given in the line.
    EXPECT_EQ(a.image.extent(), (Rect{0, 0, 4, 3}));
    EXPECT_EQ(a.time, 0.5);
    EXPECT_EQ(a.hotspot_x, 1);
    EXPECT_EQ(a.hotspot_y, 2);
    EXPECT_EQ(a.scale, 2);
  }
  // A bad picture leaves out only its own line.
  const auto mixed = pointer_log_reader::artworks(artwork_line(R"("file":"missing.png","w":2,"h":1.5,"scale":2)") +
                                                      artwork_line(R"("file":"arrow.png","w":2,"h":1.5,"scale":3)"),
                                                  folder.path());
  ASSERT_EQ(mixed.size(), 1u);
  // The scale of 3 shows that the second line is the one kept.
  EXPECT_EQ(mixed[0].scale, 3);
}

TEST(PointerLogCache, ReadsEachVersionOfALogOnce) {
  const ScratchFolder folder("pointer-cache");
  const auto path = folder / "cursor.jsonl";
  // A cache of its own rather than the shared one, so other tests can't have filled it.
  PointerLogCache cache;
  // Missing: empty and not remembered, so the log is read once it appears.
  EXPECT_TRUE(cache.events(path)->empty());
  const std::string line = R"({"seg":0,"t":1,"kind":"move","x":0.5,"y":0.5})"
                           "\n";
  av::platform::testing::write_file(path, {line.begin(), line.end()});
  // The earlier empty answer must not be served again now that the file exists.
  const PointerEvents first = cache.events(path);
  EXPECT_EQ(first->size(), 1u);
  EXPECT_EQ(cache.events(path), first);  // the same shared list
  // A line appended: a new list, while the old holder keeps its own.
  const std::string two = line + line;
  // The doubled size changes the stamp even if both writes fall on the same modification time.
  av::platform::testing::write_file(path, {two.begin(), two.end()});
  const PointerEvents second = cache.events(path);
  EXPECT_EQ(second->size(), 2u);
  EXPECT_EQ(first->size(), 1u);
  // Unusable contents are remembered under their stamp like any other.
  const auto bad = folder / "bad.jsonl";
  // A lone x is not JSON, so the log has a line but no usable event.
  av::platform::testing::write_file(bad, {'x', '\n'});
  const PointerEvents empty = cache.events(bad);
  EXPECT_TRUE(empty->empty());
  // Equal pointers show that the empty list came from the cache; a missing file would get a new
  // list on each call.
  EXPECT_EQ(cache.events(bad), empty);
}

TEST(PointerLogCache, KeepsTheLogsUsedLast) {
  const ScratchFolder folder("pointer-cache-bound");
  // Room for two logs, so the third one forces an entry out.
  PointerLogCache cache(2);
  std::vector<std::filesystem::path> paths;
  for (int i = 0; i < 3; ++i) {
    paths.push_back(folder / ("log" + std::to_string(i)));
    // A lone line feed gives an empty list, which is enough here because only the identity of the
    // lists is compared.
    av::platform::testing::write_file(paths.back(), {'\n'});
  }
  // The uses count up as a 1, b 2, then a 3, so b holds the smallest count when the third log
  // arrives.
  const PointerEvents a = cache.events(paths[0]);
  const PointerEvents b = cache.events(paths[1]);
  EXPECT_EQ(cache.events(paths[0]), a);  // used: now the newest
  cache.events(paths[2]);                // pushes out the least recently used, b
  EXPECT_EQ(cache.events(paths[0]), a);
  // Holding `b` keeps the old list alive, so a new list can't have the same address by chance.
  EXPECT_NE(cache.events(paths[1]), b);  // read again
}

}  // namespace
}  // namespace corvelin
