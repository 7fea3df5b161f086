/*
 * Creates, checks and maps memory files that hold a header page followed by pixels. surface_layout
 * is the one source of sizes and offsets: create_surface writes its result into the header, and
 * adopt computes it again from the stated size and compares field by field. Both end in a Mapping
 * that the copies of a Surface share; it unmaps and closes when the last copy goes. The use count
 * lives in the mapped memory itself, outside the header struct, and is reached only through atomic
 * operations.
 */
#include "core/prompter_video/surface.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace corvelin::prompter_video {
namespace {

constexpr std::uint32_t kMagic = fourcc('C', 'V', 'P', 'S');
constexpr std::uint32_t kVersion = 1;
// The largest one-plane picture, 16384x16384, takes 65536 * 16384 bytes, which is exactly this
// limit and passes, since only a larger size is refused.
constexpr std::uint64_t kMaxAllocSize = std::uint64_t{1} << 30;

// Both structs go into the file as raw bytes, so the order and width of their fields are the
// format the two processes share; a change to them needs a new kVersion.
struct RawPlane {
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t bytes_per_element;
  std::uint32_t bytes_per_row;
  std::uint64_t offset;
  std::uint64_t size;
};

// Written once by the maker before the descriptor leaves; only the use count changes afterwards.
struct RawHeader {
  std::uint32_t magic;
  std::uint32_t version;
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t format;
  std::uint32_t planar;
  std::uint32_t plane_count;
  std::uint32_t reserved;
  std::uint64_t alloc_size;
  RawPlane planes[2];
};
// Kept clear of the header, so that copying the header in or out never touches the count. A new
// memory file reads as zeros, so the count starts at 0.
constexpr std::size_t kUseCountOffset = 256;
static_assert(sizeof(RawHeader) <= kUseCountOffset);

// 5464, the row of a 1366 pixel wide BGRA picture, becomes 5527 / 64 = 86 whole units, or 5504.
std::uint64_t round_up_64(std::uint64_t n) { return (n + 63) / 64 * 64; }

}  // namespace

// The descriptor is stored here before anything else can fail, so each early return in
// create_surface and adopt releases what was opened or mapped so far.
struct Surface::Mapping {
  int fd = -1;
  std::uint8_t* base = nullptr;
  std::size_t length = 0;
  SurfaceLayout layout;

  Mapping() = default;
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping() {
    if (base != nullptr) ::munmap(base, length);
    if (fd >= 0) ::close(fd);
  }
  std::atomic_ref<std::uint32_t> use_count() const {
    return std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(base + kUseCountOffset));
  }
};

std::optional<SurfaceLayout> surface_layout(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                            bool planar) {
  if (width == 0 || height == 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) return std::nullopt;
  SurfaceLayout layout;
  layout.width = width;
  layout.height = height;
  layout.format = format;
  layout.planar = planar;
  const std::uint64_t w = width;
  const std::uint64_t h = height;
  // Only the planar flag picks the arrangement; the format is carried along without being compared
  // with it.
  if (!planar) {
    const std::uint64_t row = round_up_64(4 * w);
    layout.planes.push_back(PlaneLayout{width, height, 4, static_cast<std::uint32_t>(row), 0, row * h});
    layout.alloc_size = row * h;
  } else {
    // Chroma shares the luma row length. An odd width needs one byte more for chroma, 1365 pixels
    // giving 683 pairs or 1366 bytes, and rounding to 64 leaves room for it.
    const std::uint64_t r = round_up_64(w);
    const std::uint64_t half_h = (h + 1) / 2;
    layout.planes.push_back(PlaneLayout{width, height, 1, static_cast<std::uint32_t>(r), 0, r * h});
    layout.planes.push_back(PlaneLayout{static_cast<std::uint32_t>((w + 1) / 2), static_cast<std::uint32_t>(half_h), 2,
                                        static_cast<std::uint32_t>(r), r * h, half_h * r});
    layout.alloc_size = r * h + half_h * r;
  }
  if (layout.alloc_size > kMaxAllocSize) return std::nullopt;
  return layout;
}

const SurfaceLayout& Surface::layout() const {
  // One shared empty layout, so a reference can be returned for an empty surface too.
  static const SurfaceLayout none;
  return mapping_ ? mapping_->layout : none;
}

std::uint8_t* Surface::plane_base(std::size_t p) const {
  if (!mapping_ || p >= mapping_->layout.planes.size()) return nullptr;
  // Plane offsets count from the pixel area, so the header size is added: chroma of a 1920x1080
  // 420v surface starts at 4096 + 2073600.
  return mapping_->base + kSurfaceHeaderSize + mapping_->layout.planes[p].offset;
}

int Surface::descriptor() const { return mapping_ ? mapping_->fd : -1; }

void Surface::hold() const {
  if (mapping_) mapping_->use_count().fetch_add(1, std::memory_order_acq_rel);
}

