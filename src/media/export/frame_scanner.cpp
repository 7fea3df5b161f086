/*
 * Reduces the frames of a timeline's ranges to tile statistics. scan builds one composition at the
 * scan size, cuts the clipped ranges into pieces and gives them to in_parallel, whose workers call
 * read; read composes the frames, reads their pixels back and passes the bytes to tiles. The
 * workers share the built composition through a const reference, while every call of read makes
 * its own StreamSources. Results are stored by piece index, so frames are joined in the order of
 * the pieces whichever worker ends first.
 */
#include "media/export/frame_scanner.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/checks/frame_runs.h"
#include "core/numeric/saturating.h"
#include "media/composition/built_composition.h"
#include "media/composition/frame_renderer.h"
#include "media/composition/stream_sources.h"
#include "media/image/context.h"
#include "media/image/readback.h"
#include "media/image/render_error.h"
#include "media/render/decode/idle_trim.h"

namespace corvelin::render::frame_scanner {

namespace {

// Luma of 8-bit RGB in integers: 54 + 183 + 19 = 256.
constexpr std::uint32_t luma(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  // The shift drops the fraction but keeps white at exactly 255, since 256 × 255 >> 8 = 255; a
  // result from 8-bit channels therefore fits a byte.
  return (54 * red + 183 * green + 19 * blue) >> 8;
}

// The squares need 64 bits: a white pixel adds 255 × 255 = 65025, which would overflow 32 bits
// after some 66,000 pixels in one tile.
struct TileSums {
  std::uint32_t red = 0, green = 0, blue = 0, luma = 0;
  std::uint64_t luma_squared = 0;
  std::uint32_t count = 0;
};

}  // namespace

// 1920 × 1080 at width 320 gives 1080 × 320 / 1920 = 180. A canvas width below 1 is taken as 1,
// which keeps the division from one by zero.
std::pair<double, double> scan_size(std::pair<double, double> even_canvas, std::uint32_t width) {
  const double height = std::round(even_canvas.second * width / std::max(even_canvas.first, 1.0));
  return {static_cast<double>(width), std::max(height, 2.0)};
}

std::vector<TimeRange> clipped(const std::vector<TimeRange>& ranges, Time duration) {
  std::vector<TimeRange> kept;
  for (const TimeRange& range : ranges) {
    const Time start = std::max(range.start, Time{0});
    const Time end = std::min(range.end(), duration);
    // The strict comparison drops empty ranges and those wholly outside alike: 70 s to 71 s in a
    // 60 s timeline becomes start 70, end 60. What is kept is neither sorted nor merged.
    if (start < end) kept.push_back({start, end - start});
  }
  return kept;
}

// The cap by pieces comes last, so it may go below the minimum of 2: one piece gets one worker,
// and none gets zero.
std::size_t worker_count(unsigned processors, std::size_t pieces) {
  const std::size_t workers = processors == 0 ? 2 : std::clamp<std::size_t>(processors / 3, 2, 4);
  return std::min(workers, pieces);
}

PieceFrames scan(const RenderContext& context, const std::vector<TimeRange>& ranges, std::uint32_t width, bool bands) {
  RenderContext copy = context;
  copy.assembler.output_size = scan_size(context.assembler.composition_size(), std::max<std::uint32_t>(width, 1));
  // Converted copies are prepared and the timeline built exactly as for any rendered frame; the warnings are not
  // the scan's business.
  const FrameRenderer renderer(std::move(copy));
  // This result owns what built refers to and has to outlive the workers; in_parallel joins them
  // before it returns, so a local is enough.
  auto composition = renderer.composition();
  if (!composition) return unexpected(std::move(composition).error());
  const BuiltComposition& built = **composition;

  // The ranges can be clipped only now, because the duration comes from the built composition.
  const std::vector<TimeRange> pieces =
      quality_check::pieces(clipped(ranges, built.duration), quality_check::kScanPiece);
  if (pieces.empty()) return std::vector<FrameStats>{};
  const std::vector<std::optional<PieceFrames>> slots =
      in_parallel(pieces, worker_count(std::thread::hardware_concurrency(), pieces.size()),
                  [&](const TimeRange& piece) { return read(built, piece.start, piece.duration, bands); });

  std::vector<FrameStats> frames;
  for (const std::optional<PieceFrames>& slot : slots) {
    if (!slot) continue;
    // Pieces are taken in index order, so slots left empty by a failure lie behind the failed one,
    // and this return comes before them: a list with gaps is never given out as complete. Of
    // several errors the earliest piece's is reported.
    if (!*slot) return unexpected(slot->error());
    frames.insert(frames.end(), (*slot)->begin(), (*slot)->end());
  }
  return frames;
}

std::vector<std::optional<PieceFrames>> in_parallel(const std::vector<TimeRange>& pieces, std::size_t workers,
                                                    const std::function<PieceFrames(const TimeRange&)>& work) {
  // A mutex can't be moved, so the vector of slots is made at its full size at once and never
  // grows.
  struct Slot {
    std::mutex mutex;
    std::optional<PieceFrames> result;
  };
  std::vector<Slot> slots(pieces.size());
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    // fetch_add returns the old value, so no two workers get the same index. The counter may run
    // past the number of pieces, which only ends the loops.
    for (std::size_t i = next.fetch_add(1); i < pieces.size(); i = next.fetch_add(1)) {
      PieceFrames result = work(pieces[i]);
      const bool failed = !result.has_value();
      {
        const std::lock_guard lock(slots[i].mutex);
        slots[i].result = std::move(result);
      }
      // Pieces already being read still finish and fill their slots; later fetches find the
      // counter at the end.
      if (failed) next.store(pieces.size());
    }
  };

  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) {
    try {
      threads.emplace_back(worker);
    } catch (const std::system_error&) {
      break;  // the threads already running share the pieces out
    }
  }
  // Also covers a call with zero workers: the caller then does the work itself.
  if (threads.empty()) worker();
  // Joining makes the workers' writes visible here, so the results can be moved out below without
  // the slots' locks.
  for (std::thread& thread : threads) thread.join();

  std::vector<std::optional<PieceFrames>> results;
  results.reserve(slots.size());
  for (Slot& slot : slots) results.push_back(std::move(slot.result));
  return results;
}

