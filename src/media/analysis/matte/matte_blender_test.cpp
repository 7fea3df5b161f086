#include "media/analysis/matte/matte_blender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

extern "C" {
#include <libavutil/frame.h>
}

#include "media/image/planes/plane.h"
#include "media/io/frames/pixel_buffer.h"
#include "media/io/frames/pixel_pool.h"

namespace corvelin {
namespace {

using Bytes = MatteBlender::Bytes;

// Answers what the test sets, and records what it was asked.
struct FakeSegmenter final : PersonSegmenter {
  std::optional<PersonMask> person_answer;
  std::optional<PersonMask> instances_answer;
  std::optional<PersonMask> foreground_answer;
  std::vector<MatteQuality> qualities;
  std::vector<int> frames_seen;  // at each person call, frames seen since the last fresh state, this one included
  int since_fresh = 0;
  int instance_calls = 0;
  int foreground_calls = 0;

  std::optional<PersonMask> person(const av::platform::PixelBuffer&, MatteQuality quality) override {
    qualities.push_back(quality);
    frames_seen.push_back(++since_fresh);
    return person_answer;
  }
  std::optional<PersonMask> person_instances(const av::platform::PixelBuffer&) override {
    ++instance_calls;
    return instances_answer;
  }
  std::optional<PersonMask> foreground_subject(const av::platform::PixelBuffer&) override {
    ++foreground_calls;
    return foreground_answer;
  }
  void fresh_state() override { since_fresh = 0; }
};

struct Blender {
  FakeSegmenter* fake;
  MatteBlender blender;
};

struct Options {
  std::uint32_t width = 16, height = 12;
  MatteQuality quality = MatteQuality::accurate;
  bool props = false, props_instances = false, independent_frames = false;
};

Blender blender(const Options& o) {
  auto fake = std::make_unique<FakeSegmenter>();
  FakeSegmenter* held = fake.get();
  return {held, MatteBlender::create(std::move(fake), o.width, o.height, o.quality, o.props, o.props_instances,
                                     o.independent_frames)};
}

const av::platform::PixelBuffer& frame() {
  static const av::platform::PixelBuffer buffer(av::libav::make_frame(), 0);
  return buffer;
}

// A mask whose every level differs from its neighbours, so that any resampling shows.
ByteMask ramp(std::uint32_t width, std::uint32_t height) {
  ByteMask mask{Bytes(std::size_t{width} * height), width, height};
  for (std::size_t i = 0; i < mask.levels.size(); ++i) mask.levels[i] = static_cast<std::uint8_t>((i * 37) % 256);
  return mask;
}

FloatMask floats(std::uint32_t width, std::uint32_t height, float level) {
  return {std::vector<float>(std::size_t{width} * height, level), width, height};
}

Bytes scaled(const ByteMask& mask, std::uint32_t width, std::uint32_t height) {
  Bytes out(std::size_t{width} * height);
  EXPECT_TRUE(planes::scale(mask.levels, mask.width, mask.height, out, width, height));
  return out;
}

TEST(MatteBlender, EachQualityReachesTheSegmenter) {
  for (const MatteQuality quality : {MatteQuality::fast, MatteQuality::balanced, MatteQuality::accurate}) {
    auto [fake, b] = blender({.quality = quality});
    fake->person_answer = ramp(4, 3);
    ASSERT_TRUE(b.matte(frame()));
    EXPECT_EQ(fake->qualities, std::vector<MatteQuality>{quality});
  }
}

// Without held objects the matte is the segmentation resampled, whatever size the segmenter answers in, and
// no other question is asked.
TEST(MatteBlender, WithoutPropsTheMatteIsTheResampledSegmentation) {
  struct Case {
    std::uint32_t mask_width, mask_height;
  };
  for (const Case c : {Case{16, 12}, Case{7, 5}, Case{40, 30}}) {
    SCOPED_TRACE(c.mask_width);
    auto [fake, b] = blender({.props_instances = true});
    const ByteMask mask = ramp(c.mask_width, c.mask_height);
    fake->person_answer = mask;
    const std::optional<Bytes> matte = b.matte(frame());
    ASSERT_TRUE(matte);
    EXPECT_EQ(*matte, scaled(mask, 16, 12));
    EXPECT_EQ(fake->instance_calls + fake->foreground_calls, 0);
  }
}

// What the segmenter may answer badly: nothing, the other kind of mask, levels that don't fill the size, an
// empty mask; and a blender of no size.
TEST(MatteBlender, UnusablePersonAnswersGiveNoMatte) {
  struct Case {
    const char* name;
    std::optional<PersonMask> answer;
    std::uint32_t width = 16;
  };
  const Case cases[] = {
      {"nothing", std::nullopt},
      {"floats", floats(16, 12, 1)},
      {"short levels", ByteMask{Bytes(10, 255), 16, 12}},
      {"empty mask", ByteMask{}},
      {"zero-sized matte", ramp(4, 3), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [fake, b] = blender({.width = c.width, .props = true, .props_instances = true});
    fake->person_answer = c.answer;
    fake->instances_answer = floats(16, 12, 1);
    EXPECT_FALSE(b.matte(frame()));
  }
}

// When the object step has nothing usable the matte is the person alone, exactly, edge included.
TEST(MatteBlender, ObjectStepsWithoutAnAnswerGiveThePersonAlone) {
  struct Case {
    const char* name;
    bool instances;
    std::optional<PersonMask> answer;
  };
  const Case cases[] = {
      {"no instance", true, std::nullopt},
      {"instances as bytes", true, ramp(16, 12)},
      {"empty instances", true, FloatMask{}},
      {"instances short of their size", true, FloatMask{std::vector<float>(5, 1.0f), 16, 12}},
      {"no subject", false, std::nullopt},
      {"subject as bytes", false, ramp(16, 12)},
      {"empty subject", false, FloatMask{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [fake, b] = blender({.props = true, .props_instances = c.instances});
    const ByteMask person = ramp(8, 6);  // soft levels everywhere, which edge hardening would change
    fake->person_answer = person;
    (c.instances ? fake->instances_answer : fake->foreground_answer) = c.answer;
    const std::optional<Bytes> matte = b.matte(frame());
    ASSERT_TRUE(matte);
    EXPECT_EQ(*matte, scaled(person, 16, 12));
    EXPECT_EQ(c.instances ? fake->instance_calls : fake->foreground_calls, 1);
  }
}

// Two arms of a person with a gap between them (columns 10 to 14) on a 30 by 30 plane. A held object in the
// gap is inside the closed person and kept; one away to the right is dropped; faint instance levels go.
TEST(MatteBlender, InstancesAreKeptWhereTheClosedPersonIs) {
  constexpr std::uint32_t n = 30;
  ByteMask person{Bytes(n * n, 0), n, n};
  FloatMask instances = floats(n, n, 0);
  const auto at = [](std::uint32_t x, std::uint32_t y) { return std::size_t{y} * n + x; };
  for (std::uint32_t y = 5; y <= 25; ++y)
    for (std::uint32_t x = 5; x <= 19; ++x)
      if (x < 10 || x > 14) person.levels[at(x, y)] = 255, instances.levels[at(x, y)] = 0.2f;
  for (std::uint32_t y = 12; y <= 14; ++y)
    for (std::uint32_t x = 10; x <= 14; ++x) instances.levels[at(x, y)] = 1.0f;  // held
  for (std::uint32_t y = 12; y <= 14; ++y)
    for (std::uint32_t x = 26; x <= 28; ++x) instances.levels[at(x, y)] = 1.0f;  // away

  auto [fake, b] = blender({.width = n, .height = n, .props = true, .props_instances = true});
  fake->person_answer = person;
  fake->instances_answer = instances;
  const std::optional<Bytes> matte = b.matte(frame());
  ASSERT_TRUE(matte);
  EXPECT_EQ((*matte)[at(12, 13)], 255);  // the held object
  EXPECT_EQ((*matte)[at(12, 20)], 0);    // the gap where nothing is held
  EXPECT_EQ((*matte)[at(27, 13)], 0);    // the object away
  EXPECT_EQ((*matte)[at(7, 20)], 255);   // the person itself
  EXPECT_EQ((*matte)[at(2, 2)], 0);

  // The same plane handed out at another size.
  Bytes p(person.levels), m(n * n);
  ASSERT_TRUE(MatteBlender::float_mask(instances, m));
  const std::optional<Bytes> half = MatteBlender::props_from_planes(p, m, n, n, n / 2, n / 2);
  ASSERT_TRUE(half);
  EXPECT_EQ(half->size(), std::size_t{n / 2} * (n / 2));
  EXPECT_FALSE(MatteBlender::props_from_planes(p, m, n, n, 0, n));
}

// A 128 by 128 person: a block (columns 12 to 59, rows 12 to 80) of full level inside a soft edge ring of 120
// (outermost) and 200. At this size the region around the person reaches about 8 pixels beyond it.
TEST(MatteBlender, SubjectKeepsTouchingObjectsAndHardensTheFreeEdge) {
  constexpr std::uint32_t n = 128;
  const auto at = [](std::uint32_t x, std::uint32_t y) { return std::size_t{y} * n + x; };
  Bytes person(n * n, 0);
  for (std::uint32_t y = 12; y <= 80; ++y)
    for (std::uint32_t x = 12; x <= 59; ++x) {
      const bool outer = x == 12 || x == 59 || y == 12 || y == 80;
      const bool inner = x == 13 || x == 58 || y == 13 || y == 79;
      person[at(x, y)] = outer ? 120 : inner ? 200 : 255;
    }
  const auto square = [&](Bytes& plane, std::uint32_t x0, std::uint32_t y0, std::uint32_t side) {
    for (std::uint32_t y = y0; y < y0 + side; ++y)
      for (std::uint32_t x = x0; x < x0 + side; ++x) plane[at(x, y)] = 255;
  };

  // The subject: the person holding an object against its right side.
  Bytes holding(person);
  square(holding, 60, 40, 6);
  const Bytes held = MatteBlender::keep_subject(person, holding, n, n);
  EXPECT_EQ(held[at(63, 42)], 255);  // the held object
  EXPECT_EQ(held[at(59, 42)], 120);  // next to it the person keeps its own edge
  EXPECT_EQ(held[at(30, 30)], 255);

  // The subject is only an object far away: it is dropped, and the person's free edge hardens (120 goes,
  // 200 becomes 134).
  Bytes far(n * n, 0);
  square(far, 110, 110, 8);
  const Bytes alone = MatteBlender::keep_subject(person, far, n, n);
  EXPECT_EQ(alone[at(113, 113)], 0);
  EXPECT_EQ(alone[at(12, 40)], 0);
  EXPECT_EQ(alone[at(13, 40)], 134);
  EXPECT_EQ(alone[at(30, 30)], 255);
  EXPECT_EQ(alone[at(100, 30)], 0);

  // No subject, or one of another length: the person unchanged.
  EXPECT_EQ(MatteBlender::keep_subject(person, std::nullopt, n, n), person);
  EXPECT_EQ(MatteBlender::keep_subject(person, Bytes(10, 255), n, n), person);
}

TEST(MatteBlender, Curves) {
  struct Case {
    int level, instances, edge;
  };
  for (const Case c :
       {Case{0, 0, 0}, Case{63, 0, 0}, Case{64, 1, 0}, Case{100, 104, 0}, Case{152, 252, 0}, Case{153, 255, 0},
        Case{154, 255, 2}, Case{200, 255, 134}, Case{241, 255, 252}, Case{242, 255, 255}, Case{255, 255, 255}}) {
    const auto level = static_cast<std::uint8_t>(c.level);
    EXPECT_EQ(MatteBlender::instances_curve(level), c.instances) << c.level;
    EXPECT_EQ(MatteBlender::edge_curve(level), c.edge) << c.level;
  }
}

TEST(MatteBlender, MaskConversionsRefuseTheOtherKindAndLeaveThePlane) {
  Bytes plane(12, 7);
  EXPECT_FALSE(MatteBlender::scale(floats(4, 3, 1), plane, 4, 3));
  EXPECT_FALSE(MatteBlender::float_mask(ramp(4, 3), plane));
  EXPECT_FALSE(MatteBlender::scale(ramp(4, 3), plane, 0, 3));
  EXPECT_EQ(plane, Bytes(12, 7));

  // Clamped to 0 to 1, times 255, rounded to nearest; not a number is background.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const FloatMask mask{{-0.5f, 0.0f, 0.5f / 255, 0.51f / 255, 0.5f, 1.0f, 3.0f, nan}, 8, 1};
  Bytes bytes(8, 7);
  ASSERT_TRUE(MatteBlender::float_mask(mask, bytes));
  EXPECT_EQ(bytes, (Bytes{0, 0, 1, 1, 128, 255, 255, 0}));
}

// A pool's NV12 frame of an odd size has padded rows and a rounded-up chroma plane.
TEST(MatteBlender, CopyWritesLumaAtTheStrideWithNeutralChromaAndRec709Tags) {
  constexpr std::uint32_t width = 50, height = 5;
  const auto pool = encode::make_pool(width, height, PixelLayout::video_range_420);
  ASSERT_TRUE(pool);
  av::libav::Frame frame = pool->frame();
  ASSERT_TRUE(frame);
  ASSERT_GT(frame->linesize[0], static_cast<int>(width));
  const auto stride = static_cast<std::size_t>(frame->linesize[0]);
  std::memset(frame->data[0], 9, stride * height);
  std::memset(frame->data[1], 9, static_cast<std::size_t>(frame->linesize[1]) * 3);
  const ByteMask matte = ramp(width, height);

  ASSERT_TRUE(MatteBlender::copy(matte.levels, width, height, *frame));
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* row = frame->data[0] + y * stride;
    EXPECT_EQ(Bytes(row, row + width), Bytes(matte.levels.begin() + y * width, matte.levels.begin() + (y + 1) * width));
    EXPECT_EQ(row[width], 9) << "padding of row " << y;
  }
  const std::uint8_t* chroma = frame->data[1];
  EXPECT_EQ(Bytes(chroma, chroma + frame->linesize[1] * 3), Bytes(std::size_t(frame->linesize[1]) * 3, 128));
  EXPECT_EQ(frame->color_primaries, AVCOL_PRI_BT709);
  EXPECT_EQ(frame->color_trc, AVCOL_TRC_BT709);
  EXPECT_EQ(frame->colorspace, AVCOL_SPC_BT709);

  // A frame of another size or layout is left alone.
  EXPECT_FALSE(MatteBlender::copy(matte.levels, width - 2, height, *frame));
  const auto bgra = encode::make_pool(width, height, PixelLayout::bgra);
  av::libav::Frame other = bgra->frame();
  EXPECT_FALSE(MatteBlender::copy(matte.levels, width, height, *other));
}

TEST(MatteBlender, IndependentFramesAskForAFreshStateEveryFrame) {
  for (const bool independent : {false, true}) {
    auto [fake, b] = blender({.independent_frames = independent});
    fake->person_answer = ramp(4, 3);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(b.matte(frame()));
    EXPECT_EQ(fake->frames_seen, independent ? (std::vector<int>{1, 1, 1}) : (std::vector<int>{1, 2, 3}));
  }
}

TEST(MatteBlender, NoSegmenterGivesNoMatte) {
  MatteBlender b = MatteBlender::create(nullptr, 4, 4, MatteQuality::fast, true, false, false);
  EXPECT_FALSE(b.matte(frame()));
}

TEST(MatteBlenderDeathTest, PlanesShorterThanTheirSizeStopTheProgram) {
  const Bytes short_plane(10, 0);
  EXPECT_DEATH(MatteBlender::keep_subject(short_plane, std::nullopt, 4, 4), "a 4x4 plane needs 16 bytes");
  Bytes out(2);
  EXPECT_DEATH(MatteBlender::float_mask(floats(4, 1, 1), out), "a 4x1 plane needs 4 bytes");
}

}  // namespace
}  // namespace corvelin
