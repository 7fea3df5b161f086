#pragma once
// Reads a project's frames in time order and reduces each to the tile statistics the picture checks work on: a
// composition at a small scan width, the ranges cut into pieces of at most ten seconds, the pieces read on a few
// worker threads (each with its own stream sources, decoding forward), every frame read back as 8-bit RGBA and
// reduced to a 32-column grid of tiles and, when asked, a profile of four vertical bands.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/checks/frame_stats.h"
#include "core/result.h"
#include "core/time/time.h"
#include "core/time/time_range.h"
#include "media/composition/render_context.h"
#include "media/export/export_pipeline.h"
#include "media/plan/render_error.h"

namespace corvelin::render {

struct BuiltComposition;

namespace frame_scanner {

inline constexpr std::uint32_t kColumns = 32;
inline constexpr std::uint32_t kBands = 4;

using PieceFrames = Result<std::vector<FrameStats>, RenderError>;

// The statistics of every frame of `ranges` in time order; `width` is the scan width (at least 1), the height
// follows the canvas's proportions.
PieceFrames scan(const RenderContext& context, const std::vector<TimeRange>& ranges, std::uint32_t width, bool bands);

// One piece: composed from where its streamed sources reach `start` by decoding forward, reported from `start`.
// The sync tables are read from the sources' files unless given.
PieceFrames read(const BuiltComposition& composition, Time start, Time duration, bool bands,
                 const SyncIntervalsOf& intervals = nullptr);

struct FrameTiles {
  std::vector<FrameStatsTile> tiles;  // row by row, 32 a row
  std::vector<std::uint8_t> bands;    // band by band, one mean luma per pixel row; empty without bands
};

// One pass of integer sums over RGBA pixels (the fourth byte ignored); `row_length` is in bytes. Rows that the
// buffer doesn't hold whole are left out.
FrameTiles tiles(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                 std::size_t row_length, bool bands);

// Runs `work` on every piece on `workers` threads, each taking the next piece not yet started; after an error no
// further piece starts. One slot per piece, empty for a piece never read. A thread that can't be started leaves
// its share to the others, or to the calling thread when none started.
std::vector<std::optional<PieceFrames>> in_parallel(const std::vector<TimeRange>& pieces, std::size_t workers,
                                                    const std::function<PieceFrames(const TimeRange&)>& work);

// The scan's frame: the even canvas (or format, or output) size scaled to `width`, at least 2 high.
std::pair<double, double> scan_size(std::pair<double, double> even_canvas, std::uint32_t width);
// The ranges cut to [0, duration), empty ones dropped, in their order.
std::vector<TimeRange> clipped(const std::vector<TimeRange>& ranges, Time duration);
// A third of the processors, 2 to 4 (2 when unknown), never more than the pieces.
std::size_t worker_count(unsigned processors, std::size_t pieces);

}  // namespace frame_scanner
}  // namespace corvelin::render
