#pragma once
// Shared picture surfaces between the application and the teleprompter helper: a sealed memory file per
// surface, a fixed header that states its layout and carries a use count both processes see, then the pixels
// with 64-byte aligned rows. Surfaces travel only as descriptors over the video channel, never by name.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace corvelin::prompter_video {

constexpr std::uint32_t fourcc(char a, char b, char c, char d) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d));
}

// 4:2:0 bi-planar, video range (luma 16..235, chroma 16..240).
inline constexpr std::uint32_t kFormat420v = fourcc('4', '2', '0', 'v');
// 4:2:0 bi-planar, full range.
inline constexpr std::uint32_t kFormat420f = fourcc('4', '2', '0', 'f');
// One plane of blue, green, red, alpha bytes.
inline constexpr std::uint32_t kFormatBgra = fourcc('B', 'G', 'R', 'A');

// The bytes before the pixels.
inline constexpr std::size_t kSurfaceHeaderSize = 4096;
// Larger pictures are refused: nothing the capture feeds deliver comes near it.
inline constexpr std::uint32_t kMaxSurfaceSide = 16384;

struct PlaneLayout {
  std::uint32_t width = 0;  // in elements
  std::uint32_t height = 0;
  std::uint32_t bytes_per_element = 0;
  std::uint32_t bytes_per_row = 0;
  std::uint64_t offset = 0;  // from the start of the pixel area
  std::uint64_t size = 0;

  friend bool operator==(const PlaneLayout&, const PlaneLayout&) = default;
};

struct SurfaceLayout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t format = 0;
  bool planar = false;
  std::vector<PlaneLayout> planes;  // one for a one-plane surface, luma then chroma for a bi-planar one
  std::uint64_t alloc_size = 0;     // bytes of the pixel area

  friend bool operator==(const SurfaceLayout&, const SurfaceLayout&) = default;
};

// The layout of a surface of this size: rows of 4 x width (one plane) or the width (both planes) rounded up to a
// multiple of 64, the chroma plane after the luma plane. None for a zero or too large side.
std::optional<SurfaceLayout> surface_layout(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                            bool planar);

// One reference to a shared surface; copies are further references to the same memory. An empty surface (the
// default) has no memory and cannot be locked.
class Surface {
 public:
  Surface() = default;

  // Takes a descriptor received from the other side and maps it when it is a sealed memory file whose size and
  // header agree with a layout of its stated size and format; none otherwise (the descriptor is then closed).
  static std::optional<Surface> adopt(int fd);

  bool empty() const { return mapping_ == nullptr; }
  const SurfaceLayout& layout() const;
  // The first byte of plane p, or null past the planes or for an empty surface.
  std::uint8_t* plane_base(std::size_t p) const;
  // The descriptor to share; -1 for an empty surface.
  int descriptor() const;

  // The use count both processes see: the helper holds the surface it shows, and a held surface is in use.
  void hold() const;
  void let_go() const;
  bool in_use() const;
  std::uint32_t use_count() const;

  // Whether both refer to the same memory.
  bool same_as(const Surface& other) const { return mapping_ == other.mapping_; }

 private:
  struct Mapping;
  friend std::optional<Surface> create_surface(std::uint32_t, std::uint32_t, std::uint32_t, bool);
  explicit Surface(std::shared_ptr<Mapping> mapping) : mapping_(std::move(mapping)) {}

  std::shared_ptr<Mapping> mapping_;
};

// Makes a new surface of that size and format, sealed against shrinking and growing; none when the size is
// refused or the system gives no memory.
std::optional<Surface> create_surface(std::uint32_t width, std::uint32_t height, std::uint32_t format, bool planar);

}  // namespace corvelin::prompter_video
