#pragma once
// A screen's picture stream read from PipeWire: the stream a desktop portal opened for the person's choice (a
// remote's file descriptor and the stream's node), or any video node of the daemon. It takes four-byte layouts in
// shared memory (and DMA-BUF buffers the daemon can map), follows the stream's size as it changes, and reads the
// pointer the stream sends beside its pictures. Everything it tells, it tells on PipeWire's own thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace corvelin::record::screen {

// A picture of the stream as tight BGRA rows, valid only during the call.
struct StreamPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  const std::uint8_t* pixels = nullptr;
  std::size_t bytes_per_row = 0;
  double seconds = 0;  // when it arrived, on the host clock (`host_seconds`)
};

// The pointer's picture: tight BGRA rows.
struct StreamCursorBitmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
  friend bool operator==(const StreamCursorBitmap&, const StreamCursorBitmap&) = default;
};

// Where the stream says the pointer is, in the stream's pixels; a stream sends its picture only when it changed.
struct StreamCursor {
  bool visible = false;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t hot_x = 0;
  std::int32_t hot_y = 0;
  std::optional<StreamCursorBitmap> bitmap;
  double seconds = 0;
  std::uint32_t stream_width = 0;  // the stream's picture size the position is in
  std::uint32_t stream_height = 0;
};

struct StreamEvents {
  std::function<void(const StreamPicture&)> picture;
  std::function<void(const StreamCursor&)> cursor;
  // Once: the stream, its node or the daemon went away, with the sentence that says so.
  std::function<void(const std::string&)> ended;
};

class PipeWireStream {
 public:
  // `remote` is a descriptor the stream takes over (the portal's), or -1 for the daemon of the environment. The
  // stream runs until it is destroyed.
  static Result<std::unique_ptr<PipeWireStream>, std::string> open(int remote, std::uint32_t node, StreamEvents events);
  PipeWireStream(const PipeWireStream&) = delete;
  PipeWireStream& operator=(const PipeWireStream&) = delete;
  ~PipeWireStream();

  struct State;

 private:
  explicit PipeWireStream(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace corvelin::record::screen
