/*
 * Turns captured video frames into small BGRA pictures for display, without making the capturing
 * thread wait for the conversion. That thread asks whether a frame is due and offers it, which
 * copies just the source rows the small picture needs into a job. A worker, started by the first
 * job, averages those rows into pixels and leaves the picture for the viewer to take. The job and
 * the finished picture each have a single slot in which a newer one replaces an older one, so a
 * slow reader costs frames and not memory. Replaced buffers go back to small pools.
 */
#include "record/feedback/preview.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <system_error>
#include <utility>

#include "core/thread_name.h"

namespace corvelin::record::feedback {

// One frame on its way to the worker. It owns copies of its rows, so the caller's pixels are not
// needed once the offer returns.
struct PreviewJob {
  enum class Kind : std::uint8_t { bgra, nv12 };
  Kind kind = Kind::bgra;
  // Rows lie packed in output order: for each output row its one or two source rows, and for NV12
  // its one or two chroma rows right after them. The converters find rows by this layout alone, so
  // copying and converting must agree on it.
  std::vector<std::uint8_t> rows;
  std::uint32_t rows_per_output = 1;    // BGRA rows, or luma rows
  std::uint32_t chroma_per_output = 1;  // NV12 only
  std::uint32_t source_width = 0;
  std::uint32_t source_height = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Time time;
};

// The state both threads use, held through a shared pointer by the `Preview` and its worker. The
// slots, the pacing and the pools have separate mutexes, and no two of them are held together
// here, so they need no locking order.
struct Preview::Shared {
  std::mutex latest_mutex;
  std::optional<PreviewFrame> latest;
  std::mutex pacing_mutex;
  std::optional<Time> pacing;
  std::mutex job_mutex;
  std::optional<PreviewJob> job;
  std::condition_variable wake;
  double interval = 1;
  std::atomic<std::uint64_t> offered{0}, produced{0}, taken{0}, posted{0};
  std::atomic<std::uint64_t> offer_nanos{0}, offer_max_nanos{0}, convert_nanos{0}, convert_max_nanos{0};
  // Keeps width and height a matching pair for readers.
  mutable std::mutex source_mutex;
  PreviewSize source_size;
  // Buffers handed back for reuse, a few of each kind: the copied source rows, and the pictures of frames
  // nobody took (a frame taken keeps its words).
  template <class T>
  struct Pool {
    explicit Pool(std::size_t most) : most(most) {}
    std::mutex mutex;
    std::vector<std::vector<T>> kept;
    const std::size_t most;

    // Hands out an empty vector that keeps its old capacity, so frames of a steady size need no
    // new allocation. With nothing kept, it returns a fresh one.
    std::vector<T> take() {
      std::lock_guard lock(mutex);
      if (kept.empty()) return {};
      std::vector<T> out = std::move(kept.back());
      kept.pop_back();
      out.clear();
      return out;
    }
    void give(std::vector<T> buffer) {
      std::lock_guard lock(mutex);
      // Beyond the limit the buffer is simply freed, which bounds the memory kept after a burst.
      if (kept.size() < most) kept.push_back(std::move(buffer));
    }
  };
  Pool<std::uint8_t> rows{4};
  Pool<std::uint32_t> words{2};
  std::uint32_t max_width = 2;
  // Zero on either side means the display size isn't known yet.
  std::atomic<std::uint32_t> shown_width{0}, shown_height{0};
  std::atomic<bool> cover{false};
  std::atomic<bool> stopping{false};