PieceFrames read(const BuiltComposition& composition, Time start, Time duration, bool bands,
                 const SyncIntervalsOf& intervals) {
  Time t = ExportPipeline::read_start(start, composition, intervals);
  const Time step = composition.scene ? composition.scene->frame_duration : Time{0};
  // A step of zero, also used when there is no scene, would never bring t to end.
  if (step <= Time{0}) return unexpected(RenderError{RenderError::ExportFailed{"couldn't start reading the timeline"}});
  const auto [width, height] = composition.size;
  const Time end = start + duration;

  StreamSources sources(composition, t, end, std::nullopt);
  std::vector<FrameStats> frames;
  // Times count in whole steps from the read start, not from start, so the first frame reported is
  // the first of that grid at or after start; end itself is left out.
  for (; t < end; t += step) {
    sources.set_now(t);
    const image::Image frame = composition.compose(t, false, sources);
    if (t < start) continue;  // composed only to move the streams on
    auto pixels = idle_trim::shared_context().read(frame, Rect{0, 0, width, height}, image::TextureFormat::rgba8);
    if (!pixels) return unexpected(RenderError{RenderError::Compositor{pixels.error().text}});
    FrameTiles reduced = tiles(pixels->bytes, pixels->width, pixels->height, std::size_t{4} * pixels->width, bands);
    frames.push_back(FrameStats::from_tiles(t, reduced.tiles, kColumns, std::move(reduced.bands)));
  }
  return frames;
}

FrameTiles tiles(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                 std::size_t row_length, bool bands) {
  if (pixels.empty() || width == 0 || height == 0) return {};
  // Keeps the tiles about square: 1920 × 1080 gives 1080 × 32 / 1920 = 18 rows. A very flat
  // picture would round to 0 rows and gets one.
  const auto rows =
      std::max(1u, round_half_away<std::uint32_t>(static_cast<double>(height) * kColumns / static_cast<double>(width)));
  std::vector<TileSums> sums(std::size_t{rows} * kColumns);
  std::vector<std::uint32_t> band_sums(bands ? std::size_t{kBands} * height : 0);
  std::vector<std::uint32_t> band_counts(band_sums.size());

  // The tile column and band of each pixel column, worked out once per frame.
  std::vector<std::uint32_t> column_tile(width);
  std::vector<std::uint32_t> column_band(width);
  for (std::uint32_t x = 0; x < width; ++x) {
    column_tile[x] = static_cast<std::uint32_t>(std::uint64_t{x} * kColumns / width);
    column_band[x] = static_cast<std::uint32_t>(std::uint64_t{x} * kBands / width);
  }
  const std::size_t row_bytes = std::size_t{4} * width;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::size_t offset = std::size_t{y} * row_length;
    // The offset is compared first because the unsigned subtraction would wrap round if it lay
    // past the end of the buffer.
    if (offset > pixels.size() || pixels.size() - offset < row_bytes) break;
    const std::uint8_t* row = pixels.data() + offset;
    TileSums* tile_row =
        sums.data() + std::size_t{static_cast<std::uint32_t>(std::uint64_t{y} * rows / height)} * kColumns;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t r = row[4 * x], g = row[4 * x + 1], b = row[4 * x + 2];
      const std::uint32_t l = luma(r, g, b);
      TileSums& tile = tile_row[column_tile[x]];
      tile.red += r;
      tile.green += g;
      tile.blue += b;
      tile.luma += l;
      tile.luma_squared += std::uint64_t{l} * l;
      ++tile.count;
      if (bands) {
        const std::size_t at = std::size_t{column_band[x]} * height + y;
        band_sums[at] += l;
        ++band_counts[at];
      }
    }
  }

  FrameTiles result;
  result.tiles.reserve(sums.size());
  for (const TileSums& tile : sums) {
    // A tile may hold no pixels, as when the picture is narrower than 32 columns; dividing by 1
    // then leaves it at zero.
    const double n = std::max<std::uint32_t>(tile.count, 1);
    // The spread is the root of the mean square less the squared mean. Rounding can bring that
    // difference slightly below zero on an even tile, hence the clamp before the root.
    const double mean = tile.luma / n;
    result.tiles.push_back({tile.red / n / 255, tile.green / n / 255, tile.blue / n / 255,
                            std::sqrt(std::max(0.0, tile.luma_squared / n - mean * mean)) / 255});
  }
  result.bands.reserve(band_sums.size());
  for (std::size_t i = 0; i < band_sums.size(); ++i)
    result.bands.push_back(
        static_cast<std::uint8_t>(std::min<std::uint32_t>(band_sums[i] / std::max(band_counts[i], 1u), 255)));
  return result;
}

}  // namespace corvelin::render::frame_scanner
