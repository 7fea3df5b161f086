// Any datagram, with or without descriptors of any kind, applied to the helper's video state changes it only
// as the messages say, never crashes and never leaves a frame that names a surface past the ring.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/prompter_video/surface.h"
#include "prompter/video/video_receiver.h"

namespace {

namespace pv = corvelin::prompter_video;
using corvelin::FileDescriptor;

// A descriptor of the kind the byte asks for: a real surface, an unsealed memory file, a sealed one too short
// for its header, or a file that is no memory at all.
FileDescriptor descriptor(std::uint8_t kind) {
  switch (kind % 4) {
    case 0: {
      static const auto surface = pv::create_surface(32, 18, kind & 4 ? pv::kFormatBgra : pv::kFormat420v, !(kind & 4));
      return FileDescriptor(surface ? ::dup(surface->descriptor()) : -1);
    }
    case 1: {
      const int fd = ::memfd_create("fuzz", MFD_CLOEXEC);
      if (fd >= 0 && ::ftruncate(fd, 8192) != 0) return FileDescriptor(fd);
      return FileDescriptor(fd);
    }
    case 2: {
      const int fd = ::memfd_create("fuzz", MFD_CLOEXEC | MFD_ALLOW_SEALING);
      if (fd >= 0) {
        (void)::ftruncate(fd, 100);
        (void)::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW);
      }
      return FileDescriptor(fd);
    }
    default: return FileDescriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static corvelin::prompter::SharedReceiverState shared;
  static std::uint64_t seen = 0;
  if (size < 1) return 0;
  const std::size_t count = std::min<std::size_t>(data[0] & 7, 6);
  std::vector<FileDescriptor> descriptors;
  for (std::size_t i = 0; i < count && 1 + i < size; ++i) descriptors.push_back(descriptor(data[1 + i]));
  const std::size_t skip = std::min(size, 1 + count);
  const std::uint64_t before = shared.state.changes;
  const bool changed = corvelin::prompter::apply_message(shared, {data + skip, size - skip}, std::move(descriptors), 0);
  if (changed != (shared.state.changes == before + 1)) std::abort();
  if (shared.state.surfaces.size() > 4) std::abort();
  const auto latest = corvelin::prompter::latest_of(shared, seen);
  if (latest.kind == corvelin::prompter::Latest::Kind::frame &&
      (latest.surface.empty() || latest.frame.index >= shared.state.surfaces.size())) {
    std::abort();
  }
  return 0;
}
