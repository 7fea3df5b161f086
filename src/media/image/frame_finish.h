#pragma once
// A compiled frame as work: its passes turned into draws with their prepared programs, grouped into chunks
// of at most about the context's budget of estimated texel reads (a pass above the budget gets a chunk of
// its own), with everything that must stay alive until the draws have run. Running the chunks and then
// publishing the uploaded sources' textures is what submitting a frame means here (Context::submit_frame).

#include <cstdint>
#include <optional>
#include <vector>

#include "media/image/backend/backend.h"
#include "media/image/context.h"
#include "media/image/kept_blur.h"
#include "media/image/leaf_textures.h"
#include "media/image/pass.h"
#include "media/image/profile.h"
#include "media/image/texture_pool.h"

namespace corvelin::image {

struct WorkChunk {
  std::vector<Draw> draws;
};

// A read-back frame's proof that its work ran: one flag per work chunk and a last one for the read-back,
// each raised until that work has run to its end. A frame is checked only after it was submitted, on the
// thread that submitted it or one that the caller handed the frame to.
class Canary {
 public:
  explicit Canary(std::size_t words) : raised_(words, true) {}

  std::size_t size() const { return raised_.size(); }
  void lower(std::size_t word);
  // The flags still raised, in ascending order.
  std::vector<std::size_t> raised() const;

 private:
  std::vector<bool> raised_;
};

// What a frame leaves behind until it has run: every texture its draws read or write (so none goes back
// to the pool while the draws still use it) and, unless it was a dry run, the sources' textures it
// uploaded or added to, to publish afterwards.
struct Uploads {
  std::vector<Tex> keep;
  std::vector<LeafEntry> leaves;
  std::vector<KeptBlurEntry> blurs;
};

struct FinishedFrame {
  std::vector<WorkChunk> chunks;  // in order; at least one, empty for a frame without passes
  Uploads uploads;
  // One entry per pass when the frame is timed: the context has a profile and the frame has 1 to 2,048
  // passes.
  std::vector<PassLabel> timed;
  // Asked for by a frame that is read back: a flag per chunk and one for the read-back.
  std::optional<Canary> canary;

  std::size_t draw_count() const;

  // Runs the chunks in order, each draw to its end, lowering the canary's flag of each chunk whose draws
  // all ran, and tells for each chunk whether they did. With a profile, a timed frame leaves its pass times
  // as the profile's pending record.
  std::vector<bool> run(Backend& backend, Profile* profile);
};

// The prepared program a pass runs, made now when the context has none yet.
Context::Plan program_of(Context& context, const Pass& pass);

// The number of passes above which a frame is not timed.
inline constexpr std::size_t kMostTimedPasses = 2048;

}  // namespace corvelin::image
