#pragma once
// A numbered run of RGBA pictures as one movie with alpha: several drawing threads ask a frame source for
// pictures ahead of need, the calling thread hands them strictly in order to the encoder, and a muxing thread
// writes the encoded samples. For graphics with glass panels each frame's mask box is recorded and written
// beside the movie as "glass.json".

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/result.h"
#include "media/io/encode/encoder_session.h"
#include "media/io/mux/movie_writer.h"
#include "media/render/renderers/graphic_renderer.h"

namespace corvelin::graphics_cache {

struct MovieSpec {
  std::uint32_t width = 0;
  std::uint32_t height = 0;         // twice the graphic's for glass panels: picture on top, mask below
  std::int64_t frame_duration = 0;  // flicks
  std::int64_t frames = 0;
  av::VideoCodec codec = av::VideoCodec::pro_res4444;
  bool glass_boxes = false;

  friend bool operator==(const MovieSpec&, const MovieSpec&) = default;
};

// Answers frame i (from 0); called from several threads at once. No bitmap is a fully transparent frame.
using FrameSource = std::function<graphics::DrawnFrame(std::int64_t index)>;

// Where the writer gets its encoder and movie writer; tests put failing ones in.
struct MovieSeams {
  std::function<Result<std::unique_ptr<av::EncoderSession>, av::EncodeStatus>(const av::EncoderSettings&,
                                                                              av::OutputCallback)>
      encoder;
  std::function<Result<std::unique_ptr<av::MovieWriter>, std::string>(const std::filesystem::path&)> writer;
};

// The encoder settings of a spec.
av::EncoderSettings encoder_settings(const MovieSpec& spec);

Result<graphics::MakeReport, std::string> write_frame_movie(const MovieSpec& spec, unsigned threads,
                                                            const graphics::Cancelled& cancelled,
                                                            const graphics::Progress& progress,
                                                            const std::filesystem::path& movie,
                                                            const FrameSource& source, const MovieSeams& seams = {});

// The writer for a job whose renderer supplies its own frames.
Result<graphics::MakeReport, std::string> write_frames(const graphics::GraphicJob& job, unsigned threads,
                                                       const graphics::Cancelled& cancelled,
                                                       const graphics::Progress& progress,
                                                       const std::filesystem::path& movie, const FrameSource& source);

// The movie of a renderer that draws frames: frame i is its `draw` at phase + i × frame duration.
Result<graphics::MakeReport, std::string> write_movie(const MovieSpec& spec, unsigned threads,
                                                      const graphics::Cancelled& cancelled,
                                                      const graphics::Progress& progress,
                                                      const std::filesystem::path& movie,
                                                      const graphics::GraphicJob& job);

}  // namespace corvelin::graphics_cache
