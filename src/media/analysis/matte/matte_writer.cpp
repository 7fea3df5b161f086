/*
 * Turns a source track's shape into encoder settings and opens the matte movie with them, or takes
 * a half-made movie away again. The overload that gets a reader goes through the one that gets a
 * shape, so both give the same settings. Creation and removal build the path from the same file
 * name, so abandon() needs the folder that make_writer() was given.
 */
#include "media/analysis/matte/matte_writer.h"

#include <system_error>

#include "media/io/decode/video_frame_reader.h"

namespace corvelin::matte_writer {

av::EncodedMovieSettings settings(const video_io::VideoTrackShape& source, std::uint32_t width, std::uint32_t height) {
  av::EncodedMovieSettings out;
  // An unknown rate, 0 or less, leaves the expected rate unset instead of passing on a rate that
  // can't be real.
  if (source.frame_rate > 0) out.expected_frame_rate = static_cast<double>(source.frame_rate);
  out.colour = av::ColourTagNames::bt709();
  out.width = width;
  out.height = height;
  out.max_key_frame_interval = 10;
  out.quality = 0.6;
  out.transform = source.transform;
  // A source without a time scale of its own (none is read from a stream whose time base isn't 1/n) keeps the
  // writer's, rather than a track that can hold no time.
  if (source.time_scale > 0) out.media_time_scale = static_cast<std::uint32_t>(source.time_scale);
  out.prioritize_speed = true;
  out.codec = av::VideoCodec::hevc;
  return out;
}

Result<std::unique_ptr<av::EncodedMovieWriter>, MediaError> make_writer(const video_io::VideoTrackShape& source,
                                                                        std::uint32_t width, std::uint32_t height,
                                                                        const std::filesystem::path& folder) {
  return av::EncodedMovieWriter::create(folder / file_name, settings(source, width, height));
}

Result<std::unique_ptr<av::EncodedMovieWriter>, MediaError> make_writer(const video_io::VideoFrameReader& reader,
                                                                        std::uint32_t width, std::uint32_t height,
                                                                        const std::filesystem::path& folder) {
  return make_writer(reader.shape(), width, height, folder);
}

void abandon(video_io::VideoFrameReader& reader, std::unique_ptr<av::EncodedMovieWriter> writer,
             const std::filesystem::path& folder) {
  reader.cancel();
  // Dropping the writer completes its pending frames, which belong to this file, so it has to
  // happen before the removal.
  writer.reset();
  std::error_code ignored;
  // The overload with an error code doesn't throw when the removal fails, so cleaning up can't
  // replace the failure that led here.
  std::filesystem::remove(folder / file_name, ignored);
}

}  // namespace corvelin::matte_writer
