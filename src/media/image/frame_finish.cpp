/*
 * Turns a compiled frame's passes into draws with prepared programs, groups the draws into chunks
 * by estimated cost and runs the chunks on a backend. Frame::finish consumes the frame: it costs
 * each pass, decides whether to open a new chunk, builds the draw and records the textures it
 * touches, then hands over the uploads and empties the pass list. FinishedFrame::run goes through
 * the chunks in the same order; timing ticks and canary flags are matched to draws and chunks by
 * position alone, so the order must not change in between.
 */
#include "media/image/frame_finish.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <span>

#include <fmt/format.h>

#include "core/numeric/saturating.h"
#include "core/program_stop.h"
#include "media/image/frame.h"
#include "media/image/planes_in_place.h"

namespace corvelin::image {
namespace {

// Only the variable's existence counts, so one set to an empty value or to 0 also answers true.
bool present(const char* name) { return std::getenv(name) != nullptr; }

std::shared_ptr<const Texture> texture_of(const std::optional<Tex>& tex) { return tex ? tex->texture() : nullptr; }

// Fused and blur passes never come here, because program_of handles them first.
ProgramKind library_kind(PassProgram program) {
  switch (program) {
    case PassProgram::nv12_level: return ProgramKind::nv12_level;
    case PassProgram::halve_level: return ProgramKind::halve_level;
    case PassProgram::halve: return ProgramKind::halve;
    case PassProgram::nv12: return ProgramKind::nv12;
    case PassProgram::rgba: return ProgramKind::rgba;
    default: return ProgramKind::op;
  }
}

std::uint32_t whole(float v) { return saturating_cast<std::uint32_t>(v); }

}  // namespace

Context::Plan program_of(Context& context, const Pass& pass) {
  switch (pass.program) {
    case PassProgram::op: return context.pipeline(ProgramKind::op, pass.op, pass.format);
    case PassProgram::fused: return context.fused_pipeline(pass.fused, pass.format);
    case PassProgram::blur: {
      if (!pass.inputs[0].texture) stop_program("a blur's input");
      return context.blur_pipeline(pass.axis, whole(pass.params.empty() ? 0.0f : pass.params[0][1]));
    }
    case PassProgram::nv12_level:
    case PassProgram::halve_level: {
      // The halvings along x and y are the first two values of parameter vector 1.
      const Vec4 level = pass.params.size() > 1 ? pass.params[1] : Vec4{};
      // Packs both counts into one variant number: 2 halvings along x and 1 along y give 8 · 2 + 1
      // = 17. The number is unique only while the y count stays below 8.
      return context.pipeline(library_kind(pass.program), 8 * whole(level[0]) + whole(level[1]), pass.format);
    }
    default: return context.pipeline(library_kind(pass.program), 0, pass.format);
  }
}

namespace {

Draw draw_of(Context& context, const Pass& pass, bool labelled) {
  Draw d;
  d.program = program_of(context, pass);
  d.target = pass.target.texture();
  d.origin_x = static_cast<float>(pass.target.origin_x);
  d.origin_y = static_cast<float>(pass.target.origin_y);
  d.params = pass.params;
  for (std::size_t j = 0; j < kMaxInputs; ++j) {
    const PassInput& in = pass.inputs[j];
    d.inputs[j] = {in.sampler, texture_of(in.texture), texture_of(in.chroma), in.conversion};
  }
  d.aux0 = texture_of(pass.aux0);
  d.aux1 = texture_of(pass.aux1);
  if (labelled) d.label = fmt::format("ci {} {}x{}", pass.label(), pass.target.width(), pass.target.height());
  return d;
}

void keep_textures(const Pass& pass, std::vector<Tex>& keep) {
  keep.push_back(pass.target);
  for (const PassInput& in : pass.inputs) {
    if (in.texture) keep.push_back(*in.texture);
    if (in.chroma) keep.push_back(*in.chroma);
  }
  if (pass.aux0) keep.push_back(*pass.aux0);
  if (pass.aux1) keep.push_back(*pass.aux1);
}

}  // namespace

void Canary::lower(std::size_t word) {
  if (word >= raised_.size()) stop_program("a canary word");
  raised_[word] = false;
}

std::vector<std::size_t> Canary::raised() const {
  std::vector<std::size_t> words;
  for (std::size_t i = 0; i < raised_.size(); ++i) {
    if (raised_[i]) words.push_back(i);
  }
  return words;
}

FinishedFrame Frame::finish(bool canary) && {
  // This gets the pass list before anything else does, so the trace, the costs, the draws and the
  // kept textures below all describe the same passes.
  if (context_.backend().reads_planes()) read_planes_in_place(passes_, leaves_);
  if (present("CORVELIN_CI_TRACE")) {
    std::string trace;
    for (const Pass& p : passes_) trace += fmt::format("pass op {} {}x{}\n", p.op, p.target.width(), p.target.height());
    std::fputs(trace.c_str(), stderr);
  }

  Profile* profile = context_.profile();
  const bool serial = profile != nullptr && profile_switch() == "serial";
  // A serial profile sets the budget to 0, which closes a chunk after every pass of nonzero cost.
  const std::uint64_t budget = serial ? 0 : context_.chunk_budget();
  const bool labelled = present("CORVELIN_CI_LABELS");

  FinishedFrame out;
  out.chunks.emplace_back();
  std::uint64_t sum = 0;
  for (const Pass& pass : passes_) {
    const std::uint64_t cost = pass.cost();
    // With a budget of 100, costs of 60 and 30 share a chunk and a following 20 opens the next, as
    // 110 is too much. Asking for sum > 0 lets a pass above the budget into an empty chunk, and
    // comparing with sum catches an addition that wrapped.
    if (sum > 0 && (sum + cost < sum || sum + cost > budget)) {
      out.chunks.emplace_back();
      sum = 0;
    }
    sum = sum + cost < sum ? std::numeric_limits<std::uint64_t>::max() : sum + cost;
    out.chunks.back().draws.push_back(draw_of(context_, pass, labelled));
    keep_textures(pass, out.uploads.keep);
  }
  if (profile != nullptr && !passes_.empty() && passes_.size() <= kMostTimedPasses) {
    out.timed.reserve(passes_.size());
    for (const Pass& pass : passes_) {
      out.timed.push_back({pass.label(), static_cast<double>(pass.target.width()) * pass.target.height()});
    }
  }
  if (canary) out.canary.emplace(out.chunks.size() + 1);
  out.uploads.keep.insert(out.uploads.keep.end(), keep_.begin(), keep_.end());
  // A dry run wrote no pixels, so its textures must not be offered to later frames.
  if (!dry_run_) {
    out.uploads.leaves = std::move(leaves_);
    out.uploads.blurs = std::move(kept_blurs_);
  }
  passes_.clear();
  return out;
}

std::size_t FinishedFrame::draw_count() const {
  std::size_t n = 0;
  for (const WorkChunk& chunk : chunks) n += chunk.draws.size();
  return n;
}

// Each draw has two ticks: with chunks of 3 and 2 draws there are 10, and the second chunk gets
// those at index 6 to 9. A chunk that fails does not stop the later ones. Clearing timed at the
// end means that a second run is not timed.
std::vector<bool> FinishedFrame::run(Backend& backend, Profile* profile) {
  const bool timing = profile != nullptr && !timed.empty();
  std::vector<std::uint64_t> ticks(timing ? 2 * draw_count() : 0);
  std::vector<bool> finished;
  std::size_t first = 0;
  for (const WorkChunk& chunk : chunks) {
    std::span<std::uint64_t> chunk_ticks;
    if (timing) chunk_ticks = std::span(ticks).subspan(2 * first, 2 * chunk.draws.size());
    finished.push_back(backend.run(chunk.draws, chunk_ticks));
    if (canary && finished.back()) canary->lower(finished.size() - 1);
    first += chunk.draws.size();
  }
  if (timing) profile->set_pending(std::move(timed), std::move(ticks));
  timed.clear();
  return finished;
}

}  // namespace corvelin::image
