#pragma once
// What the engine tells a movie's writer thread, through the movie's queue: segment rolls and their boundary,
// the files to write, input ends, acceptance of inputs, and the end of the work.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/time/time.h"
#include "media/io/mux/movie_writer.h"
#include "record/take/slot_stats.h"

namespace corvelin::record {

namespace writer_command {
// A roll was asked for at `from`; with `leads` this movie's key frames decide the boundary; `resume` after a
// pause, so the pause counts neither as dropped pictures nor as a gap in the sound.
struct Roll {
  std::uint64_t roll = 0;
  Time from;
  bool leads = false;
  bool resume = false;
};
// The next segment's file.
struct Open {
  std::shared_ptr<av::MovieWriter> writer;
  std::uint64_t channels = 2;  // of the sound track; the writer mixes the stereo chunks down to one if asked
  std::shared_ptr<SlotStats> stats;
  bool wants_video = true;
  bool wants_audio = true;
};
// The movie has no file in the next segment.
struct NoNext {};
struct Boundary {
  Time at;
};
struct CloseNow {};
struct InputEnded {
  bool picture = false;
  std::optional<std::string> reason;
};
struct Accept {
  bool picture = false;
};
// Drain what is queued, then report `Finished`.
struct Finish {};
struct Stop {};
}  // namespace writer_command

using WriterCommand = std::variant<writer_command::Roll, writer_command::Open, writer_command::NoNext,
                                   writer_command::Boundary, writer_command::CloseNow, writer_command::InputEnded,
                                   writer_command::Accept, writer_command::Finish, writer_command::Stop>;

}  // namespace corvelin::record
