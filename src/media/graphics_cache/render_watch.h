#pragma once
// Watching a confined render against its bounds while it runs, ten times a second: the bytes under its work
// folder, where the sandbox leaves it its only writable places, and the memory its processes hold resident. A
// memory cgroup would stop it harder, but only where the desktop's user manager delegates one, which not every
// machine does; the watch holds everywhere, a render passing a bound by at most what it writes or allocates
// between two looks.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "media/graphics_cache/render_bounds.h"

namespace corvelin::graphics_cache::hyperframes_graphic {

// The bytes the process and everything below it hold resident of their own: anonymous memory and shared
// memory (what a page's heap, canvases and buffers grow), not the program files the kernel can drop and reload.
// A process that ended while it was read adds nothing; 0 when the process is gone.
std::uint64_t tree_resident_bytes(pid_t root);

class RenderWatch {
 public:
  RenderWatch(std::string name, RenderAsk ask, RenderBounds bounds, std::filesystem::path work);

  // The sentence of the bound the render has passed, or none: its work folder is measured, and the processes
  // below `sandbox` (the started bubblewrap; 0 once it has ended, when only the folder is left to measure).
  std::optional<std::string> passed(pid_t sandbox) const;

 private:
  std::string name_;
  RenderAsk ask_;
  RenderBounds bounds_;
  std::filesystem::path work_;
};

}  // namespace corvelin::graphics_cache::hyperframes_graphic
