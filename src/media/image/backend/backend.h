#pragma once
// The seam between the engine and what runs its pictures. A backend owns textures and prepared programs
// and runs draws: one prepared program into one target texture, reading up to eight inputs through
// sampler descriptions, up to 96 parameter vectors and two auxiliary textures. The frame compiler's passes
// become draws; a backend knows nothing of images or frames.
//
// Failures never stop anything and never throw: a texture that cannot be made comes back invalid (it
// reads as transparent and takes no writes), a draw that cannot run is skipped, and either is recorded in
// the backend's error record, which the read-back check consults.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "media/image/kernels/sampler.h"
#include "media/image/kernels/vec4.h"

namespace corvelin::image {

// ycbcr420: a target that keeps what is drawn into it as 8-bit video-range BT.709 4:2:0, the luma plane
// (width × height bytes) and then the interleaved CbCr plane (ceil(width / 2) × ceil(height / 2) pairs),
// rows top first. Each texel drawn is first stored as a half-float texel would be.
// ycbcr16: a picture scaled from 8-bit planes and kept at 16 bits, its chroma at every texel, which reads as the
// RGBA its conversion gives (the layout: Ycbcr16Header in kernels/nv12_read.h, then the planes). It is filled
// through Backend::storage_to_fill alone.
enum class TextureFormat : std::uint8_t { rgba16f, rgba32f, rgba8, bgra8, r8, rg8, ycbcr420, ycbcr16 };

// The bytes a texel counts for in the texture pool's estimate: 8 for half-float RGBA, 16 for float RGBA,
// 6 for ycbcr16, 4 for every other format.
std::uint64_t pool_texel_bytes(TextureFormat format);

// The bytes of one texel as it is written and read: r8 1, rg8 2, rgba8 and bgra8 4, rgba16f 8 (half-float
// patterns), rgba32f 16; ycbcr420 and ycbcr16, whose texels are not stored one by one, 0.
std::uint32_t data_texel_bytes(TextureFormat format);

// The bytes of a whole texture as it is written and read.
std::uint64_t texture_bytes(std::uint32_t width, std::uint32_t height, TextureFormat format);

// The largest side of a texture; a larger one fails like a failed allocation.
inline constexpr std::uint32_t kMaxTextureSide = 8192;

inline constexpr std::size_t kMaxInputs = 8;
inline constexpr std::size_t kMaxParams = 96;

class Texture {
 public:
  virtual ~Texture() = default;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  TextureFormat format() const { return format_; }
  virtual bool valid() const = 0;

 protected:
  Texture(std::uint32_t width, std::uint32_t height, TextureFormat format)
      : width_(width), height_(height), format_(format) {}

 private:
  std::uint32_t width_;
  std::uint32_t height_;
  TextureFormat format_;
};

// The program kinds of the library, by their numbers.
enum class ProgramKind : std::uint8_t {
  op = 0,           // one op of the op table (the op is part of the program)
  halve = 1,        // one halving step of input 0 along x (P0.x ≤ 0.5) or y
  nv12 = 2,         // a two-plane 4:2:0 picture (aux0 luma, aux1 CbCr) to RGB, rows turned y-up
  rgba = 3,         // aux0 with its rows turned y-up
  blur = 4,         // a Gaussian pass made by Backend::make_blur
  nv12_level = 5,   // nv12 converted and halved several times in one go (op = 8 hx + hy)
  halve_level = 6,  // input 0 halved several times in one go (op = 8 hx + hy)
};

// What a backend prepares before it can run a program; opaque to everyone else.
class ProgramPlan {
 public:
  virtual ~ProgramPlan() = default;
};

struct DrawInput {
  SamplerDesc sampler;
  std::shared_ptr<const Texture> texture;  // read when the sampler's kind is texture
  // Set for a two-plane source read in place: `texture` is its luma plane (r8), this its CbCr plane (rg8),
  // and the input reads the picture as a conversion pass would draw it into a half-float texture, with the
  // conversion values (kr, kb, full range above 0.5, height in texels). Only a backend whose reads_planes()
  // is true is given one.
  std::shared_ptr<const Texture> chroma{};
  Vec4 conversion{};
};

struct Draw {
  std::shared_ptr<const ProgramPlan> program;
  std::shared_ptr<Texture> target;
  // Where the corner of the target's texel (0, 0) lies in the engine's space.
  float origin_x = 0;
  float origin_y = 0;
  std::vector<Vec4> params;  // the first kMaxParams are read; missing ones read as zero
  std::array<DrawInput, kMaxInputs> inputs;
  std::shared_ptr<const Texture> aux0;
  std::shared_ptr<const Texture> aux1;
  std::string label;  // a name for error lines; empty unless asked for
};

enum class DeviceType : std::uint8_t { cpu, gpu };

struct AdapterInfo {
  std::string name;  // also the short name in error lines
  DeviceType type = DeviceType::cpu;
};

// A device's record of failures: errors in arrival order (never shortened), and the loss of the device,
// which once recorded stays. Each error also goes to standard error as "ci: {name} error: {text}".
class DeviceErrors {
 public:
  explicit DeviceErrors(std::string name) : name_(std::move(name)) {}

