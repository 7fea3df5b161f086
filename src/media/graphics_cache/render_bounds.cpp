#include "media/graphics_cache/render_bounds.h"

#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "core/files/disk.h"
#include "core/files/proc_files.h"
#include "core/numeric/saturating.h"
#include "core/text/size_words.h"

namespace corvelin::graphics_cache::hyperframes_graphic {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kMiB = 1024 * 1024;
// The page with its kit's fonts, the browser's fresh profile and caches, Node's caches: tens of megabytes in
// practice, with room for a page's own modest storage.
constexpr std::int64_t kDiskAllowance = 256 * kMiB;
// A PNG's signature, header, chunk framing and filter bytes beyond its pixels, with room to spare.
constexpr std::int64_t kFrameOverhead = 64 * 1024;
// Node with the renderer and the browser's processes for an empty page hold well under this.
constexpr std::int64_t kMemoryAllowance = 1536 * kMiB;
// The browser's layers and tiles at the capture size, the screenshot in the browser and in Node (as text and
// as bytes) and the frames the renderer keeps in flight.
constexpr std::int64_t kFramesInMemory = 32;
// The renderer refuses to begin with less than a gibibyte free in its temporary folder.
constexpr std::int64_t kRendererRoom = 1024 * kMiB + 64 * kMiB;
// The most an in-memory folder holds, whatever the disk bound; and how far past the bound one holds below that,
// so that a folder the kernel filled has passed the bound.
constexpr std::int64_t kScratchMost = 1024 * kMiB;
constexpr std::uint64_t kPastTheBound = 64 * 1024;

// Byte counts here stay within the signed range, where the shared saturating arithmetic works.
std::uint64_t bytes(std::int64_t count) { return static_cast<std::uint64_t>(std::max<std::int64_t>(count, 0)); }

std::int64_t frame_bytes(const RenderAsk& ask) {
  return saturating_add(saturating_mul(std::int64_t{ask.width} * ask.height, 4), kFrameOverhead);
}

}  // namespace

MachineRoom machine_room(const fs::path& work) {
  MachineRoom room;
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && page_size > 0) room.memory_bytes = bytes(saturating_mul(pages, page_size));
  // The work folder is made by the render; its volume is its nearest existing parent's.
  fs::path at = work;
  std::error_code error;
  while (!at.empty() && !fs::exists(at, error) && at.has_parent_path() && at.parent_path() != at) at = at.parent_path();
  room.free_disk_bytes = disk::available_bytes(at);
  room.available_memory_bytes = proc_files::meminfo_bytes("MemAvailable:").value_or(0);
  return room;
}

RenderBounds render_bounds(const RenderAsk& ask, const MachineRoom& room) {
  const std::int64_t frames = std::max<std::int64_t>(ask.frames, 1);
  RenderBounds bounds;
  bounds.disk_bytes = bytes(saturating_add(kDiskAllowance, saturating_mul(frames, frame_bytes(ask))));
  if (room.free_disk_bytes) bounds.disk_bytes = std::min(bounds.disk_bytes, *room.free_disk_bytes / 2);
  bounds.memory_bytes = bytes(saturating_add(kMemoryAllowance, saturating_mul(kFramesInMemory, frame_bytes(ask))));
  if (room.memory_bytes > 0) bounds.memory_bytes = std::min(bounds.memory_bytes, room.memory_bytes / 2);
  bounds.memory_floor = std::min(room.memory_bytes / 16, room.available_memory_bytes / 2);
  return bounds;
}

ScratchSizes scratch_sizes(const RenderBounds& bounds) {
  const auto page = static_cast<std::uint64_t>(std::max(::sysconf(_SC_PAGESIZE), 4096L));
  const auto pages = [&](std::uint64_t room) { return (room + page - 1) / page * page; };
  const std::uint64_t past = pages(std::min(bounds.disk_bytes, bytes(kScratchMost)) + kPastTheBound);
  return ScratchSizes{past, std::max(past, pages(bytes(kRendererRoom))), past};
}

RenderBounds standard_bounds(const RenderAsk& ask, const fs::path& work) {
  return render_bounds(ask, machine_room(work));
}

// Twice the 8-bit frame: its pixels at 16 bits a channel, stored without compression, fit too.
std::uint64_t frame_cap(const RenderAsk& ask) { return bytes(saturating_mul(frame_bytes(ask), 2)); }

std::string past_disk(std::string_view name, std::uint64_t bound, const RenderAsk& ask) {
  return fmt::format("{} wrote more than {} to disk, past the bound for {} frames of {} × {}, and was stopped", name,
                     size_words::or_empty(bound), std::max<std::int64_t>(ask.frames, 1), ask.width, ask.height);
}

std::string past_memory(std::string_view name, std::uint64_t bound, const RenderAsk& ask) {
  return fmt::format(
      "{} held more than {} of memory, past the bound for frames of {} × {} on this computer, and was "
      "stopped",
      name, size_words::or_empty(bound), ask.width, ask.height);
}

std::string past_floor(std::string_view name, std::uint64_t available, std::uint64_t floor, std::uint64_t held) {
  return fmt::format(
      "{} was stopped because this computer ran low on memory: {} available, under the {} it keeps "
      "free, while the render held {}",
      name, size_words::or_empty(available), size_words::or_empty(floor), size_words::or_empty(held));
}

}  // namespace corvelin::graphics_cache::hyperframes_graphic
