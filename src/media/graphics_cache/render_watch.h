#pragma once
// Watching a confined render against its bounds while it runs, ten times a second.
//
// Disk: what the work folder holds allocated on disk (the frames, with every folder and empty file at a block
// at least), what the sandbox's in-memory folders hold (each a tmpfs the kernel keeps to its size, read in
// blocks and entries), and the files its processes hold open or mapped after deleting them from the disk.
//
// Memory: its processes' proportional share of resident memory (a fork's pages shared with its parent count
// once), the memory files they hold open or only mapped, and the bytes queued on their sockets; where the
// machine is watched too, the machine's available memory against a floor, which stops the render with a
// sentence that says the computer ran low, not that the render held it. What the sandbox's filter
// (render_filter.h) refuses needs no watch: IPC segments, local datagrams, folders closed to their owner. A
// memory cgroup would hold harder, but only where the desktop's user manager delegates one, which not every
// machine does; the watch holds everywhere, a render passing a bound by at most what it writes or allocates
// between two looks.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/files/file_descriptor.h"
#include "media/graphics_cache/render_bounds.h"

namespace corvelin::graphics_cache::hyperframes_graphic {

class RenderWatch {
 public:
  // `go` is the write end of the pipe the sandbox waits on (bubblewrap's --block-fd) once it has made its
  // in-memory folders of `scratch`'s sizes: the first look holds those folders open, so that what is left in them
  // is seen even after the sandbox ended, and then lets the render begin. While it waits for those folders to
  // show, a `cancelled` that turns true ends the wait, and the caller's own cancel stops the sandbox.
  RenderWatch(std::string name, RenderAsk ask, RenderBounds bounds, ScratchSizes scratch, std::filesystem::path work,
              FileDescriptor go, std::function<bool()> cancelled = nullptr);
  RenderWatch(const RenderWatch&) = delete;
  RenderWatch& operator=(const RenderWatch&) = delete;

  // The sentence of the bound the render has passed, or none: its folders are measured, and the processes below
  // `sandbox` (the started bubblewrap; 0 once it has ended, when only its folders are left to measure). A render
  // whose in-memory folders can't be found and held is stopped too: "{name} couldn't be watched: {why}".
  std::optional<std::string> passed(pid_t sandbox);

 private:
  // What the in-memory folders hold: their blocks, and a block for each of their entries.
  struct ScratchUse {
    std::uint64_t blocks = 0;
    std::uint64_t entries = 0;
  };

  std::optional<std::string> begin(pid_t sandbox);
  ScratchUse scratch_use() const;

  std::string name_;
  RenderAsk ask_;
  RenderBounds bounds_;
  ScratchSizes scratch_;
  std::filesystem::path work_;
  FileDescriptor go_;
  std::function<bool()> cancelled_;
  bool begun_ = false;
  dev_t disk_ = 0;
  // The in-memory folders, held open, with their devices.
  std::vector<FileDescriptor> folders_;
  std::vector<dev_t> devices_;
};

}  // namespace corvelin::graphics_cache::hyperframes_graphic