  std::vector<std::uint8_t> buffer() { return rows.take(); }
  void give_back(std::vector<std::uint8_t> bytes) { rows.give(std::move(bytes)); }
};

namespace {

constexpr std::uint32_t kShownLimit = 16'384;

void add_preview_nanos(std::atomic<std::uint64_t>& total, std::atomic<std::uint64_t>& largest,
                       std::chrono::steady_clock::duration spent) {
  const auto nanos = static_cast<std::uint64_t>(
      std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count(), 0));
  total.fetch_add(nanos, std::memory_order_relaxed);
  std::uint64_t seen = largest.load(std::memory_order_relaxed);
  // A failed exchange loads the current value into `seen`, so the loop ends by itself once another
  // thread has stored something as large. With 900 to add over 500, it stops if 1200 has got in
  // first.
  while (nanos > seen && !largest.compare_exchange_weak(seen, nanos, std::memory_order_relaxed)) {
  }
}

struct ColumnBlock {
  std::uint32_t start = 0;
  std::uint32_t end = 1;
};

// Gives the source columns averaged into output column i. For 10 columns into 4 the blocks are
// 0–2, 2–5, 5–7 and 7–10, ends excluded, so they meet without gaps. The products are taken in 64
// bits because i × w can pass 32. `w` must not be zero.
ColumnBlock column_block(std::uint32_t i, std::uint32_t out, std::uint32_t w) {
  std::uint32_t start = static_cast<std::uint32_t>(std::uint64_t{i} * w / out);
  std::uint32_t end = static_cast<std::uint32_t>((std::uint64_t{i} + 1) * w / out);
  // When the output is wider than the source, a block could come out empty. It is widened to one
  // column and kept inside the row, so neighbours may share a column.
  if (end < start + 1) end = start + 1;
  end = std::min(end, w);
  start = std::min(start, end - 1);
  return {start, end};
}

// sum ÷ n through a 20-bit reciprocal rounded to nearest.
std::uint32_t block_average(std::uint64_t sum, std::uint64_t n) {
  if (n == 0) n = 1;
  // For a sum of 1000 over 6, r is 174763, and (1000 × 174763 + 524288) >> 20 gives 167, the
  // rounded value of 166.67. The added half is what makes the shift round instead of truncate.
  const std::uint64_t r = (n / 2 + 1'048'576) / n;
  return static_cast<std::uint32_t>((sum * r + 524'288) >> 20);
}

// Colour arithmetic can land below 0 or above 255, and a bare cast would wrap such values around.
std::uint8_t preview_byte(std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

void convert_bgra(const PreviewJob& job, std::uint8_t* out) {
  const std::size_t row_bytes = std::size_t{job.source_width} * 4;
  std::vector<ColumnBlock> blocks(job.width);
  // The blocks are the same for every row, so they are worked out once per frame.
  for (std::uint32_t i = 0; i < job.width; ++i) blocks[i] = column_block(i, job.width, job.source_width);
  for (std::uint32_t y = 0; y < job.height; ++y) {
    const std::uint8_t* a = job.rows.data() + std::size_t{y} * job.rows_per_output * row_bytes;
    // With a single source row both pointers name it, so its pixels count twice. The divisor below
    // is always twice the number of columns, which keeps the average right in both cases.
    const std::uint8_t* b = job.rows_per_output == 2 ? a + row_bytes : a;
    std::uint8_t* o = out + std::size_t{y} * job.width * 4;
    for (std::uint32_t i = 0; i < job.width; ++i) {
      const ColumnBlock block = blocks[i];
      std::uint64_t sum[3] = {0, 0, 0};
      for (std::uint32_t x = block.start; x < block.end; ++x)
        for (int c = 0; c < 3; ++c) sum[c] += std::uint64_t{a[x * 4 + c]} + b[x * 4 + c];
      const std::uint64_t n = 2 * std::uint64_t{block.end - block.start};
      // A reciprocal that was rounded up can overshoot on very wide blocks: 3986 columns of pure
      // 255 (n = 7972) average to 256. The cap keeps that from turning into 0.
      for (int c = 0; c < 3; ++c)
        o[i * 4 + c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(block_average(sum[c], n), 255));
      o[i * 4 + 3] = 255;
    }
  }
}

void convert_nv12(const PreviewJob& job, std::uint8_t* out) {
  const std::uint32_t w = job.source_width;
  // Chroma has one column for two luma columns, rounded up: a width of 5 has 3 chroma columns,
  // stored as 6 bytes of Cb and Cr pairs.
  const std::uint32_t c = w - w / 2;
  const std::size_t row_bytes = 2 * std::size_t{c};
  std::vector<ColumnBlock> luma(job.width), chroma(job.width);
  for (std::uint32_t i = 0; i < job.width; ++i) {
    luma[i] = column_block(i, job.width, w);
    // The chroma block covers every chroma column its luma block touches: luma 2–5 starts at 2 / 2
    // = 1 and ends at 5 rounded up to 3, giving chroma 1–3.
    const std::uint32_t cs = std::min(luma[i].start / 2, c - 1);
    const std::uint32_t half_end = luma[i].end - luma[i].end / 2;
    chroma[i] = {cs, cs >= half_end ? cs + 1 : std::min(half_end, c)};
  }
  // Luma rows were padded to the chroma row's length when copied, so one row size serves both
  // planes and an output row's data is found with one multiplication.
  const std::size_t per_output = std::size_t{job.rows_per_output} + job.chroma_per_output;
  for (std::uint32_t y = 0; y < job.height; ++y) {
    const std::uint8_t* y0 = job.rows.data() + std::size_t{y} * per_output * row_bytes;
    const std::uint8_t* y1 = job.rows_per_output == 2 ? y0 + row_bytes : y0;
    const std::uint8_t* c0 = y0 + std::size_t{job.rows_per_output} * row_bytes;
    const std::uint8_t* c1 = job.chroma_per_output == 2 ? c0 + row_bytes : c0;
    std::uint8_t* o = out + std::size_t{y} * job.width * 4;
    for (std::uint32_t i = 0; i < job.width; ++i) {
      std::uint64_t ysum = 0, cb = 0, cr = 0;
      for (std::uint32_t x = luma[i].start; x < luma[i].end; ++x) ysum += std::uint64_t{y0[x]} + y1[x];
      for (std::uint32_t x = chroma[i].start; x < chroma[i].end; ++x) {
        cb += std::uint64_t{c0[2 * x]} + c1[2 * x];
        cr += std::uint64_t{c0[2 * x + 1]} + c1[2 * x + 1];
      }
      const auto Y = static_cast<std::int32_t>(block_average(ysum, 2 * std::uint64_t{luma[i].end - luma[i].start}));
      const std::uint64_t cn = 2 * std::uint64_t{chroma[i].end - chroma[i].start};
      const std::int32_t Cb = static_cast<std::int32_t>(block_average(cb, cn)) - 128;
      const std::int32_t Cr = static_cast<std::int32_t>(block_average(cr, cn)) - 128;
      // The factors are scaled by 256, which the shifts by 8 take off again. The 4640 is 298 × 16
      // less 128, the half that makes the shift round. Without colour, Y = 16 gives 128 >> 8 = 0
      // and Y = 235 gives 65390 >> 8 = 255.
      const std::int32_t base = 298 * Y - 4640;
      o[i * 4 + 0] = preview_byte((base + 541 * Cb) >> 8);
      o[i * 4 + 1] = preview_byte((base - 55 * Cb - 136 * Cr) >> 8);
      o[i * 4 + 2] = preview_byte((base + 459 * Cr) >> 8);
      o[i * 4 + 3] = 255;
    }
  }
}

// Loops until told to stop, taking one job at a time. The conversion runs with no lock held, so
// offers and takes are not held up by it.
void run_preview_worker(const std::shared_ptr<Preview::Shared>& shared) {
  name_this_thread("corvelin-record preview");
  for (;;) {
    std::optional<PreviewJob> job;
    {
      std::unique_lock lock(shared->job_mutex);
      while (!shared->job && !shared->stopping.load(std::memory_order_acquire))
        shared->wake.wait_for(lock, std::chrono::milliseconds(200));
      // Stopping is checked before the job, so a job still waiting at shutdown is dropped instead
      // of converted.
      if (shared->stopping.load(std::memory_order_acquire)) return;
      job = std::move(shared->job);
      // Moving out of an optional leaves it holding a moved-from job. Without the reset the next
      // turn would take that empty shell for new work.
      shared->job.reset();
    }
    const auto began = std::chrono::steady_clock::now();
    // A source with no area yields a job with no area. There is nothing to draw, so only its row
    // buffer is returned.
    if (job->width == 0 || job->height == 0) {
      shared->give_back(std::move(job->rows));
      continue;
    }
    std::vector<std::uint32_t> pixels = shared->words.take();
    pixels.assign(std::size_t{job->width} * job->height, 0);
    // Writing the words byte by byte, through the byte type that may alias any object.
    auto* out = reinterpret_cast<std::uint8_t*>(pixels.data());
    if (job->source_width != 0) {
      if (job->kind == PreviewJob::Kind::bgra)
        convert_bgra(*job, out);
      else
        convert_nv12(*job, out);
    }
    // The old value is the frame's number, so numbers start at 0 and go up by one for each
    // converted frame, including those nobody takes.
    const std::uint64_t sequence = shared->produced.fetch_add(1);
    {
      std::lock_guard lock(shared->source_mutex);
      shared->source_size = {job->source_width, job->source_height};
    }
    std::optional<PreviewFrame> replaced;
    {
      std::lock_guard lock(shared->latest_mutex);
      replaced =
          std::exchange(shared->latest, PreviewFrame{std::move(pixels), job->time, sequence, job->width, job->height});
    }
    // The picture that was replaced was never taken, so its pixels can be reused. This happens
    // after the lock is released, to keep the slot free for `take`.
    if (replaced) shared->words.give(std::move(replaced->pixels));
    add_preview_nanos(shared->convert_nanos, shared->convert_max_nanos, std::chrono::steady_clock::now() - began);
    shared->give_back(std::move(job->rows));
  }
}

// Appends `count` bytes of row `row`, or fails when they reach past the plane.
bool copy_row(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> plane, std::size_t stride,
              std::uint32_t row, std::size_t count, std::size_t padded) {
  // The start is compared first, so the subtraction that follows can't wrap around. Just `count`
  // bytes are required, so the last row of a plane may end without its stride padding.
  const std::size_t start = std::size_t{row} * stride;
  if (start > plane.size() || plane.size() - start < count) return false;
  out.insert(out.end(), plane.begin() + static_cast<std::ptrdiff_t>(start),
             plane.begin() + static_cast<std::ptrdiff_t>(start + count));
  // Fills the row with zeros up to `padded`, which must be at least `count`.
  out.resize(out.size() + (padded - count), 0);
  return true;
}

bool copy_rows(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> plane, std::size_t stride,
               const RowChoice& rows, std::size_t count, std::size_t padded) {
  if (!copy_row(out, plane, stride, rows.first, count, padded)) return false;
  return !rows.two || copy_row(out, plane, stride, rows.second, count, padded);
}

}  // namespace

// Chooses the picture's size from the display's. For 1920 × 1080 covering 400 × 400 the larger
// scale, 0.370, gives a width of 712 and a height of 401, made even as 400, if `max_width` allows
// it. Fitting inside uses the smaller scale instead.
PreviewSize preview_size(std::uint32_t w, std::uint32_t h, std::uint32_t shown_width, std::uint32_t shown_height,
                         bool cover, std::uint32_t max_width) {
  if (w == 0 || h == 0) return {};
  // Used until the display's size is known.
  std::uint64_t wanted = 640;
  if (shown_width != 0 && shown_height != 0) {
    const double sx = static_cast<double>(shown_width) / w, sy = static_cast<double>(shown_height) / h;
    const double scale = cover ? std::max(sx, sy) : std::min(sx, sy);
    const double width = std::ceil(w * scale);
    wanted = static_cast<std::uint64_t>(std::clamp(width, 2.0, 4'294'967'295.0));
  }
  std::uint64_t width = std::min<std::uint64_t>(wanted, std::max<std::uint32_t>(max_width, 2));
  width = std::max<std::uint64_t>(width, 2);
  // The picture isn't made wider than its source, apart from the minimum of 2 applied below.
  width = std::min<std::uint64_t>(width, w);
  std::uint64_t height = (width * h + w / 2) / w;
  width = std::max<std::uint64_t>(width & ~std::uint64_t{1}, 2);
  height = std::max<std::uint64_t>(height & ~std::uint64_t{1}, 2);
  return {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(std::min<std::uint64_t>(height, UINT32_MAX))};
}

// Picks the source rows for output row y. When shrinking, these lie about a quarter and three
// quarters into its share: from 1080 to 400 rows, row 1 has the share 2–5 and takes rows 2 and 4.
RowChoice choose_rows(std::uint32_t y, std::uint32_t out_rows, std::uint32_t source_rows) {
  const std::uint64_t S = source_rows, H = std::max<std::uint32_t>(out_rows, 1);
  const std::uint64_t last = S == 0 ? 0 : S - 1;
  if (S > H) {
    const std::uint64_t start = y * S / H;
    const std::uint64_t end = std::max((y + 1) * S / H, start + 1);
    const std::uint64_t length = end - start;
    // Always reports two rows here, even if both are the same one, because a job stores one row
    // count for the whole frame.
    return {static_cast<std::uint32_t>(std::min(start + length / 4, last)),
            static_cast<std::uint32_t>(std::min(start + 3 * length / 4, last)), true};
  }
  // Takes the row under the output row's centre: 3 rows spread over 4 give 0, 1, 1, 2. Chroma can
  // end up here while luma is being shrunk, so the two planes have separate row counts.
  const auto row = static_cast<std::uint32_t>(std::min((2 * std::uint64_t{y} + 1) * S / (2 * H), last));
  return {row, row, false};
}

Preview::Preview(std::uint32_t max_width, double rate) : shared_(std::make_shared<Shared>()) {
  // A rate below 1 or not a number counts as 1, so the interval is never longer than a second.
  shared_->interval = 1.0 / std::max(std::isnan(rate) ? 1.0 : rate, 1.0);
  shared_->max_width = std::max<std::uint32_t>(max_width, 2);
}

Preview::~Preview() {
  // The flag is set before the job mutex is briefly taken and released. The worker tests the flag
  // while holding that mutex, so it either sees the flag or is already waiting when the
  // notification comes.
  shared_->stopping.store(true, std::memory_order_release);
  { std::lock_guard lock(shared_->job_mutex); }
  shared_->wake.notify_all();
  std::lock_guard lock(worker_mutex_);
  // Waits for a conversion under way to finish. The worker never takes `worker_mutex_`, so holding
  // it here can't block the join.
  if (worker_ && worker_->joinable()) worker_->join();
}

// Says whether enough time has passed since the last accepted frame. The offer methods don't check
// this themselves, so the caller asks first.
bool Preview::due(Time source_time) {
  shared_->offered.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard lock(shared_->pacing_mutex);
  if (shared_->pacing) {
    // A flick is 1/705,600,000 of a second. The millisecond of slack lets slightly early frames
    // through: at a rate of 30 a gap of 32.5 ms is accepted. A negative gap, from a clock that
    // went back, is accepted too and restarts the pacing.
    const double gap = static_cast<double>(source_time.flicks - shared_->pacing->flicks) / 705'600'000.0;
    if (gap >= 0 && gap < shared_->interval - 0.001) return false;
  }
  shared_->pacing = source_time;
  return true;
}

void Preview::offer_bgra(std::uint32_t width, std::uint32_t height, Time source_time,
                         std::span<const std::uint8_t> pixels, std::size_t bytes_per_row) {
  const auto began = std::chrono::steady_clock::now();
  PreviewJob job = job_for(false, width, height, source_time);
  const PreviewSize size{job.width, job.height};
  const std::size_t row_bytes = std::size_t{width} * 4;
  // From here on the job holds a pooled buffer, so each way out either posts it or gives it back.
  // A stride shorter than a row drops the frame.
  if (size.width != 0 && bytes_per_row < row_bytes) return shared_->give_back(std::move(job.rows));
  for (std::uint32_t y = 0; y < size.height; ++y) {
    const RowChoice rows = choose_rows(y, size.height, height);
    job.rows_per_output = rows.two ? 2 : 1;
    if (!copy_rows(job.rows, pixels, bytes_per_row, rows, row_bytes, row_bytes))
      return shared_->give_back(std::move(job.rows));
  }
  post(std::move(job), began);
}

void Preview::offer_nv12(std::uint32_t width, std::uint32_t height, Time source_time,
                         std::span<const std::uint8_t> luma, std::size_t luma_bytes_per_row,
                         std::span<const std::uint8_t> chroma, std::size_t chroma_bytes_per_row) {
  const auto began = std::chrono::steady_clock::now();
  PreviewJob job = job_for(true, width, height, source_time);
  const PreviewSize size{job.width, job.height};
  // The bytes of a chroma row, and the padded length of a luma row: 6 for a width of 5.
  const std::size_t stored = 2 * (std::size_t{width} - width / 2);
  const std::uint32_t chroma_height = height - height / 2;
  if (size.width != 0 && (luma_bytes_per_row < width || chroma_bytes_per_row < stored))
    return shared_->give_back(std::move(job.rows));
  for (std::uint32_t y = 0; y < size.height; ++y) {
    const RowChoice luma_rows = choose_rows(y, size.height, height);
    const RowChoice chroma_rows = choose_rows(y, size.height, chroma_height);
    job.rows_per_output = luma_rows.two ? 2 : 1;
    job.chroma_per_output = chroma_rows.two ? 2 : 1;
    // Luma goes in before chroma for each output row, the order `convert_nv12` reads. A plane that
    // is too short drops the whole frame, never leaving half a job.
    if (!copy_rows(job.rows, luma, luma_bytes_per_row, luma_rows, width, stored) ||
        !copy_rows(job.rows, chroma, chroma_bytes_per_row, chroma_rows, stored, stored))
      return shared_->give_back(std::move(job.rows));
  }
  post(std::move(job), began);
}

// Fixes the picture's size at the time of the offer, so a change of display applies from the next
// frame offered.
PreviewJob Preview::job_for(bool nv12, std::uint32_t width, std::uint32_t height, Time source_time) {
  const PreviewSize size = preview_size(width, height, shared_->shown_width.load(std::memory_order_relaxed),
                                        shared_->shown_height.load(std::memory_order_relaxed),
                                        shared_->cover.load(std::memory_order_relaxed), shared_->max_width);
  PreviewJob job;
  job.kind = nv12 ? PreviewJob::Kind::nv12 : PreviewJob::Kind::bgra;
  job.source_width = width;
  job.source_height = height;
  job.width = size.width;
  job.height = size.height;
  job.time = source_time;
  job.rows = shared_->buffer();
  return job;
}

void Preview::post(PreviewJob job, std::chrono::steady_clock::time_point began) {
  std::optional<PreviewJob> replaced;
  {
    std::lock_guard lock(shared_->job_mutex);
    // A job the worker hasn't picked up yet is pushed out by the newer one, and its rows return to
    // the pool.
    replaced = std::exchange(shared_->job, std::move(job));
  }
  if (replaced) shared_->give_back(std::move(replaced->rows));
  shared_->wake.notify_one();
  // Counted after the worker has been woken, so statistics read at that moment can show a frame
  // produced before it is posted.
  shared_->posted.fetch_add(1, std::memory_order_relaxed);
  add_preview_nanos(shared_->offer_nanos, shared_->offer_max_nanos, std::chrono::steady_clock::now() - began);
  // The worker starts with the first post, so a preview that is never fed has no thread. The
  // notification sent before it exists isn't missed, since the worker looks for a job before it
  // waits.
  std::lock_guard lock(worker_mutex_);
  if (worker_) return;
  try {
    // The thread captures the shared state and not `this`, so it depends on nothing else in the
    // `Preview`.
    worker_.emplace([shared = shared_] { run_preview_worker(shared); });
  } catch (const std::system_error&) {
    // The next post tries again; the job waits in its slot meanwhile.
  }
}

std::optional<PreviewFrame> Preview::take() {
  std::optional<PreviewFrame> out;
  {
    std::lock_guard lock(shared_->latest_mutex);
    // Taking empties the slot, so the same frame isn't handed out twice, and a second call returns
    // nothing until another is converted.
    out = std::exchange(shared_->latest, std::nullopt);
  }
  if (out) shared_->taken.fetch_add(1, std::memory_order_relaxed);
  return out;
}

void Preview::show_in(bool cover, float width, float height) {
  const auto side = [](float v) -> std::uint32_t {
    // Infinite, NaN, zero and negative sides become 0, meaning unknown. A side of 0.4 also rounds
    // to 0.
    if (!std::isfinite(v)) return 0;
    const float rounded = std::round(v);
    if (rounded <= 0) return 0;
    // The limit is tested as a float before the cast, because converting a float too large for the
    // integer type is undefined.
    return rounded >= static_cast<float>(kShownLimit) ? kShownLimit : static_cast<std::uint32_t>(rounded);
  };
  shared_->shown_width.store(side(width), std::memory_order_relaxed);
  shared_->shown_height.store(side(height), std::memory_order_relaxed);
  shared_->cover.store(cover, std::memory_order_relaxed);
}

std::optional<Preview::ShownIn> Preview::shown_in() const {
  const std::uint32_t w = shared_->shown_width.load(std::memory_order_relaxed);
  const std::uint32_t h = shared_->shown_height.load(std::memory_order_relaxed);
  // One unknown side makes the whole size unknown, the same rule `preview_size` follows when it
  // falls back to its default width.
  if (w == 0 || h == 0) return std::nullopt;
  return ShownIn{w, h, shared_->cover.load(std::memory_order_relaxed)};
}

// The counters are read one after another while the threads keep running, so they needn't belong
// to the same instant. The source size is that of the last frame converted, not the last one
// offered.
PreviewStats Preview::stats() const {
  PreviewStats s;
  s.offered = shared_->offered.load();
  s.produced = shared_->produced.load();
  s.taken = shared_->taken.load();
  s.posted = shared_->posted.load();
  s.offer_seconds = static_cast<double>(shared_->offer_nanos.load()) / 1e9;
  s.offer_max_seconds = static_cast<double>(shared_->offer_max_nanos.load()) / 1e9;
  s.convert_seconds = static_cast<double>(shared_->convert_nanos.load()) / 1e9;
  s.convert_max_seconds = static_cast<double>(shared_->convert_max_nanos.load()) / 1e9;
  std::lock_guard lock(shared_->source_mutex);
  s.source_width = shared_->source_size.width;
  s.source_height = shared_->source_size.height;
  return s;
}

bool Preview::worker_started() const {
  // `post` may be creating the worker on another thread, so the optional is read under the same
  // mutex.
  std::lock_guard lock(worker_mutex_);
  return worker_.has_value();
}

}  // namespace corvelin::record::feedback
