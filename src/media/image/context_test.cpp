/*
 * Tests the context's bookkeeping: which textures the pool keeps, which programs are made again,
 * and how idle time is measured. Most of it runs on a backend that stores no pixels and only
 * counts the textures and programs it is asked for, so a test can tell a reused object from a new
 * one by the counts. Time comes from a field that the test moves by hand, so nothing here sleeps.
 * The processor's own backend appears only where the adapter is checked.
 */
#include "media/image/context.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/render/decode/idle_trim.h"

namespace corvelin::image {
namespace {

using namespace std::chrono_literals;

// Textures without storage and programs that do nothing: enough for the pool's and the caches' books.
class BookTexture final : public Texture {
 public:
  BookTexture(std::uint32_t w, std::uint32_t h, TextureFormat f) : Texture(w, h, f) {}
  bool valid() const override { return true; }
};

// Reads, writes and draws do nothing here. The two counters go up by one for each object made, so
// a cache hit shows as a counter that stays put.
class BookBackend final : public Backend {
 public:
  const AdapterInfo& adapter() const override { return adapter_; }
  DeviceErrors& errors() override { return errors_; }
  std::shared_ptr<Texture> make_texture(std::uint32_t w, std::uint32_t h, TextureFormat f) override {
    ++textures_made;
    return std::make_shared<BookTexture>(w, h, f);
  }
  void write(Texture&, std::span<const std::uint8_t>, std::size_t) override {}
  void read(const Texture&, std::span<std::uint8_t>) override {}
  std::shared_ptr<const ProgramPlan> make_program(ProgramKind, std::uint32_t, TextureFormat) override {
    ++programs_made;
    return std::make_shared<ProgramPlan>();
  }
  std::shared_ptr<const ProgramPlan> make_blur(std::uint32_t, std::uint32_t) override {
    ++programs_made;
    return std::make_shared<ProgramPlan>();
  }
  std::shared_ptr<const ProgramPlan> make_fused(const std::string&, TextureFormat) override {
    ++programs_made;
    return std::make_shared<ProgramPlan>();
  }
  bool run(std::span<const Draw>, std::span<std::uint64_t>) override { return true; }

  int textures_made = 0;
  int programs_made = 0;

