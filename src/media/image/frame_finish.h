#pragma once
// A compiled frame as work: its passes turned into draws with their prepared programs, grouped into chunks
// of at most about the context's budget of estimated texel reads (a pass above the budget gets a chunk of
// its own), with everything that must stay alive until the draws have run. Running the chunks and then
// publishing the uploaded sources' textures is what submitting a frame means here.

#include <cstdint>
#include <vector>

#include "media/image/backend.h"
#include "media/image/leaf_textures.h"
#include "media/image/profile.h"
#include "media/image/texture_pool.h"

namespace corvelin::image {

struct WorkChunk {
  std::vector<Draw> draws;
};

// What a frame leaves behind until it has run: every texture its draws read or write (so none goes back
// to the pool while the draws still use it) and, unless it was a dry run, the sources' textures it
// uploaded or added to, to publish afterwards.
struct Uploads {
  std::vector<Tex> keep;
  std::vector<LeafEntry> leaves;
};

struct FinishedFrame {
  std::vector<WorkChunk> chunks;  // in order; at least one, empty for a frame without passes
  Uploads uploads;
  // One entry per pass when the frame is timed: the context has a profile and the frame has 1 to 2,048
  // passes.
  std::vector<PassLabel> timed;

  std::size_t draw_count() const;

  // Runs the chunks in order, each draw to its end, and tells for each chunk whether all of its draws ran.
  // A timed frame leaves its pass times as the profile's pending record.
  std::vector<bool> run(Backend& backend, Profile* profile);
};

// The number of passes above which a frame is not timed.
inline constexpr std::size_t kMostTimedPasses = 2048;

}  // namespace corvelin::image
