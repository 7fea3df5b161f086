#pragma once
// Sources, contexts and one-call compiling and drawing for the frame compiler's tests (used by *_test.cpp
// files only).

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/image/context.h"
#include "media/image/cpu/cpu_backend.h"
#include "media/image/frame.h"
#include "media/image/frame_finish.h"
#include "media/image/image.h"

namespace corvelin::image {

// Sets an environment variable for the life of the value (tests run on one thread).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_.empty()) {
      ::unsetenv(name_);
    } else {
      ::setenv(name_, old_.c_str(), 1);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::string old_;
};

// The processor backend on one thread, counting what is written into textures and the textures made by
// format, and failing runs when told: a failed run draws nothing and says so.
class TestBackend final : public Backend {
 public:
  explicit TestBackend(HalfStorage half = HalfStorage::f32) : cpu_({1, half, false}) {}

  const AdapterInfo& adapter() const override { return cpu_.adapter(); }
  DeviceErrors& errors() override { return cpu_.errors(); }
  std::shared_ptr<Texture> make_texture(std::uint32_t w, std::uint32_t h, TextureFormat f) override {
    ++made[f];
    return cpu_.make_texture(w, h, f);
  }
  void write(Texture& t, std::span<const std::uint8_t> data, std::size_t bytes_per_row) override {
    ++writes;
    cpu_.write(t, data, bytes_per_row);
  }
  std::shared_ptr<Texture> in_place(std::uint32_t w, std::uint32_t h, TextureFormat f,
                                    std::span<const std::uint8_t> data, std::size_t bytes_per_row) override {
    std::shared_ptr<Texture> t = reads_in_place ? cpu_.in_place(w, h, f, data, bytes_per_row) : nullptr;
    if (t != nullptr) ++placed;
    return t;
  }
  std::span<std::uint8_t> storage_to_fill(Texture& t) override {
    return lends_storage ? cpu_.storage_to_fill(t) : std::span<std::uint8_t>{};
  }
  void read(const Texture& t, std::span<std::uint8_t> out) override { cpu_.read(t, out); }
  std::shared_ptr<const ProgramPlan> make_program(ProgramKind kind, std::uint32_t op, TextureFormat f) override {
    return cpu_.make_program(kind, op, f);
  }
  std::shared_ptr<const ProgramPlan> make_blur(std::uint32_t axis, std::uint32_t taps) override {
    return cpu_.make_blur(axis, taps);
  }
  std::shared_ptr<const ProgramPlan> make_fused(const std::string& program, TextureFormat f) override {
    return cpu_.make_fused(program, f);
  }
  bool run(std::span<const Draw> draws, std::span<std::uint64_t> ticks) override {
    const int call = runs++;
    drawn += static_cast<int>(draws.size());
    if (fail_runs(call)) return false;
    if (error_in_run) cpu_.errors().record(error_in_run);
    return cpu_.run(draws, ticks);
  }

  bool reads_planes() const override { return planes; }

  int writes = 0;
  int placed = 0;               // textures that read their data where it lies
  bool reads_in_place = false;  // whether such textures are made, as the processor's backend makes them
  bool lends_storage = false;   // whether textures are filled in place, as the processor's backend lends them
  int runs = 0;
  int drawn = 0;        // draws run
  bool planes = false;  // whether draws may read two-plane sources in place
  std::map<TextureFormat, int> made;
  // Which calls of run (counted from 0) fail; none by default.
  std::function<bool(int)> fail_runs = [](int) { return false; };
  // An error recorded by every run, as a device would while running it.
  const char* error_in_run = nullptr;

 private:
  CpuBackend cpu_;
};

// A context drawing on one processor thread, with fused passes on or off.
inline std::shared_ptr<Context> test_context(bool fuse = true) {
  const ScopedEnv env("CORVELIN_CI_FUSE", fuse ? "1" : "0");
  return Context::create(1);
}

