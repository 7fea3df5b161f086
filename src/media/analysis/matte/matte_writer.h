#pragma once
// The writer of a person matte movie, "matte.mov": one grey HEVC frame per source frame, turned and timed like
// the source. Every way of making a matte writes through here, so their movies share the same settings.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "core/result.h"
#include "media/io/encode/encoded_movie_writer.h"
#include "media/io/facts/media_error.h"

namespace corvelin::video_io {
class VideoFrameReader;
struct VideoTrackShape;
}  // namespace corvelin::video_io

namespace corvelin::matte_writer {

inline constexpr std::string_view file_name = "matte.mov";

// The settings of a matte movie of width × height for a source of this shape: its nominal frame rate when
// known, its transform and time scale.
av::EncodedMovieSettings settings(const video_io::VideoTrackShape& source, std::uint32_t width, std::uint32_t height);

// The writer of "matte.mov" in `folder` for the reader's source; the writer's error unchanged.
Result<std::unique_ptr<av::EncodedMovieWriter>, MediaError> make_writer(const video_io::VideoFrameReader& reader,
                                                                        std::uint32_t width, std::uint32_t height,
                                                                        const std::filesystem::path& folder);
Result<std::unique_ptr<av::EncodedMovieWriter>, MediaError> make_writer(const video_io::VideoTrackShape& source,
                                                                        std::uint32_t width, std::uint32_t height,
                                                                        const std::filesystem::path& folder);

// Gives up a movie begun for the reader's source after a failure: the reader cancelled (no other thread may be
// reading it by then), the writer dropped, which completes its pending frames, and "matte.mov" removed.
void abandon(video_io::VideoFrameReader& reader, std::unique_ptr<av::EncodedMovieWriter> writer,
             const std::filesystem::path& folder);

}  // namespace corvelin::matte_writer
