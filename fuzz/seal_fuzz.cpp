// Any bytes read as an interrupted recording: the sealing's checks (which write nothing) and the flat view give a
// sealing, nothing to do, a message or none, never a crash or a read outside the file.

#include <cstddef>
#include <cstdint>

#include "media/io/mux/flat_view.h"
#include "media/io/seal/seal.h"
#include "memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const MemoryFile file(data, size);
  if (!file.complete()) return 0;
  (void)corvelin::av::seal::Sealing::begin(file.path());
  (void)corvelin::av::mux::flat_view(file.path());
  return 0;
}
