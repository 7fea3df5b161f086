#pragma once
// Turning media the decoders can't use well (WebM with VP8 or VP9 video, with or without alpha) into a QuickTime
// movie: ffmpeg first makes a ProRes intermediate beside the destination (4444 with alpha, 422 HQ without), then
// the intermediate is encoded to HEVC, or, with alpha, becomes the result itself (this build's HEVC encoder has
// no alpha layer). Stream facts come from ffprobe. The intermediate never survives the call, and the result is
// a streamed write (core's StreamedWrite) renamed onto the destination once complete: a failure keeps what was
// there, and a kill leaves only hidden temporaries that the next streamed write into the folder sweeps.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/json/json.h"
#include "core/result.h"
#include "media/io/facts/media_error.h"
#include "media/io/ffmpeg/locate.h"

namespace corvelin::hevc_transcoder {

// The colour of a web video stream as the filter names it.
struct WebColour {
  std::string primaries;
  std::string transfer;
  std::string matrix;
  std::string range;

  friend bool operator==(const WebColour&, const WebColour&) = default;
};

// Whether the destination carries alpha. Blocks until ffmpeg has finished.
Result<bool, MediaError> transcode(const std::filesystem::path& source, const std::filesystem::path& destination,
                                   const av::ffmpeg::FFmpeg& ffmpeg, bool with_sound, std::optional<bool> alpha_hint);

// The stream's accepted colour values, each with its default.
WebColour web_colour(const Json& stream);

bool has_alpha_channel(std::string_view pixel_format);
// Every pixel format that is not Y'CbCr.
bool is_rgb(std::string_view pixel_format);

// The first 16 bytes as 32 uppercase hexadecimal digits.
std::string uuid_string(std::span<const std::uint8_t> bytes);

}  // namespace corvelin::hevc_transcoder
