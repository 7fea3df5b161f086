#pragma once
// Small live pictures of a capture feed for the recording room: at a limited rate and at about the size the
// room shows them. The capture callback only asks whether a picture is due and copies the source rows the
// small picture needs into a reused buffer; one worker thread per preview averages them down (NV12 to BGRA on
// the way) and keeps the newest result for the interface to take.

#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "core/time/time.h"

namespace corvelin::record::feedback {

// BGRA bytes kept as little-endian words, which read as 0xAARRGGBB: with alpha 255 they are premultiplied
// already, so the interface hands the words to its picture as they are, without copying a frame.
static_assert(std::endian::native == std::endian::little,
              "the preview's words are BGRA bytes on a little-endian machine");

struct PreviewFrame {
  std::vector<std::uint32_t> pixels;  // width words a row, alpha 255
  Time time;
  std::uint64_t sequence = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // The same pixels as B, G, R, A bytes.
  std::span<const std::uint8_t> bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(pixels.data()), pixels.size() * 4};
  }
};

struct PreviewStats {
  std::uint64_t offered = 0;
  std::uint64_t produced = 0;
  std::uint64_t taken = 0;
  std::uint64_t posted = 0;
  double offer_seconds = 0;
  double offer_max_seconds = 0;
  double convert_seconds = 0;
  double convert_max_seconds = 0;
  std::uint32_t source_width = 0;
  std::uint32_t source_height = 0;
};

struct PreviewSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PreviewSize&, const PreviewSize&) = default;
};

// The picture size for a w × h source shown in an element of that size (0 while unknown), filled (`cover`)
// or fitted, never wider than `max_width` or the source; even sides of at least 2; 0 × 0 for an empty source.
PreviewSize preview_size(std::uint32_t w, std::uint32_t h, std::uint32_t shown_width, std::uint32_t shown_height,
                         bool cover, std::uint32_t max_width);

// The source rows behind output row y of `out_rows` over `source_rows`: two when the source has more rows,
// else one (given twice).
struct RowChoice {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  bool two = false;
};
RowChoice choose_rows(std::uint32_t y, std::uint32_t out_rows, std::uint32_t source_rows);

struct PreviewJob;

class Preview {
 public:
  struct Shared;

  Preview(std::uint32_t max_width, double rate);
  Preview(const Preview&) = delete;
  Preview& operator=(const Preview&) = delete;
  // Stops and joins the worker, when one was started.
  ~Preview();

  // Whether a picture of this source time should be offered.
  bool due(Time source_time);
  // Rows that reach past the bytes, or shorter than a row of pixels, give no picture.
  void offer_bgra(std::uint32_t width, std::uint32_t height, Time source_time, std::span<const std::uint8_t> pixels,
                  std::size_t bytes_per_row);
  // The chroma plane holds interleaved Cb, Cr pairs.
  void offer_nv12(std::uint32_t width, std::uint32_t height, Time source_time, std::span<const std::uint8_t> luma,
                  std::size_t luma_bytes_per_row, std::span<const std::uint8_t> chroma,
                  std::size_t chroma_bytes_per_row);
  std::optional<PreviewFrame> take();
  // Sides that are not finite count as unknown (0); others are rounded and held to 0 … 16,384.
  void show_in(bool cover, float width, float height);
  struct ShownIn {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool cover = false;
    friend bool operator==(const ShownIn&, const ShownIn&) = default;
  };
  std::optional<ShownIn> shown_in() const;
  PreviewStats stats() const;
  // Whether the worker thread was started (for tests).
  bool worker_started() const;

 private:
  // A job of the offered size and kind, holding a buffer from the pool.
  PreviewJob job_for(bool nv12, std::uint32_t width, std::uint32_t height, Time source_time);
  void post(PreviewJob job, std::chrono::steady_clock::time_point began);

  std::shared_ptr<Shared> shared_;
  mutable std::mutex worker_mutex_;
  std::optional<std::thread> worker_;
};

}  // namespace corvelin::record::feedback
