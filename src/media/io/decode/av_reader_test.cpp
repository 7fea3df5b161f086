/*
 * Checks AvReader against small video files whose frames carry their number as brightness, so one
 * luma sample tells which frame a picture came from. The window and layout tests drain a reader
 * through read_all and compare the indices, times and shapes it collected. Another test sends each
 * decoded sample down both conversion routes and compares the results. The last one runs
 * FrameRecovery over real readers that FileTrack opens and counts. The expected numbers depend on
 * the fixtures, so changing a media file means changing them too.
 */
#include "media/io/decode/av_reader.h"

#include "media/io/decode/frame_recovery.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/checkout.h"

namespace corvelin::av::platform {
namespace {

const std::string kReaderMedia = checkout::testdata().string() + "/media/";
// Expected times are whole multiples of this and are compared exactly, without a tolerance.
constexpr std::int64_t kReaderFrame = Time::per_second / 30;

// The fixture's frame N has luma 16 + 18 * (N mod 12), video range.
int reader_frame_index(const DecodedFrame& frame) {
  const Plane& luma = frame.planes[0];
  // The column is a byte offset, so in BGRA at width 64 it is byte 32, the blue of pixel 8. That
  // stands for the brightness only because the picture is grey.
  const double value = luma.data[frame.height / 2 * luma.bytes_per_row + frame.width / 2];
  switch (frame.layout) {
    case PixelLayout::video_range_420: return static_cast<int>(std::lround((value - 16) / 18));
    // Full range stretches the 219 video steps over 255, so a step of 18 becomes about 20.96.
    // Frame 3 is stored near 63, and 63 / 20.96 rounds back to 3.
    case PixelLayout::full_range_420: return static_cast<int>(std::lround(value / (18 * 255.0 / 219)));
    case PixelLayout::bgra: return static_cast<int>(std::lround(value / (18 * 255.0 / 219)));
  }
  return -1;
}

// Entry i of each vector belongs to the same picture; read_all appends to all three or to none.
struct Read {
  std::vector<int> indices;
  std::vector<Time> times;
  std::vector<DecodedFrame> frames;
};

Read read_all(Time start, Time duration, PixelLayout layout = PixelLayout::video_range_420,
              std::optional<PixelSize> size = std::nullopt) {
  Read out;
  auto reader = AvReader::open({kReaderMedia + "frame_index_h264.mp4", 0}, layout, start, duration, size);
  EXPECT_TRUE(reader);
  if (!reader) return out;
  while (auto sample = reader->next()) {
    EXPECT_TRUE(sample->buffer);
    std::optional<DecodedFrame> frame = sample->buffer->decoded();
    EXPECT_TRUE(frame);
    if (!frame) continue;
    EXPECT_DOUBLE_EQ(frame->time, sample->presentation.seconds());
    out.indices.push_back(reader_frame_index(*frame));
    out.times.push_back(sample->presentation);
    // Moved last, since reader_frame_index still needs the planes above.
    out.frames.push_back(std::move(*frame));
  }
  return out;
}

TEST(AvReader, StartsAtTheFrameShowingAtTheWindowsStart) {
  struct Case {
    const char* name;
    double start;
    double duration;
    std::vector<int> indices;
  };
  // From 0.11 s for 0.08 s, frame 3 (0.100 s) is still showing and comes first, then 4 and 5;
  // frame 6 at 0.200 s is past the end at 0.19 s. At 0.5 s nothing comes, because frame 11 ended
  // at 0.4 s.
  const Case cases[] = {
      {"whole track", 0, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"inside a frame", 0.11, 0.08, {3, 4, 5}},
      {"at a key frame", 5.0 / 30, 2.0 / 30, {5, 6}},
      {"last frame", 0.39, 1, {11}},
      {"past the end", 0.5, 1, {}},
  };
  for (const Case& c : cases) {
    const Read read = read_all(Time::from_seconds(c.start), Time::from_seconds(c.duration));
    EXPECT_EQ(read.indices, c.indices) << c.name;
    // Twelve frames don't wrap the luma cycle, so an index is also the frame number. The first
    // picture keeps its own time: frame 3 reports 0.1 s even when the window starts at 0.11 s.
    for (std::size_t i = 0; i < read.times.size(); ++i)
      EXPECT_EQ(read.times[i], Time{c.indices[i] * kReaderFrame}) << c.name;
  }
}

TEST(AvReader, ConvertsToTheAskedLayoutAndSize) {
  struct Case {
    PixelLayout layout;
    std::optional<PixelSize> size;
    std::uint32_t width;
    std::uint32_t height;
    std::size_t planes;
  };
  for (const Case& c :
       {Case{PixelLayout::video_range_420, std::nullopt, 64, 32, 2},
        Case{PixelLayout::full_range_420, std::nullopt, 64, 32, 2}, Case{PixelLayout::bgra, std::nullopt, 64, 32, 1},
        Case{PixelLayout::video_range_420, PixelSize{32, 16}, 32, 16, 2},
        Case{PixelLayout::bgra, PixelSize{16, 8}, 16, 8, 1}}) {
    SCOPED_TRACE(c.width * 10 + static_cast<int>(c.layout));
    // The window's end is exclusive: frame 4 starts exactly at 4 * kReaderFrame and is left out,
    // which leaves four pictures.
    const Read read = read_all(Time{}, Time{4 * kReaderFrame}, c.layout, c.size);
    ASSERT_EQ(read.frames.size(), 4u);
    EXPECT_EQ(read.indices, (std::vector<int>{0, 1, 2, 3}));
    for (const DecodedFrame& frame : read.frames) {
      EXPECT_EQ(frame.layout, c.layout);
      EXPECT_EQ(frame.width, c.width);
      EXPECT_EQ(frame.height, c.height);
      EXPECT_EQ(frame.planes.size(), c.planes);
    }
  }
}

// The visible bytes of each row, padding left out: what a picture shows, whatever its row ends hold.
std::vector<std::vector<std::uint8_t>> visible_rows(const DecodedFrame& frame) {
  std::vector<std::vector<std::uint8_t>> rows;
  // Interleaved 4:2:0 chroma has two bytes for every two pixels across, so at an even width its
  // rows are as long as the luma rows.
  const std::size_t row_bytes = frame.layout == PixelLayout::bgra ? std::size_t{frame.width} * 4 : frame.width;
  for (std::size_t p = 0; p < frame.planes.size(); ++p) {
    const Plane& plane = frame.planes[p];
    const std::size_t count = p == 0 ? frame.height : (std::size_t{frame.height} + 1) / 2;
    // A plane shorter than its rows need gives fewer rows here, so the comparison fails instead of
    // reading past the data.
    for (std::size_t row = 0; row < count && (row + 1) * plane.bytes_per_row <= plane.data.size(); ++row) {
      const auto start = plane.data.begin() + static_cast<std::ptrdiff_t>(row * plane.bytes_per_row);
      rows.emplace_back(start, start + static_cast<std::ptrdiff_t>(row_bytes));
    }
  }
  return rows;
}

TEST(AvReader, FramesMadeStraightIntoTheirPlanesMatchTheConvertedPictures) {
  struct Case {
    const char* file;
    PixelLayout layout;
    std::optional<PixelSize> size;
    int frames;  // in the first four frames' time
  };
  // An odd size leaves padding at the row ends; the H.264 fixture's pictures need converting to every layout.
  for (const Case& c : {Case{"frame_index_h264.mp4", PixelLayout::video_range_420, std::nullopt, 4},
                        Case{"frame_index_h264.mp4", PixelLayout::full_range_420, std::nullopt, 4},
                        Case{"frame_index_h264.mp4", PixelLayout::bgra, std::nullopt, 4},
                        Case{"frame_index_h264.mp4", PixelLayout::video_range_420, PixelSize{30, 18}, 4},
                        Case{"frame_index_h264.mp4", PixelLayout::bgra, PixelSize{21, 9}, 4},
                        Case{"frame_index_hevc.mp4", PixelLayout::video_range_420, std::nullopt, 4},
                        Case{"frame_index_prores.mov", PixelLayout::video_range_420, PixelSize{40, 20}, 3}}) {
    SCOPED_TRACE(std::string(c.file) + " layout " + std::to_string(static_cast<int>(c.layout)) + " size " +
                 (c.size ? std::to_string(c.size->first) : "natural"));
    auto reader = AvReader::open({kReaderMedia + c.file, 0}, c.layout, Time{}, Time{4 * kReaderFrame}, c.size);
    ASSERT_TRUE(reader);
    int frames = 0;
    // Both routes start from the same decoded sample, so a difference between them comes from the
    // conversion and not from decoding.
    while (auto sample = reader->next_decoded()) {
      const std::optional<frame_recovery::Sample> converted = reader->converted(*sample);
      ASSERT_TRUE(converted);
      const std::optional<DecodedFrame> copied = converted->buffer->decoded();
      const std::optional<DecodedFrame> made = reader->decoded_frame(*sample);
      ASSERT_TRUE(copied);
      ASSERT_TRUE(made);
      EXPECT_EQ(made->time, copied->time);
      EXPECT_EQ(made->width, copied->width);
      EXPECT_EQ(made->height, copied->height);
      EXPECT_EQ(made->layout, copied->layout);
      EXPECT_EQ(made->matrix, copied->matrix);
      EXPECT_EQ(made->primaries, copied->primaries);
      EXPECT_EQ(made->transfer, copied->transfer);
      ASSERT_EQ(made->planes.size(), copied->planes.size());
      for (std::size_t p = 0; p < made->planes.size(); ++p) {
        EXPECT_EQ(made->planes[p].bytes_per_row, copied->planes[p].bytes_per_row);
        EXPECT_EQ(made->planes[p].data.size(), copied->planes[p].data.size());
      }
      // Row ends are left out because decoded_frame may write into a reused buffer that isn't
      // cleared, so its padding can hold old bytes.
      EXPECT_EQ(visible_rows(*made), visible_rows(*copied));
      ++frames;
    }
    // Without this count a reader that ended early would pass with nothing compared.
    EXPECT_EQ(frames, c.frames);
  }
}

// The missing file fails in libav::open_input; the other two are turned away by the checks on
// stream index and media type. Each gives a null reader.
TEST(AvReader, RefusesWhatItCannotOpen) {
  EXPECT_FALSE(
      AvReader::open({kReaderMedia + "missing.mp4", 0}, PixelLayout::bgra, Time{}, Time{kReaderFrame}, std::nullopt));
  EXPECT_FALSE(AvReader::open({kReaderMedia + "frame_index_h264.mp4", 3}, PixelLayout::bgra, Time{}, Time{kReaderFrame},
                              std::nullopt));
  EXPECT_FALSE(
      AvReader::open({kReaderMedia + "sound_aac.m4a", 0}, PixelLayout::bgra, Time{}, Time{kReaderFrame}, std::nullopt));
}

TEST(AvReader, CancelledReaderGivesNothing) {
  auto reader = AvReader::open({kReaderMedia + "frame_index_h264.mp4", 0}, PixelLayout::bgra, Time{},
                               Time{Time::per_second}, std::nullopt);
  ASSERT_TRUE(reader);
  EXPECT_TRUE(reader->next_sample());
  // To give frame 0 the reader had to decode frame 1, which now waits in pending_. Cancelling must
  // hold back that picture too.
  reader->cancel();
  EXPECT_FALSE(reader->next_sample());
}

// Recovery over real readers, as the decoder's sources open them.
class FileTrack : public frame_recovery::RecoverySource {
 public:
  FileTrack(std::string name, Time duration) : path_(kReaderMedia + name), duration_(duration) {}
  std::unique_ptr<frame_recovery::TrackReader> open(Time from, Time to) const override {
    ++opens;
    // AvReader takes a length where recovery gives an end time, hence the subtraction.
    return AvReader::open({path_, 0}, PixelLayout::video_range_420, from, to - from, std::nullopt);
  }
  std::string key() const override { return path_; }
  Time start() const override { return Time{}; }
  Time duration() const override { return duration_; }
  // Mutable because open() is const; failed opens count as well.
  mutable int opens = 0;

