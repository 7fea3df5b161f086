#pragma once
// How much a confined render by the outside HTML renderer may take. Code in a composition is the author's, or
// anyone's who handed the person a page, and the renderer runs it with the browser's whole reach inside the
// sandbox: without a bound, a page can fill the disk under the project or the machine's memory long before the
// time limit stops it. Each bound is sized from the frames the render was asked for and the room the machine has.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvelin::graphics_cache::hyperframes_graphic {

// What a render is asked for: its PNG frames, each of the size the page is captured at.
struct RenderAsk {
  std::int64_t frames = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The most a render may hold: bytes it writes (its work folder on disk with the frames, its home with the
// browser's storage, its temporary and shared-memory folders in memory), and bytes of memory it holds in any
// form its processes show (resident, in memory files, queued on sockets).
struct RenderBounds {
  std::uint64_t disk_bytes = 0;
  std::uint64_t memory_bytes = 0;
  // The machine's available memory below which a running render is stopped, whatever it is seen to hold, and
  // told so: what the render holds itself counts against `memory_bytes` alone, but memory it takes where no
  // process of it shows it, or that others take, leaves the computer short all the same. None where only the
  // render's own processes and folders are measured: tests whose bounds are smaller than the swings of a
  // machine running other things.
  std::optional<std::uint64_t> memory_floor;

  friend bool operator==(const RenderBounds&, const RenderBounds&) = default;
};

// The machine's room for a render: its physical memory, the memory available now, and the space free on the
// volume of the work folder when that can be asked.
struct MachineRoom {
  std::uint64_t memory_bytes = 0;
  std::optional<std::uint64_t> free_disk_bytes;
  std::uint64_t available_memory_bytes = 0;
};

// This machine's room for a render in the folder (or in its nearest existing parent).
MachineRoom machine_room(const std::filesystem::path& work);

// The bounds of the render asked for on a machine with that room. The disk holds the page, the browser's
// profile and caches (a fixed allowance) and every frame at its uncompressed size, which no PNG of it exceeds
// by more than its headers; never more than half the free space. Memory holds an empty page's browser and Node
// (a fixed allowance) and the captures in flight at the frames' size; never more than half the machine's memory.
// The machine keeps a sixteenth of its memory available, or half of what is available now when that is less.
RenderBounds render_bounds(const RenderAsk& ask, const MachineRoom& room);

// The sizes of the sandbox's in-memory folders, in whole pages: what the kernel lets each hold at most, while the
// disk bound holds them all together. Each holds just past the disk bound, so that one the kernel filled has
// passed it, and a gibibyte at most; /tmp a gibibyte and some at least, the free space the renderer asks of it
// before it begins.
struct ScratchSizes {
  std::uint64_t work = 0;
  std::uint64_t tmp = 0;
  std::uint64_t shm = 0;
};
ScratchSizes scratch_sizes(const RenderBounds& bounds);

// Sizes a render's bounds from what it is asked for and its work folder. The standard rule asks this machine;
// tests hand in small bounds.
using BoundsRule = std::function<RenderBounds(const RenderAsk& ask, const std::filesystem::path& work)>;
RenderBounds standard_bounds(const RenderAsk& ask, const std::filesystem::path& work);

// The most bytes one PNG frame of the render asked for may take: its pixels uncompressed, at up to 16 bits a
// channel, and its headers, which no PNG of that size exceeds. A frame past it is refused unread.
std::uint64_t frame_cap(const RenderAsk& ask);

// The sentences of a render stopped past a bound: "{name} wrote more than {size} to disk, past the bound for
// {frames} frames of {w} × {h}, and was stopped", "{name} held more than {size} of memory, past the bound for
// frames of {w} × {h} on this computer, and was stopped"; and of one stopped because the computer ran short,
// with what it held itself: "{name} was stopped because this computer ran low on memory: {size} available,
// under the {size} it keeps free, while the render held {size}".
std::string past_disk(std::string_view name, std::uint64_t bound, const RenderAsk& ask);
std::string past_memory(std::string_view name, std::uint64_t bound, const RenderAsk& ask);
std::string past_floor(std::string_view name, std::uint64_t available, std::uint64_t floor, std::uint64_t held);

}  // namespace corvelin::graphics_cache::hyperframes_graphic