void Surface::let_go() const {
  if (!mapping_) return;
  // Never below zero, whatever the other side did to the count.
  auto count = mapping_->use_count();
  std::uint32_t now = count.load(std::memory_order_acquire);
  // A failed exchange loads the current count into now, so each round tests the fresh value and
  // the loop ends once it is 0.
  while (now > 0 && !count.compare_exchange_weak(now, now - 1, std::memory_order_acq_rel)) {
  }
}

bool Surface::in_use() const { return use_count() > 0; }

std::uint32_t Surface::use_count() const {
  return mapping_ ? mapping_->use_count().load(std::memory_order_acquire) : 0;
}

std::optional<Surface> create_surface(std::uint32_t width, std::uint32_t height, std::uint32_t format, bool planar) {
  auto layout = surface_layout(width, height, format, planar);
  if (!layout) return std::nullopt;
  auto mapping = std::make_shared<Surface::Mapping>();
  mapping->fd = ::memfd_create("corvelin-prompter-surface", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (mapping->fd < 0) return std::nullopt;
  mapping->length = kSurfaceHeaderSize + layout->alloc_size;
  if (::ftruncate(mapping->fd, static_cast<off_t>(mapping->length)) != 0) return std::nullopt;
  void* base = ::mmap(nullptr, mapping->length, PROT_READ | PROT_WRITE, MAP_SHARED, mapping->fd, 0);
  // MAP_FAILED is not null, so base is set only after this test; otherwise the destructor would
  // try to unmap it.
  if (base == MAP_FAILED) return std::nullopt;
  mapping->base = static_cast<std::uint8_t*>(base);

  RawHeader header{};
  header.magic = kMagic;
  header.version = kVersion;
  header.width = width;
  header.height = height;
  header.format = format;
  header.planar = planar ? 1 : 0;
  header.plane_count = static_cast<std::uint32_t>(layout->planes.size());
  header.alloc_size = layout->alloc_size;
  for (std::size_t p = 0; p < layout->planes.size(); ++p) {
    const PlaneLayout& pl = layout->planes[p];
    header.planes[p] = RawPlane{pl.width, pl.height, pl.bytes_per_element, pl.bytes_per_row, pl.offset, pl.size};
  }
  std::memcpy(mapping->base, &header, sizeof header);
  // Sealing comes after ftruncate, which the grow seal would make fail. F_SEAL_SEAL then fixes the
  // set of seals for good.
  if (::fcntl(mapping->fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) return std::nullopt;
  mapping->layout = std::move(*layout);
  return Surface(std::move(mapping));
}

std::optional<Surface> Surface::adopt(int fd) {
  auto mapping = std::make_shared<Mapping>();
  // Ownership is taken before the first check, so a refused descriptor is closed by the Mapping.
  mapping->fd = fd;
  if (fd < 0) return std::nullopt;
  // Only a memory file that can neither shrink nor grow: a mapping of it can never fault past its end.
  const int seals = ::fcntl(fd, F_GET_SEALS);
  if (seals < 0 || (seals & F_SEAL_SHRINK) == 0 || (seals & F_SEAL_GROW) == 0) return std::nullopt;
  // The size is read after the seals are known to be there, so it can no longer change.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < static_cast<off_t>(kSurfaceHeaderSize)) {
    return std::nullopt;
  }
  // The checks run on a private copy and the layout kept is the recomputed one, so later changes
  // to the header in shared memory have no effect on this mapping.
  RawHeader header{};
  if (::pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return std::nullopt;
  if (header.magic != kMagic || header.version != kVersion || header.planar > 1) return std::nullopt;
  auto layout = surface_layout(header.width, header.height, header.format, header.planar == 1);
  if (!layout || header.alloc_size != layout->alloc_size || header.plane_count != layout->planes.size()) {
    return std::nullopt;
  }
  for (std::size_t p = 0; p < layout->planes.size(); ++p) {
    const PlaneLayout& pl = layout->planes[p];
    const RawPlane& raw = header.planes[p];
    if (raw.width != pl.width || raw.height != pl.height || raw.bytes_per_element != pl.bytes_per_element ||
        raw.bytes_per_row != pl.bytes_per_row || raw.offset != pl.offset || raw.size != pl.size) {
      return std::nullopt;
    }
  }
  // A 16x16 BGRA surface needs 4096 + 1024 = 5120 bytes. A longer file is accepted, but only this
  // much is mapped.
  const std::uint64_t needed = kSurfaceHeaderSize + layout->alloc_size;
  if (static_cast<std::uint64_t>(st.st_size) < needed) return std::nullopt;
  mapping->length = static_cast<std::size_t>(needed);
  void* base = ::mmap(nullptr, mapping->length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) return std::nullopt;
  mapping->base = static_cast<std::uint8_t*>(base);
  mapping->layout = std::move(*layout);
  return Surface(std::move(mapping));
}

}  // namespace corvelin::prompter_video
