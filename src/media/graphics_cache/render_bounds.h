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

namespace corvelin::graphics_cache::hyperframes_graphic {

// What a render is asked for: its PNG frames, each of the size the page is captured at.
struct RenderAsk {
  std::int64_t frames = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The most a render may hold: bytes under its work folder (its home with the browser's storage, its temporary
// and shared-memory folders, and the frames) and bytes of memory its processes hold resident.
struct RenderBounds {
  std::uint64_t disk_bytes = 0;
  std::uint64_t memory_bytes = 0;

  friend bool operator==(const RenderBounds&, const RenderBounds&) = default;
};

// The machine's room for a render: its physical memory, and the space free on the volume of the work folder
// when that can be asked.
struct MachineRoom {
  std::uint64_t memory_bytes = 0;
  std::optional<std::uint64_t> free_disk_bytes;
};

// This machine's room for a render in the folder (or in its nearest existing parent).
MachineRoom machine_room(const std::filesystem::path& work);

// The bounds of the render asked for on a machine with that room. The disk holds the page, the browser's
// profile and caches (a fixed allowance) and every frame at its uncompressed size, which no PNG of it exceeds
// by more than its headers; never more than half the free space. Memory holds an empty page's browser and Node
// (a fixed allowance) and the captures in flight at the frames' size; never more than half the machine's memory.
RenderBounds render_bounds(const RenderAsk& ask, const MachineRoom& room);

// Sizes a render's bounds from what it is asked for and its work folder. The standard rule asks this machine;
// tests hand in small bounds.
using BoundsRule = std::function<RenderBounds(const RenderAsk& ask, const std::filesystem::path& work)>;
RenderBounds standard_bounds(const RenderAsk& ask, const std::filesystem::path& work);

// The sentences of a render stopped past a bound: "{name} wrote more than {size} to disk, past the bound for
// {frames} frames of {w} × {h}, and was stopped", "{name} held more than {size} of memory, past the bound for
// frames of {w} × {h} on this computer, and was stopped".
std::string past_disk(std::string_view name, std::uint64_t bound, const RenderAsk& ask);
std::string past_memory(std::string_view name, std::uint64_t bound, const RenderAsk& ask);

}  // namespace corvelin::graphics_cache::hyperframes_graphic
