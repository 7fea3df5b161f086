#pragma once
// For tests: a screen stream of the test's own on the environment's PipeWire daemon, the way a compositor's
// portal offers one: it sends a picture only when told to, in the layout and size it was made with, in shared
// memory, with the pointer's position (and, when it changed, its picture) beside it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/result.h"

namespace corvelin::record::screen {

enum class StreamPixels;

struct ProducedCursor {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t hot_x = 0;
  std::int32_t hot_y = 0;
  std::uint32_t side = 0;    // a square picture of this side goes along when not 0
  std::uint32_t colour = 0;  // its colour, 0xAARRGGBB
};

class StreamProducer {
 public:
  static Result<std::unique_ptr<StreamProducer>, std::string> start(StreamPixels layout, std::uint32_t width,
                                                                    std::uint32_t height);
  ~StreamProducer();

  // The node a consumer connects to, once the daemon gave it one (waits up to 5 s).
  std::optional<std::uint32_t> node();
  // Whether a consumer took the stream, so that what is sent reaches it (waits up to `seconds`).
  bool streaming(double seconds);
  // Sends one picture of a single colour (0xRRGGBB, written in the stream's layout) with the left half of its first
  // row in `mark` (so a swapped or shifted layout shows), and the pointer when given. False when no buffer was free.
  bool send(std::uint32_t colour, std::uint32_t mark, std::optional<ProducedCursor> cursor = std::nullopt);
  // Marks only this part of the following pictures as the stream's (as a window's stream does).
  void crop(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height);
  // Offers another size; the consumer follows.
  void resize(std::uint32_t width, std::uint32_t height);

  struct State;

 private:
  explicit StreamProducer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace corvelin::record::screen
