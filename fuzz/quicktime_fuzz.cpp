// Any bytes give a movie or a read error, never a crash or an unbounded allocation (run under libFuzzer's
// RSS limit). The bytes go to the parses of a movie box body (the movie and its leading-frame map) and, as a whole
// file, to the reader; every track read goes through the sync-sample stretches an export's read start uses.

#include <cstddef>
#include <cstdint>

#include "media/io/mux/leading_frames.h"
#include "media/io/quicktime/movie.h"
#include "media/io/quicktime/sync_intervals.h"
#include "memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using corvelin::av::quicktime::Movie;
  if (const auto movie = Movie::parse({data, size})) {
    for (const auto& track : movie->tracks) (void)corvelin::av::sync_intervals(track, movie->timescale);
  }
  (void)corvelin::av::leading_frames::LeadingFrameMap::parse({data, size});

  const MemoryFile file(data, size);
  if (file.complete()) {
    if (auto movie = Movie::read(file.path())) (void)movie->duration_seconds();
  }
  return 0;
}
