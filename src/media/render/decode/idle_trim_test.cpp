/*
 * Runs the trimmer by hand, one call per pretend second, over a counting decoder and a real image
 * context on the processor backend. The context reads its time from the fixture, so a test ages
 * the pool by adding to that time and never sleeps. The returned lines and the recorded limits
 * show what each call did; the trimmer counts its own calls, so their number and order matter.
 */
#include "media/render/decode/idle_trim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "media/image/context.h"
#include "media/image/cpu/cpu_backend.h"
#include "media/render/testing/frame_composer_test_support.h"

namespace corvelin::idle_trim {
namespace {

using namespace std::chrono_literals;

TEST(IdleTrim, Settings) {
  struct Case {
    const char* trim;
    const char* log;
    bool enabled;
    std::uint64_t period;
  };
  // 18446744073709551615 is the largest 64-bit value and is kept as a period; one more overflows
  // and turns the log off.
  const Case cases[] = {
      {nullptr, nullptr, true, 0},
      {"0", nullptr, false, 0},
      {"00", "10", true, 10},
      {"1", "+10", true, 10},
      {"", "0", true, 0},
      {"no", "-5", true, 0},
      {nullptr, "ten", true, 0},
      {nullptr, "+", true, 0},
      {nullptr, "", true, 0},
      {nullptr, "++1", true, 0},
      {nullptr, "18446744073709551615", true, 18446744073709551615u},
      {nullptr, "18446744073709551616", true, 0},
      {nullptr, " 10", true, 0},
  };
  for (const Case& c : cases) {
    const Settings s = settings_from(c.trim, c.log);
    EXPECT_EQ(s.enabled, c.enabled) << (c.trim ? c.trim : "(unset)");
    EXPECT_EQ(s.memory_log_period, c.period) << (c.log ? c.log : "(unset)");
  }
}

class CountingDecoder final : public composer_test::StubDecoder {
 public:
  std::size_t to_close = 0;
  std::vector<std::chrono::steady_clock::duration> limits;
  std::size_t close_idle(std::chrono::steady_clock::duration idle) override {
    limits.push_back(idle);
    // The count is reported once and then falls back to zero, so a release line can't repeat on
    // the next call.
    return std::exchange(to_close, 0);
  }
  std::size_t open_readers() const override { return 3; }
};

struct Fixture {
  // The context's clock reads this through the captured this pointer, so the fixture must stay at
  // one address.
  std::chrono::steady_clock::time_point now{};
  std::shared_ptr<image::Context> context =
      image::Context::create(std::make_unique<image::CpuBackend>(image::CpuOptions{}), [this] { return now; });
  CountingDecoder decoder;

  // One 512 x 512 half-float texture (2 MB) left in the pool.
  void draw() {
    auto frame = context->pool_for_frame();
    // 512 × 512 pixels of 8 bytes are 2,097,152 bytes, which the log's whole division shows as
    // exactly 2 MB.
    context->pooled_texture(frame, {512, 512, image::TextureFormat::rgba16f, 0});
  }
};

TEST(IdleTrim, NothingBeforeTheContextIsMade) {
  Fixture f;
  Trimmer trimmer(Settings{true, 1});
  f.decoder.to_close = 2;
  EXPECT_TRUE(trimmer.second(f.decoder, nullptr).empty());
  EXPECT_TRUE(f.decoder.limits.empty());  // readers are not closed either
}

TEST(IdleTrim, ReleaseAndSummaryLines) {
  Fixture f;
  // With a period of 3 the summary falls on calls 3 and 6, whatever the context's clock says.
  Trimmer trimmer(Settings{true, 3});
  f.draw();
  f.now += 4900ms;
  // Second 1: nothing idle long enough and nothing closed, so no release line.
  EXPECT_TRUE(trimmer.second(f.decoder, f.context.get()).empty());
  EXPECT_EQ(f.decoder.limits, std::vector<std::chrono::steady_clock::duration>{5s});
  f.decoder.to_close = 2;
  // Second 2: two readers closed, the pool still young.
  EXPECT_EQ(trimmer.second(f.decoder, f.context.get()),
            std::vector<std::string>{"corvelin: idle trim closed 2 readers, let go of 0 MB of textures and staging"});
  // Second 3: the summary, then the pool trimmed at 5 s.
  EXPECT_EQ(trimmer.second(f.decoder, f.context.get()),
            std::vector<std::string>{"corvelin: memory pool 1 textures 2 MB, staging 0 buffers 0 MB, direct readers 3, "
                                     "idle 4.9 s"});
  // Idle time is now exactly 5 s, and the limit is inclusive, so the next call trims.
  f.now += 100ms;
  EXPECT_EQ(trimmer.second(f.decoder, f.context.get()),
            std::vector<std::string>{"corvelin: idle trim closed 0 readers, let go of 2 MB of textures and staging"});
  // Call 5 has nothing left to release and is no multiple of 3. Call 6 still reports 5.0 s, since
  // trimming does not count as drawing.
  EXPECT_TRUE(trimmer.second(f.decoder, f.context.get()).empty());
  EXPECT_EQ(trimmer.second(f.decoder, f.context.get()),
            std::vector<std::string>{
                "corvelin: memory pool 0 textures 0 MB, staging 0 buffers 0 MB, direct readers 3, idle 5.0 s"});
}

TEST(IdleTrim, WithoutTheLogNothingIsPrinted) {
  Fixture f;
  Trimmer trimmer(Settings{true, 0});
  f.draw();
  f.now += 5s;
  f.decoder.to_close = 1;
  // The lines are empty because the log is off, but the trim runs before that check, as the empty
  // pool shows.
  EXPECT_TRUE(trimmer.second(f.decoder, f.context.get()).empty());
  EXPECT_EQ(f.context->pool_held().textures, 0u);
}

}  // namespace
}  // namespace corvelin::idle_trim