 private:
  std::string path_;
  Time duration_;
};

TEST(AvReader, RecoversTheFrameShowingAtATime) {
  struct Case {
    const char* name;
    const char* file;
    double time;
    int index;
  };
  // In the gap file frame 5 lasts until frame 6 at 1.2 s.
  const Case cases[] = {
      {"inside a frame", "frame_index_h264.mp4", 0.25, 7},
      {"past the end", "frame_index_h264.mp4", 3, 11},
      {"inside the gap", "frame_index_gap.mp4", 0.7, 5},
      {"after the gap", "frame_index_gap.mp4", 1.31, 9},
  };
  for (const Case& c : cases) {
    frame_recovery::FrameRecovery recovery;
    // The std::string makes this compare text and not pointers. The gap file is 1.8 s long, the
    // other twelve frames, 0.4 s.
    FileTrack track(
        c.file, Time{c.file == std::string("frame_index_gap.mp4") ? 18 * Time::per_second / 10 : 12 * kReaderFrame});
    const auto found = recovery.frame_within(track, Time::from_seconds(c.time), Time{});
    ASSERT_TRUE(found) << c.name;
    const std::optional<DecodedFrame> frame = found->buffer->decoded();
    ASSERT_TRUE(frame) << c.name;
    EXPECT_EQ(reader_frame_index(*frame), c.index) << c.name;
    // One reader must be enough, even for times past the end or inside the gap.
    EXPECT_EQ(track.opens, 1) << c.name;
  }
}

}  // namespace
}  // namespace corvelin::av::platform