// A context over a test backend, with fused passes on or off.
inline std::shared_ptr<Context> test_context(std::unique_ptr<TestBackend> backend, bool fuse = true) {
  const ScopedEnv env("CORVELIN_CI_FUSE", fuse ? "1" : "0");
  return Context::create(std::move(backend));
}

// An RGBA float source whose texel (x, y) (rows top first) is f(x, y), premultiplied as given.
template <class F>
Image float_source(std::uint32_t w, std::uint32_t h, F f) {
  std::vector<float> values;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const Vec4 v = f(x, y);
      values.insert(values.end(), v.begin(), v.end());
    }
  }
  return Image::bitmap_f32(w, h, std::move(values));
}

inline Image grey_source(std::uint32_t w, std::uint32_t h, float value = 0.5f) {
  return float_source(w, h, [value](auto, auto) { return Vec4{value, value, value, 1}; });
}

// A two-plane 4:2:0 picture of one luma and one chroma value, rows padded to `stride` bytes.
inline DecodedFrame nv12_frame(std::uint32_t w, std::uint32_t h, std::uint8_t luma = 128, std::uint8_t chroma = 128,
                               std::size_t stride = 0) {
  const std::size_t cw = w - w / 2;
  const std::size_t ch = h - h / 2;
  const std::size_t luma_row = std::max<std::size_t>(stride, w);
  const std::size_t chroma_row = std::max<std::size_t>(stride, 2 * cw);
  DecodedFrame f;
  f.width = w;
  f.height = h;
  f.planes = {Plane{std::vector<std::uint8_t>(luma_row * h, luma), luma_row},
              Plane{std::vector<std::uint8_t>(chroma_row * ch, chroma), chroma_row}};
  return f;
}

inline Image decoded_source(DecodedFrame frame) {
  const std::uint32_t w = frame.width;
  const std::uint32_t h = frame.height;
  return Image::source(SourcePixels{SourcePixels::Decoded{std::move(frame)}}, w, h);
}

// One frame being compiled, holding its context's pool.
struct Compiling {
  explicit Compiling(std::shared_ptr<Context> c, bool dry_run = false)
      : context(std::move(c)), pool(context->pool_for_frame()), frame(*context, pool, dry_run) {}

  std::vector<const Pass*> passes(PassProgram program) const {
    std::vector<const Pass*> found;
    for (const Pass& p : frame.passes()) {
      if (p.program == program) found.push_back(&p);
    }
    return found;
  }

  std::shared_ptr<Context> context;
  Context::PoolLock pool;
  Frame frame;
};

// An output texture in the given format placed over the integral rectangle r.
inline Tex output_over(Context& context, const Rect& r, TextureFormat format = TextureFormat::rgba32f) {
  const auto texture = context.backend().make_texture(texture_side(r.width), texture_side(r.height), format);
  return Tex::owned(texture).placed(r.x, r.y, 1, 1);
}

// Compiles image over r into an output, fused or through one plain pass at the root, runs it, publishes
// its sources' textures and gives the output's texels, rows bottom first.
inline std::vector<Vec4> draw(const std::shared_ptr<Context>& shared, const Image& image, const Rect& r,
                              bool fused = true) {
  Context& context = *shared;
  const Tex out = output_over(context, r);
  {
    Compiling c(shared);
    if (fused) {
      c.frame.fused_into(out, TextureFormat::rgba32f, c.frame.fuse(image, r));
    } else {
      c.frame.pass_into(out, TextureFormat::rgba32f, op_number(Op::read), {c.frame.view(image, r)});
    }
    FinishedFrame done = std::move(c.frame).finish();
    for (const bool ran : done.run(context.backend(), context.profile())) EXPECT_TRUE(ran);
    publish_leaves(std::move(done.uploads.leaves));
    publish_kept_blurs(std::move(done.uploads.blurs));
  }
  std::vector<Vec4> texels(std::size_t{out.width()} * out.height());
  context.backend().read(*out.texture(), {reinterpret_cast<std::uint8_t*>(texels.data()), texels.size() * 16});
  return texels;
}

}  // namespace corvelin::image