 private:
  AdapterInfo adapter_{"book", DeviceType::gpu};
  DeviceErrors errors_{"book"};
};

// The context owns the backend; the raw pointer beside it is for reading the counters and is good
// only while the context lives.
struct Books {
  std::shared_ptr<Context> context;
  BookBackend* backend;
  std::chrono::steady_clock::time_point now{};
};

// Returned on the heap because the clock captures the address of the Books. Were the struct
// returned by value and moved, the clock would go on reading the old one's time.
std::unique_ptr<Books> books() {
  auto b = std::make_unique<Books>();
  auto backend = std::make_unique<BookBackend>();
  b->backend = backend.get();
  Books* raw = b.get();
  b->context = Context::create(std::move(backend), [raw] { return raw->now; });
  return b;
}

// Makes a new string on every call, so two calls with the same text give different pointers. A
// cache hit between them shows that the content is compared.
Context::ProgramText text(const char* s) { return std::make_shared<const std::string>(s); }

TEST(Context, FuseSwitch) {
  EXPECT_TRUE(fuse_allowed(nullptr));
  EXPECT_FALSE(fuse_allowed("0"));
  // Only the single character 0 turns the switch off; an empty value, a doubled zero or a leading
  // space leaves it on.
  for (const char* on : {"00", "false", "", "1", " 0"}) EXPECT_TRUE(fuse_allowed(on)) << '"' << on << '"';
}

TEST(Context, AFreshContext) {
  const auto a = books();
  const auto b = books();
  // The count is shared by the process and other tests draw from it too, so only the step between
  // two contexts made back to back is fixed, not the numbers themselves.
  EXPECT_EQ(b->context->number(), a->context->number() + 1);
  Context& c = *a->context;
  EXPECT_EQ(c.trim_pool(), 0u);
  EXPECT_EQ(c.pool_held().textures, 0u);
  EXPECT_EQ(c.generation(), 0u);
  EXPECT_EQ(c.raise_generation(), 1u);
  EXPECT_EQ(c.generation(), 1u);
  EXPECT_EQ(c.chunk_budget(), 400'000'000u);
  EXPECT_EQ(c.adapter().name, "book");

  // On the processor the adapter is the CPU.
  const auto cpu = Context::create(3);
  EXPECT_EQ(cpu->adapter().type, DeviceType::cpu);
  EXPECT_EQ(cpu->adapter().name, "CPU");
}

TEST(Context, PoolRecyclesBetweenFrames) {
  const auto b = books();
  Context& c = *b->context;
  const TexKey key{64, 32, TextureFormat::rgba16f, 0};
  std::shared_ptr<Texture> first, second;
  {
    // Declared before the textures, the lock is released after them: they are dropped while the
    // frame still holds the pool.
    auto frame = c.pool_for_frame();
    const Tex t1 = c.pooled_texture(frame, key);
    const Tex t2 = c.pooled_texture(frame, key);
    const Tex elsewhere = t2.placed(5, 6, 2, 2);  // the same texture placed again
    // These keep the Texture, not the Tex, so they do not hold back its return to the pool. They
    // also keep the addresses from being used again, which makes the comparisons further down
    // sound.
    first = t1.texture();
    second = t2.texture();
    EXPECT_EQ(elsewhere.texture(), second);
    EXPECT_EQ(elsewhere.width(), 64u);
  }
  // Dropped textures wait in the recycler, then move into the pool when the next frame begins.
  EXPECT_EQ(c.pool_held().textures, 2u);
  // An rgba16f texel takes 8 bytes, so each texture is 64 × 32 × 8 = 16384 bytes and the two make
  // 32768.
  EXPECT_EQ(c.pool_held().bytes, 2u * 64 * 32 * 8);
  {
    auto frame = c.pool_for_frame();
    EXPECT_EQ(frame.pool().bytes, 2u * 64 * 32 * 8);
    // The last given back is the first taken; a key of another kind makes a new texture.
    const Tex again = c.pooled_texture(frame, key);
    EXPECT_TRUE(again.texture() == first || again.texture() == second);
    // Taking one texture out leaves the bytes of the other, 16384, in the pool.
    EXPECT_EQ(frame.pool().bytes, 64u * 32 * 8);
    const Tex other = c.pooled_texture(frame, {64, 32, TextureFormat::rgba16f, 1});
    EXPECT_NE(other.texture(), first);
    EXPECT_NE(other.texture(), second);
  }
  // Two were made in the first frame and one for the other key; the reused one adds nothing.
  EXPECT_EQ(b->backend->textures_made, 3);
  EXPECT_EQ(c.pool_held().textures, 3u);
  EXPECT_EQ(c.trim_pool(), 3u * 64 * 32 * 8);
  EXPECT_EQ(c.pool_held().textures, 0u);
  EXPECT_EQ(c.pool_held().bytes, 0u);
}

TEST(Context, PoolIsEmptiedAboveItsCap) {
  for (const bool over : {false, true}) {
    const auto b = books();
    Context& c = *b->context;
    {
      auto frame = c.pool_for_frame();
      // 8192 × 8192 texels of 16 bytes are 2^30 bytes. One more rgba8 texel adds 4 and puts the
      // total over the cap.
      const Tex gib = c.pooled_texture(frame, {8192, 8192, TextureFormat::rgba32f, 0});  // exactly 1 GiB
      if (over) (void)c.pooled_texture(frame, {1, 1, TextureFormat::rgba8, 0});
    }
    EXPECT_EQ(c.pool_held().bytes, (1ull << 30) + (over ? 4 : 0));
    { auto frame = c.pool_for_frame(); }
    // The cap is looked at when a frame takes the pool, not when textures come back. Exactly 1 GiB
    // is kept; 4 bytes more and everything goes, not just the excess.
    EXPECT_EQ(c.pool_held().bytes, over ? 0 : 1ull << 30) << over;
  }
}

TEST(Context, ProgramsAreMadeOnce) {
  const auto b = books();
  Context& c = *b->context;
  EXPECT_EQ(c.pipeline(ProgramKind::halve, 7, TextureFormat::rgba16f),
            c.pipeline(ProgramKind::halve, 0, TextureFormat::rgba16f));
  EXPECT_NE(c.pipeline(ProgramKind::op, 7, TextureFormat::rgba16f),
            c.pipeline(ProgramKind::op, 8, TextureFormat::rgba16f));
  EXPECT_NE(c.pipeline(ProgramKind::op, 7, TextureFormat::rgba16f),
            c.pipeline(ProgramKind::op, 7, TextureFormat::rgba8));
  EXPECT_NE(c.pipeline(ProgramKind::halve_level, 9, TextureFormat::rgba16f),
            c.pipeline(ProgramKind::halve_level, 10, TextureFormat::rgba16f));
  EXPECT_EQ(c.blur_pipeline(1, 14), c.blur_pipeline(1, 14));
  EXPECT_NE(c.blur_pipeline(0, 14), c.blur_pipeline(1, 14));
  // One for halve, three for op (two ops, and one of them in a second format), two for halve_level
  // and two for the blurs.
  EXPECT_EQ(b->backend->programs_made, 8);

  // Fused programs are keyed by their text, whichever string holds it.
  EXPECT_FALSE(c.has_fused(text("v1"), TextureFormat::rgba16f));
  const auto plan = c.fused_pipeline(text("v1"), TextureFormat::rgba16f);
  EXPECT_TRUE(c.has_fused(text("v1"), TextureFormat::rgba16f));
  EXPECT_FALSE(c.has_fused(text("v1"), TextureFormat::rgba8));
  EXPECT_EQ(c.fused_pipeline(text("v1"), TextureFormat::rgba16f), plan);
  c.make_fused_in_background(text("v1"), TextureFormat::rgba16f);  // there already
  EXPECT_EQ(b->backend->programs_made, 9);
  c.make_fused_in_background(text("v2"), TextureFormat::rgba16f);
  // There at once, with no waiting, because the call prepares the program before it returns.
  EXPECT_TRUE(c.has_fused(text("v2"), TextureFormat::rgba16f));
  EXPECT_EQ(b->backend->programs_made, 10);
}

TEST(Context, IdleTime) {
  const auto b = books();
  Context& c = *b->context;
  {
    auto frame = c.pool_for_frame();
    const Tex t = c.pooled_texture(frame, {4, 4, TextureFormat::rgba16f, 0});
  }
  b->now += 4900ms;
  EXPECT_EQ(c.idle_for(), 4900ms);
  EXPECT_EQ(idle_trim::trim_if_idle(c), 0u);  // not yet 5 whole seconds
  EXPECT_EQ(c.pool_held().textures, 1u);
  b->now += 100ms;
  // 4900 ms and 100 ms make the full 5 seconds, and the one 4 × 4 texture gives back 128 bytes.
  EXPECT_EQ(idle_trim::trim_if_idle(c), 4u * 4 * 8);
  EXPECT_EQ(c.pool_held().textures, 0u);
  // Taking the pool for a frame stamps the time.
  { auto frame = c.pool_for_frame(); }
  EXPECT_EQ(c.idle_for(), 0ms);
}

TEST(Context, SharedContext) {
  Context& shared = Context::shared();
  EXPECT_EQ(&Context::shared(), &shared);
  // Asked after shared() on purpose: before the context is made this would be null.
  EXPECT_EQ(Context::shared_if_made(), &shared);
  EXPECT_EQ(shared.adapter().type, DeviceType::cpu);
}

}  // namespace
}  // namespace corvelin::image