  void record(std::string text);
  void record_loss(std::string reason);

  std::size_t mark() const;                                // the number of errors so far
  std::vector<std::string> since(std::size_t mark) const;  // the errors after a mark
  std::optional<std::string> lost() const;

 private:
  std::string name_;
  mutable std::mutex mutex_;
  std::vector<std::string> errors_;
  std::optional<std::string> lost_;
};

class Backend {
 public:
  virtual ~Backend() = default;

  virtual const AdapterInfo& adapter() const = 0;
  virtual DeviceErrors& errors() = 0;

  // Never null; invalid (and an error recorded) when it cannot be made or a side is 0 or above
  // kMaxTextureSide.
  virtual std::shared_ptr<Texture> make_texture(std::uint32_t width, std::uint32_t height, TextureFormat format) = 0;

  // Rows of data_texel_bytes × width bytes, every bytes_per_row bytes, written to texture rows 0, 1, …
  // The data must hold them all: a shorter span is a fault of the caller and stops the program.
  virtual void write(Texture& texture, std::span<const std::uint8_t> data, std::size_t bytes_per_row) = 0;

  // A texture that reads `data` where it lies instead of a copy, for a source whose bytes outlive every draw that
  // reads it; it takes no writes. None where the backend can't (a device's memory is its own, or the rows are not
  // laid out as its textures' are); the caller then makes a texture and writes the data into it.
  virtual std::shared_ptr<Texture> in_place(std::uint32_t width, std::uint32_t height, TextureFormat format,
                                            std::span<const std::uint8_t> data, std::size_t bytes_per_row);

  // A ycbcr16 texture's own storage, its whole layout, for the caller to fill before any draw reads it; empty for
  // other formats and where the backend keeps its textures' storage to itself (a device's memory).
  virtual std::span<std::uint8_t> storage_to_fill(Texture& texture);

  // The texture's rows, row 0 first, packed (data_texel_bytes × width bytes a row; a ycbcr420 texture its
  // two planes); zeros for an invalid texture. `out` must hold texture_bytes of it.
  virtual void read(const Texture& texture, std::span<std::uint8_t> out) = 0;
  // A ycbcr420 texture's two planes as read() gives them, each into its own span: `luma` must hold its
  // width × height bytes and `chroma` the rest. Backends that can copy each plane straight out do so; this one
  // reads the whole and splits it.
  virtual void read_planes(const Texture& texture, std::span<std::uint8_t> luma, std::span<std::uint8_t> chroma);

  // Prepared programs: a library program (the op is ignored for kinds other than op, nv12_level and
  // halve_level), a Gaussian pass along an axis with a number of taps a side, or a fused program given by
  // its printed form. `target` is the format the program draws into.
  virtual std::shared_ptr<const ProgramPlan> make_program(ProgramKind kind, std::uint32_t op, TextureFormat target) = 0;
  virtual std::shared_ptr<const ProgramPlan> make_blur(std::uint32_t axis, std::uint32_t taps) = 0;
  virtual std::shared_ptr<const ProgramPlan> make_fused(const std::string& program, TextureFormat target) = 0;

  // Runs the draws in order, each to its end, and returns when all are done: false when one of them could
  // not run (recorded in errors()). When `ticks` holds two values per draw, each draw's start and end
  // are written there in nanoseconds of a steady clock.
  virtual bool run(std::span<const Draw> draws, std::span<std::uint64_t> ticks) = 0;

  // Whether draws may read a two-plane source in place (DrawInput::chroma).
  virtual bool reads_planes() const { return false; }
};

}  // namespace corvelin::image
