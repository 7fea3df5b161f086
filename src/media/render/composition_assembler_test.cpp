#include "media/render/composition_assembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/av/leading_frames.h"

namespace corvelin::render {
namespace {

Time sec(double s) { return Time::from_seconds(s); }

TEST(CompositionAssembler, UndecodableStartTrimsTheSegment) {
  const av::leading_frames::LeadingFrameMap stretches{{{sec(1), sec(0.5)}, {sec(4), sec(1)}}};
  struct Case {
    const char* name;
    double start, duration, source_start, speed;
    bool freeze;
    std::optional<UndecodableStart> expected;  // trimmed segments hold (start, duration, source start)
  };
  const auto segment = [](double start, double duration, double source_start, double speed, bool freeze) {
    return PlannedSegment::create("c", "m", SegmentKind::Picture, sec(start), sec(duration), sec(source_start), speed,
                                  freeze);
  };
  const std::vector<Case> cases = {
      {"before every stretch", 10, 2, 0.5, 1, false, std::nullopt},
      {"at a stretch's end", 10, 2, 1.5, 1, false, std::nullopt},
      {"inside, something left", 10, 2, 1.25, 1, false,
       UndecodableStart{{sec(10), sec(0.25)}, segment(10.25, 1.75, 1.5, 1, false)}},
      {"inside at speed 2", 10, 2, 4, 2, false, UndecodableStart{{sec(10), sec(0.5)}, segment(10.5, 1.5, 5, 2, false)}},
      {"speed 0 counts as 1", 10, 2, 4, 0, false, UndecodableStart{{sec(10), sec(1)}, segment(11, 1, 5, 0, false)}},
      {"nothing left", 10, 0.2, 1.25, 1, false, UndecodableStart{{sec(10), sec(0.2)}, std::nullopt}},
      {"freeze frame is lost", 10, 2, 4.9, 1, true, UndecodableStart{{sec(10), sec(2)}, std::nullopt}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompositionAssembler::undecodable_start(segment(c.start, c.duration, c.source_start, c.speed, c.freeze),
                                                      stretches),
              c.expected)
        << c.name;

  // A negative source start is looked up at 0.
  const av::leading_frames::LeadingFrameMap at_zero{{{sec(0), sec(1)}}};
  EXPECT_EQ(CompositionAssembler::undecodable_start(segment(0, 3, -0.5, 1, false), at_zero),
            (UndecodableStart{{sec(0), sec(1.5)}, segment(1.5, 1.5, 1, 1, false)}));
}

}  // namespace
}  // namespace corvelin::render
