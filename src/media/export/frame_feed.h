#pragma once
// The export's pictures: a render loop composes each frame of the range and submits it for 4:2:0 output without
// waiting, while hand-off threads wait for earlier frames side by side and hand them to the encoder in order, each
// frame in its turn. The frames in flight are bounded; the engine's output (ContextGpu) draws and reads back the
// frames in flight at once, each on a lane of its own. The last picture before the hold time becomes the movie's
// first.
// A frame that is nothing but one plain decoded picture over the whole output (image/plain_picture.h) may skip
// the drawing: the picture itself goes on, scaled to the output's size where it differs. A frame that lays other
// images over parts of such a picture (image/overlaid_picture.h) is drawn in those parts alone, over the picture.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "core/result.h"
#include "core/time/time.h"
#include "media/image/image.h"
#include "media/io/frames/decoded_frame.h"
#include "media/io/frames/pixel_buffer.h"
#include "media/plan/render_error.h"

namespace corvelin::render::frame_feed {

// The threads on which an export draws and reads back its frames in flight side by side, on a machine of `cores`:
// two, and three from twelve cores on. More frames in flight than the three by default, each 12 to 18 MB at 1080p
// (its sources, their halved levels and its 4:2:0 picture), took a picture-in-picture export's peak past 1 GB in a
// batch of exports, while its encoder, not the drawing, held its speed.
unsigned drawing_lanes(unsigned cores);

// The frames in flight for a value of CORVELIN_EXPORT_IN_FLIGHT (null when unset): an optional '+' and decimal
// digits that fit 64 bits, 0 counting as 1; anything else gives 3.
std::size_t frames_in_flight(const char* value);

// The frame time of frame `n` when reading starts at `read_from` on a grid of `step`.
Time frame_time(std::size_t n, Time read_from, Time step);

// A finished picture for the encoder: a frame of planes of its own, or a picture whose planes the encoder reads
// where they lie (the engine's output for a drawn frame, the decoded picture for a plain one).
using Picture = std::variant<DecodedFrame, av::platform::SharedPixelBuffer>;

// Composing on the feed thread: the frame at a time, or the failure that ends the export.
class Composer {
 public:
  virtual ~Composer() = default;
  virtual Result<image::Image, RenderError> compose(Time time) = 0;
  // Whether the frame at `time` may go on as its plain picture rather than be drawn; none may by default.
  virtual bool may_hand_on(Time) { return false; }
};

// A frame submitted for 4:2:0 output, waiting for its picture.
class PendingPicture {
 public:
  virtual ~PendingPicture() = default;
  // The engine's message on failure.
  virtual Result<Picture, std::string> finish() = 0;
  // False for a plain picture that goes on undrawn.
  virtual bool drawn() const { return true; }
  // True for a plain picture drawn only where something lies over it.
  virtual bool drawn_in_part() const { return false; }
};

// The GPU image engine's 4:2:0 output to the composition's output rectangle.
class Gpu {
 public:
  virtual ~Gpu() = default;
  // With `hand_on`, an image that is one plain picture over the output may go on as that picture, undrawn.
  virtual Result<std::unique_ptr<PendingPicture>, std::string> submit(const image::Image& image, bool hand_on) = 0;
  // Draws the image again at once, with the engine's own retry.
  virtual Result<DecodedFrame, std::string> redraw(const image::Image& image) = 0;
  // A picture the encoder is done with, whose planes later pictures may be read back into.
  virtual void reuse(DecodedFrame) {}
};

// Where finished pictures go: the video encoder.
class Pictures {
 public:
  virtual ~Pictures() = default;
  virtual void encode(const Picture& picture, Time time, Time duration) = 0;
  virtual void note_progress() = 0;
};

struct Plan {
  Time read_from;  // the first frame's time; may lie before `start` or off the grid
  Time start;      // the range
  Time duration;
  Time hold;                  // pictures before it are held; the last becomes the one at `hold`
  Time step;                  // the composition's frame duration: the grid of the frames after the first
  Time frame_duration;        // of each encoded picture
  std::size_t in_flight = 3;  // frames submitted and waiting for their turn, besides the one being handed on
  bool trace = false;
};

struct Seams {
  std::function<bool()> stopped;              // the reader's stop flag or a cancel
  std::function<void(std::string_view)> say;  // a line for standard error
};

// Runs the render loop on the calling thread with the composing and hand-off threads beside it.
Result<void, RenderError> run(const Plan& plan, Composer& composer, Gpu& gpu, Pictures& pictures, const Seams& seams);

}  // namespace corvelin::render::frame_feed
