#pragma once
// The backend that runs on the processor: textures in memory, programs as row functions over the kernels,
// and a persistent worker pool that draws each target in tiles of rows, one span of pixels at a time.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "media/image/backend/backend.h"
#include "media/image/cpu/texture.h"
#include "media/image/cpu/worker_pool.h"

namespace corvelin::image {

struct CpuProgram;
struct DrawState;

struct CpuOptions {
  unsigned workers = 1;  // the drawing thread included
  // Half-float textures as floats: on the 1080p layer stack of bench/image_engine_bench.cpp, 16-bit
  // patterns cost more to convert than their smaller footprint saves.
  HalfStorage half = HalfStorage::f32;
  bool checked = false;  // verify every texel read (a debugging switch)
};

class CpuBackend final : public Backend {
 public:
  explicit CpuBackend(const CpuOptions& options);

  const AdapterInfo& adapter() const override { return adapter_; }
  DeviceErrors& errors() override { return errors_; }
  unsigned workers() const { return pool_.size(); }

  std::shared_ptr<Texture> make_texture(std::uint32_t width, std::uint32_t height, TextureFormat format) override;
  void write(Texture& texture, std::span<const std::uint8_t> data, std::size_t bytes_per_row) override;
  std::span<std::uint8_t> storage_to_fill(Texture& texture) override;
  // In place when the rows are packed, as decoders lay out pictures of most widths; never for half floats.
  std::shared_ptr<Texture> in_place(std::uint32_t width, std::uint32_t height, TextureFormat format,
                                    std::span<const std::uint8_t> data, std::size_t bytes_per_row) override;
  void read(const Texture& texture, std::span<std::uint8_t> out) override;
  void read_planes(const Texture& texture, std::span<std::uint8_t> luma, std::span<std::uint8_t> chroma) override;

  std::shared_ptr<const ProgramPlan> make_program(ProgramKind kind, std::uint32_t op, TextureFormat target) override;
  std::shared_ptr<const ProgramPlan> make_blur(std::uint32_t axis, std::uint32_t taps) override;
  std::shared_ptr<const ProgramPlan> make_fused(const std::string& program, TextureFormat target) override;

  bool run(std::span<const Draw> draws, std::span<std::uint64_t> ticks) override;
  bool reads_planes() const override;

 private:
  bool run_one(const Draw& draw);
  void draw_420(const CpuProgram& program, const DrawState& state, std::uint32_t rows_per_task, CpuTexture& target);

  AdapterInfo adapter_;
  DeviceErrors errors_;
  CpuOptions options_;
  WorkerPool pool_;
};

}  // namespace corvelin::image
