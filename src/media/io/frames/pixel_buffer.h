#pragma once
// A decoded picture as the decoder hands it over: a reference to libav's frame (shared, never copied) and its
// presentation time. `decoded` is the single copy of its bytes into an owned frame.

#include <memory>
#include <optional>

#include "media/io/frames/decoded_frame.h"
#include "media/io/libav/format_context.h"

namespace corvelin::av::libav {
class Scaler;
}

namespace corvelin::av::platform {

class PixelBuffer {
 public:
  PixelBuffer(libav::Frame frame, double seconds) : frame_(std::move(frame)), seconds_(seconds) {}

  const AVFrame& frame() const { return *frame_; }
  double seconds() const { return seconds_; }

  // The planes copied as stored, with the colour tags; nothing for a picture that is not NV12 (video or full
  // range) or BGRA, or whose planes are missing.
  std::optional<DecodedFrame> decoded() const;

 private:
  libav::Frame frame_;
  double seconds_ = 0;
};

// What PixelBuffer::decoded() gives for a picture like `frame` shown at `seconds` (its size, layout and colour
// tags) but with no planes yet, for a picture made straight into a frame's own planes; nothing where decoded()
// gives nothing for the picture's format or size.
std::optional<DecodedFrame> unfilled_frame(const AVFrame& frame, double seconds);

// Held by sessions, samples and callers at once; the frame goes with the last holder.
using SharedPixelBuffer = std::shared_ptr<const PixelBuffer>;

// A picture that reads `frame`'s planes where they are, with no copy, tagged as decoded() reads the tags back:
// `owner` is held by the picture's buffers, so the planes it keeps alive outlast every reference to them. The
// buffers are read-only. Nothing for a frame whose planes don't hold its rows, or whose size no frame takes.
std::optional<PixelBuffer> planes_in_place(const DecodedFrame& frame, std::shared_ptr<const void> owner);

// A two-plane picture scaled by `scaler` to width × height into packed planes of a frame of its own, in its layout,
// with its colour tags and time; nothing when its planes can't be read or the scaling fails.
std::optional<DecodedFrame> scaled_frame(libav::Scaler& scaler, const DecodedFrame& frame, std::uint32_t width,
                                         std::uint32_t height);

}  // namespace corvelin::av::platform
