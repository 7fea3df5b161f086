/*
 * Builds small ONNX graphs that stand in for the matting network, and writes and reads back grey
 * movies to run through it. A graph is assembled in one pass: inputs and their state outputs
 * first, then an optional chain of convolutions, and last the outputs that depend on the picture.
 * The flags pick which nodes produce "r1o" and "pha", so a failure comes from the graph's own
 * shapes. The movie helpers work on luma levels, so what was written can be compared with what was
 * decoded, allowing for encoding loss.
 */
#include "media/analysis/matte/testing/rvm_graphs.h"

#include <algorithm>
#include <fstream>

#include <fmt/format.h>

extern "C" {
#include <libavutil/frame.h>
}

#include "media/analysis/matte/matte_blender.h"
#include "media/io/decode/video_frame_reader.h"
#include "media/io/encode/encoded_movie_writer.h"
#include "media/io/frames/pixel_buffer.h"
#include "media/io/frames/pixel_pool.h"
#include "media/onnx/testing/graph_builder.h"

namespace corvelin::testing {

using onnx::ElementType;
using onnx::fixed;
using onnx::symbolic;

std::string RVMGraph::bytes() const {
  const auto kept = [&](const std::string& name) {
    return std::find(without.begin(), without.end(), name) == without.end();
  };
  const onnx::Dimension h = height ? fixed(*height) : symbolic("h");
  const onnx::Dimension w = width ? fixed(*width) : symbolic("w");
  const std::vector<onnx::Dimension> state = {symbolic("s0"), symbolic("s1"), symbolic("s2"), symbolic("s3")};
  onnx::GraphBuilder graph;
  if (kept("src")) graph.input("src", ElementType::float32, {fixed(1), fixed(3), h, w});
  for (int n = 1; n <= 4; ++n) {
    const std::string in = fmt::format("r{}i", n);
    const std::string out = fmt::format("r{}o", n);
    if (kept(in)) graph.input(in, ElementType::float32, state);
    // A state output is computed from its input, so leaving out "r2i" drops "r2o" as well, while
    // leaving out "r2o" alone keeps the input.
    if (kept(in) && kept(out)) {
      // Axis 2 is the height: a state of [1,1,1,1] comes back as [1,1,2,1], then as [1,1,4,1]. The
      // first still broadcasts against a [1,1,H,W] alpha; the second run adds a height of 2 to H,
      // which fails for a frame height such as 720.
      if (n == 1 && fails_after_first)
        graph.node("Concat", {in, in}, {out}, {{"axis", std::int64_t{2}}});
      else
        graph.node("Add", {in, "one"}, {out});
      graph.output(out, ElementType::float32, state);
    }
  }
  if (kept("downsample_ratio")) graph.input("downsample_ratio", ElementType::float32, {fixed(1)});
  graph.initializer(onnx::NamedTensor::of<float>("one", {1}, {1.0F}));
  // The remaining outputs are made from the picture, so without "src" the graph ends here and has
  // no "fgr" or "pha" either.
  if (!kept("src")) return graph.bytes();

  std::string picture = "src";
  if (convolutions > 0) {
    // A 3-to-3-channel 3 × 3 averaging filter that keeps a flat picture as it was.
    graph.initializer(onnx::NamedTensor::of("weights", {3, 3, 3, 3}, std::vector<float>(81, 1.0F / 27.0F)));
    for (int i = 0; i < convolutions; ++i) {
      const std::string out = fmt::format("conv{}", i);
      graph.node("Conv", {picture, "weights"}, {out},
                 {{"pads", std::vector<std::int64_t>{1, 1, 1, 1}}, {"kernel_shape", std::vector<std::int64_t>{3, 3}}});
      picture = out;
    }
  }
  if (kept("fgr")) {
    graph.node("Identity", {picture}, {"fgr"});
    graph.output("fgr", ElementType::float32, {fixed(1), fixed(3), h, w});
  }
  if (kept("pha")) {
    if (malformed_alpha) {
      // The declared shape stays [1,1,h,w] while the tensor takes the state's shape, so a check of
      // names passes and the mismatch shows when the graph runs. This branch and the next one read
      // "r1i", so it must not be left out.
      graph.node("Add", {"r1i", "one"}, {"pha"});
      graph.output("pha", ElementType::float32, {fixed(1), fixed(1), h, w});
    } else if (fails_after_first) {
      graph.initializer(onnx::NamedTensor::of<float>("zero", {1}, {0.0F}));
      graph.node("ReduceMean", {picture}, {"mean"},
                 {{"axes", std::vector<std::int64_t>{1}}, {"keepdims", std::int64_t{1}}});
      // Multiplying by zero leaves the alpha's values alone but still ties its shape to the state,
      // which is what makes a later run fail.
      graph.node("Mul", {"r1i", "zero"}, {"nothing"});
      graph.node("Add", {"mean", "nothing"}, {"pha"});
      graph.output("pha", ElementType::float32, {fixed(1), fixed(1), h, w});
    } else {
      graph.node("ReduceMean", {picture}, {"pha"},
                 {{"axes", std::vector<std::int64_t>{1}}, {"keepdims", std::int64_t{1}}});
      graph.output("pha", ElementType::float32, {fixed(1), fixed(1), h, w});
    }
  }
  return graph.bytes();
}

bool RVMGraph::write(const std::filesystem::path& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const std::string model = bytes();
  out.write(model.data(), static_cast<std::streamsize>(model.size()));
  return static_cast<bool>(out);
}

bool write_grey_movie(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                      const std::vector<std::uint8_t>& levels, double rate) {
  av::EncodedMovieSettings settings;
  settings.width = width;
  settings.height = height;
  settings.codec = av::VideoCodec::h264;
  settings.expected_frame_rate = rate;
  settings.quality = 0.9;
  const auto pool = encode::make_pool(width, height, PixelLayout::video_range_420);
  auto writer = av::EncodedMovieWriter::create(path, settings);
  if (!pool || !writer) return false;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const std::vector<std::uint8_t> luma(std::size_t{width} * height, levels[i]);
    av::libav::Frame frame = pool->frame();
    if (!frame || !MatteBlender::copy(luma, width, height, *frame)) return false;
    const double seconds = static_cast<double>(i) / rate;
    std::optional<DecodedFrame> picture = av::platform::PixelBuffer(std::move(frame), seconds).decoded();
    if (!picture || !(*writer)->append(std::move(*picture), Time::from_seconds(seconds))) return false;
  }
  // The end time is one frame past the last start: three levels at 30 frames a second start at 0,
  // 1/30 and 2/30 and end at 0.1 seconds.
  return static_cast<bool>((*writer)->finish(Time::from_seconds(static_cast<double>(levels.size()) / rate)));
}

std::vector<std::pair<Time, int>> centre_levels(const std::filesystem::path& path) {
  std::vector<std::pair<Time, int>> frames;
  auto reader = video_io::VideoFrameReader::open(path, std::nullopt, false);
  if (!reader) return frames;
  while (true) {
    auto frame = (*reader)->next();
    if (!frame || !*frame) break;
    const AVFrame& picture = (*frame)->buffer->frame();
    // Rows are linesize bytes apart, which can be more than the width because of padding, so the
    // row offset can't be computed from the width.
    const std::size_t row =
        static_cast<std::size_t>(picture.height / 2) * static_cast<std::size_t>(picture.linesize[0]);
    frames.emplace_back((*frame)->time, picture.data[0][row + static_cast<std::size_t>(picture.width / 2)]);
  }
  return frames;
}

}  // namespace corvelin::testing
