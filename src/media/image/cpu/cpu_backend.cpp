/*
 * Carries out draws on the processor and makes the textures and programs they use. Draws run one
 * after another in the order given, and each is cut into tasks for the worker pool. A draw's
 * inputs are first gathered into one state that all its tasks read, then the target's format and
 * the program decide between three ways of filling it: 4:2:0 planes, tiles or plain rows. The
 * tasks borrow that state from the stack, so the pool's run must not return before they are done.
 * Failures are recorded in the backend's errors, and drawing goes on with the next draw.
 */
#include "media/image/cpu/cpu_backend.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <string_view>

#include <fmt/format.h>

#include "media/image/cpu/cpu_program.h"
#include "media/image/cpu/fused_eval.h"
#include "media/image/kernels/ycbcr_420.h"

namespace corvelin::image {
namespace {

// About this many texels of a program that reads one input make one task (tens of microseconds): enough to
// amortise waking a worker, small enough to spread a picture over every worker.
constexpr std::uint32_t kTexelsPerTask = 16384;

// Counted from the steady clock's own start, so only the difference between two readings means
// anything.
std::uint64_t now_ns() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// A number for each draw, under which reads keep what they worked out from its inputs (see TexelSource).
std::atomic<std::uint64_t> draw_stamps{0};

// A null texture, or one of another backend, becomes an empty source and not an error. The stamp
// is set either way.
TexelSource texels_of(const std::shared_ptr<const Texture>& texture, std::atomic<bool>* fault, std::uint64_t stamp) {
  const auto* cpu = dynamic_cast<const CpuTexture*>(texture.get());
  TexelSource t = cpu != nullptr ? cpu->texels(fault) : TexelSource{};
  t.stamp = stamp;
  return t;
}

}  // namespace

CpuBackend::CpuBackend(const CpuOptions& options)
    : adapter_{"CPU", DeviceType::cpu}, errors_("CPU"), options_(options), pool_(options.workers) {}

std::shared_ptr<Texture> CpuBackend::make_texture(std::uint32_t width, std::uint32_t height, TextureFormat format) {
  std::shared_ptr<CpuTexture> texture;
  // Running out of memory leaves the pointer null, and the check below reports it together with
  // textures that came out invalid.
  try {
    texture = std::make_shared<CpuTexture>(width, height, format, options_.half);
  } catch (const std::bad_alloc&) {
  }
  if (texture == nullptr || !texture->valid()) {
    const bool fits = width > 0 && height > 0 && width <= kMaxTextureSide && height <= kMaxTextureSide;
    errors_.record(fmt::format("cannot make a {}x{} texture: {}", width, height,
                               fits ? "out of memory" : "each side must be 1 to 8192 texels"));
    // The caller gets an object even after a failure, never null; the failure itself is in the
    // recorded errors.
    if (texture == nullptr) texture = std::make_shared<CpuTexture>(0, 0, format, options_.half);
  }
  return texture;
}

void CpuBackend::write(Texture& texture, std::span<const std::uint8_t> data, std::size_t bytes_per_row) {
  // A texture of another backend is passed over without an error.
  if (auto* cpu = dynamic_cast<CpuTexture*>(&texture)) cpu->write_rows(data, bytes_per_row);
}

std::span<std::uint8_t> CpuBackend::storage_to_fill(Texture& texture) {
  auto* cpu = dynamic_cast<CpuTexture*>(&texture);
  return cpu != nullptr ? cpu->storage_to_fill() : std::span<std::uint8_t>{};
}

// Builds a texture on the caller's bytes, or gives null, with no error recorded, when they do not
// fit as they are. Only a bare pointer is handed over, so nothing here keeps the bytes alive.
std::shared_ptr<Texture> CpuBackend::in_place(std::uint32_t width, std::uint32_t height, TextureFormat format,
                                              std::span<const std::uint8_t> data, std::size_t bytes_per_row) {
  if (format == TextureFormat::rgba16f || format == TextureFormat::ycbcr420 || format == TextureFormat::ycbcr16 ||
      width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide)
    return nullptr;
  const std::uint64_t row = std::uint64_t{width} * data_texel_bytes(format);
  // Rows must follow each other without padding: 100 texels of 4 bytes need exactly 400 bytes per
  // row, and 50 such rows at least 20000 bytes. The side limits checked first keep the product far
  // from overflowing.
  if (bytes_per_row != row || data.size() < row * height) return nullptr;
  return std::make_shared<CpuTexture>(width, height, format, data.data());
}

void CpuBackend::read(const Texture& texture, std::span<std::uint8_t> out) {
  if (const auto* cpu = dynamic_cast<const CpuTexture*>(&texture)) cpu->read_rows(out);
}

void CpuBackend::read_planes(const Texture& texture, std::span<std::uint8_t> luma, std::span<std::uint8_t> chroma) {
  const auto* cpu = dynamic_cast<const CpuTexture*>(&texture);
  // Only ycbcr420 textures hold the two planes as they are asked for; the rest go through the base
  // class.
  if (cpu == nullptr || cpu->format() != TextureFormat::ycbcr420) return Backend::read_planes(texture, luma, chroma);
  cpu->read_planes(luma, chroma);
}

// The format is not used: a program works out its values as Pixels, and the target's store puts
// them into its own format.
std::shared_ptr<const ProgramPlan> CpuBackend::make_program(ProgramKind kind, std::uint32_t op, TextureFormat) {
  return library_program(kind, op);
}

std::shared_ptr<const ProgramPlan> CpuBackend::make_blur(std::uint32_t axis, std::uint32_t taps) {
  return blur_program(axis, taps);
}

std::shared_ptr<const ProgramPlan> CpuBackend::make_fused(const std::string& program, TextureFormat) {
  return fused_program(program);
}

bool CpuBackend::reads_planes() const { return true; }

bool CpuBackend::run(std::span<const Draw> draws, std::span<std::uint64_t> ticks) {
  // Each draw needs a start and an end tick, so 3 draws need room for 6. With less room no tick is
  // written at all.
  const bool timed = ticks.size() >= 2 * draws.size();
  bool ok = true;
  for (std::size_t i = 0; i < draws.size(); ++i) {
    if (timed) ticks[2 * i] = now_ns();
    // run_one stands before the && so that a draw still runs after an earlier one has failed.
    ok = run_one(draws[i]) && ok;
    if (timed) ticks[2 * i + 1] = now_ns();
  }
  return ok;
}

bool CpuBackend::run_one(const Draw& draw) {
  const auto* program = dynamic_cast<const CpuProgram*>(draw.program.get());
  auto* target = dynamic_cast<CpuTexture*>(draw.target.get());
  // Records the error, with the draw's label when it has one, and returns false so that a check
  // can fail in one statement.
  const auto fail = [&](std::string_view what) {
    errors_.record(draw.label.empty() ? std::string(what) : fmt::format("{} ({})", what, draw.label));
    return false;
  };
  if (program == nullptr || program->rows == nullptr) return fail("a draw with a program this device cannot run");
  if (target == nullptr || !target->valid()) return fail("a draw into a texture that was never made");

  std::atomic<bool> fault{false};
  // Without the checked option the sources get a null flag, and the test of `fault` at the end
  // cannot fail.
  std::atomic<bool>* checked = options_.checked ? &fault : nullptr;
  DrawState state;
  // The draw's inputs stay as they are while it runs: only its target changes.
  const std::uint64_t stamp = draw_stamps.fetch_add(1, std::memory_order_relaxed) + 1;
  // Every input slot is filled, also those the draw leaves unset, which become empty sources.
  for (std::size_t j = 0; j < kMaxInputs; ++j) {
    const DrawInput& in = draw.inputs[j];
    state.samplers[j] = {in.sampler, texels_of(in.texture, checked, stamp)};
    if (in.chroma == nullptr) continue;
    // A source read in place: the picture the size of its luma plane, converted from both planes.
    TexelSource& picture = state.samplers[j].texels;
    // The luma source has to go into planes[j] before `picture` is overwritten, because `picture`
    // then points at planes[j]. That pointer leads into `state` itself, so the state must not be
    // copied or moved after this. An empty luma source stays empty.
    state.planes[j] = {picture, texels_of(in.chroma, checked, stamp), in.conversion};
    if (!picture.empty())
      picture = {&state.planes[j], picture.width, picture.height, TexelStorage::planes420, checked, stamp};
  }
  // Parameters past kMaxParams are dropped.
  std::copy_n(draw.params.begin(), std::min(draw.params.size(), kMaxParams), state.params.begin());
  state.aux0 = texels_of(draw.aux0, checked, stamp);
  state.aux1 = texels_of(draw.aux1, checked, stamp);
  state.origin_x = draw.origin_x;
  state.origin_y = draw.origin_y;

  const std::uint32_t width = target->width();
  const std::uint32_t height = target->height();
  // A level program reads 2^(hx + hy) base texels for each texel it draws and a fused program works out each
  // of its instructions: its tasks count those, so that a small level or a costly program still spreads over
  // the workers.
  const std::uint64_t task_width =
      (std::uint64_t{width} << std::min(program->hx + program->hy, 8u)) * std::max(program->weight, 1u);
  // At weight 1 and no levels, a target 1920 wide gets 16384 / 1920 = 8 rows a task. A division
  // that gives 0 is raised to one row, and a small target is held to its height, which is at least
  // 1 since the target is valid.
  const auto rows_per_task =
      static_cast<std::uint32_t>(std::clamp<std::uint64_t>(kTexelsPerTask / task_width, 1, height));
  // Tested before the tile function, so a program that has one is still drawn through its rows
  // when the target is 4:2:0.
  if (target->format() == TextureFormat::ycbcr420) {
    draw_420(*program, state, rows_per_task, *target);
  } else if (program->tile != nullptr) {
    // A tile side of 0 leaves the choice to the draw: the full width, or the rows per task worked
    // out above.
    const std::uint32_t tile_width = program->tile_width > 0 ? std::min(program->tile_width, width) : width;
    const std::uint32_t tile_height = program->tile_height > 0 ? std::min(program->tile_height, height) : rows_per_task;
    const std::size_t across = (width + tile_width - 1) / tile_width;
    // Rounded up so that the rest gets a tile of its own: 1080 rows in tiles of 64 make 17, the
    // last with 56 rows.
    const std::size_t down = (height + tile_height - 1) / tile_height;
    pool_.run(across * down, [&](std::size_t task, unsigned) {
      // Tiles are numbered row by row. With 3 across, task 7 is column 1 of tile row 2.
      const auto x0 = static_cast<std::uint32_t>(task % across * tile_width);
      const auto y0 = static_cast<std::uint32_t>(task / across * tile_height);
      program->tile(*program, state, x0, y0, std::min(x0 + tile_width, width), std::min(y0 + tile_height, height),
                    *target);
    });
  } else {
    const std::size_t tasks = (height + rows_per_task - 1) / rows_per_task;
    pool_.run(tasks, [&](std::size_t task, unsigned) {
      // Each task has its own buffer, and no two tasks store to the same rows.
      Pixels out;
      const auto first = static_cast<std::uint32_t>(task * rows_per_task);
      const std::uint32_t last = std::min(first + rows_per_task, height);
      for (std::uint32_t y = first; y < last; ++y) {
        for (std::uint32_t x0 = 0; x0 < width; x0 += kLanes) {
          const int n = static_cast<int>(std::min<std::uint32_t>(kLanes, width - x0));
          program->rows(*program, state, x0, y, n, out);
          target->store(x0, y, n, out);
        }
      }
    });
  }
  // Looked at only after all tasks have ended. The target has been written by then, so a false
  // result does not mean it was left untouched.
  if (fault.load()) return fail("a texel read outside its texture");
  return true;
}

// The program's values go straight into the planes, a pair of plane rows at a time, with no RGBA texture
// between: plane row y (from the top) is the program's row height − 1 − y.
void CpuBackend::draw_420(const CpuProgram& program, const DrawState& state, std::uint32_t rows_per_task,
                          CpuTexture& target) {
  const std::uint32_t width = target.width();
  const std::uint32_t height = target.height();
  // Half the height rounded up: 1080 rows make 540 pairs, and 5 rows make 3, the last of them a
  // single row.
  const std::uint32_t pairs = height - height / 2;
  // Tasks are cut between pairs, since both rows of a pair go into one chroma row and two workers
  // must not share it.
  const std::uint32_t pairs_per_task = std::max<std::uint32_t>(rows_per_task / 2, 1);
  const std::size_t tasks = (pairs + pairs_per_task - 1) / pairs_per_task;
  pool_.run(tasks, [&](std::size_t task, unsigned) {
    Pixels upper;
    Pixels lower;
    const auto first = static_cast<std::uint32_t>(task * pairs_per_task);
    const std::uint32_t last = std::min(first + pairs_per_task, pairs);
    for (std::uint32_t pair = first; pair < last; ++pair) {
      const std::uint32_t top = 2 * pair;
      const bool single = top + 1 == height;
      for (std::uint32_t x0 = 0; x0 < width; x0 += kLanes) {
        const int n = static_cast<int>(std::min<std::uint32_t>(kLanes, width - x0));
        // With height 4, the first pair takes program rows 3 and 2, the second rows 1 and 0.
        program.rows(program, state, x0, height - 1 - top, n, upper);
        // Skipped for a single last row, where the unsigned subtraction would wrap: height 5 and
        // top 4 would give −1.
        if (!single) program.rows(program, state, x0, height - 2 - top, n, lower);
        // A single row stands in for its missing partner, so the chroma comes from that row alone,
        // and the null pointer says there is no second luma row to write. The chroma row starts at
        // the same offset as the luma, having half as many samples across but two values for each.
        ycbcr420_rows(upper, single ? upper : lower, n, target.luma_row(top) + x0,
                      single ? nullptr : target.luma_row(top + 1) + x0, target.cbcr_row(pair) + x0);
      }
    }
  });
}

}  // namespace corvelin::image
