#pragma once
// Whole WebSocket messages from frames: fragments are collected under their first frame's opcode, control frames
// are handed on at once (also between fragments), text is checked for UTF-8 as a whole, and the collected size is
// held to a limit as each fragment arrives.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/controllers/ws_frame.h"

namespace corvelin::app::controllers::ws {

class Conn;

struct Message {
  struct Text {
    std::string text;  // UTF-8
    friend bool operator==(const Text&, const Text&) = default;
  };
  struct Binary {
    std::string bytes;
    friend bool operator==(const Binary&, const Binary&) = default;
  };
  struct Ping {
    std::string bytes;
    friend bool operator==(const Ping&, const Ping&) = default;
  };
  struct Pong {
    std::string bytes;
    friend bool operator==(const Pong&, const Pong&) = default;
  };
  // An empty close payload reads as code 1005 with no reason.
  struct Close {
    std::uint16_t code = 0;
    std::string reason;  // UTF-8
    friend bool operator==(const Close&, const Close&) = default;
  };

  std::variant<Text, Binary, Ping, Pong, Close> value;
  friend bool operator==(const Message&, const Message&) = default;
};

// What one connection keeps between frames: the message under way, if any.
class Assembler {
 public:
  // The next whole message from the connection; the frame limit is the message limit.
  Result<Message, WsError> next(Conn& conn, bool masked, std::uint64_t largest_message);

  // Takes one more frame (as parse_frame gives it): a message when one is complete, none while a fragmented
  // message reads on, or why the frame cannot follow what came before.
  Result<std::optional<Message>, WsError> add(Frame frame, std::uint64_t largest_message);

  bool message_under_way() const { return under_way_.has_value(); }

 private:
  // The fragments are kept as they came and joined once at the end: one allocation of the message's size instead
  // of a growing buffer moved at every doubling.
  struct UnderWay {
    std::uint8_t opcode = 0;
    std::vector<std::string> fragments;
    std::size_t size = 0;
  };
  std::optional<UnderWay> under_way_;
};

}  // namespace corvelin::app::controllers::ws
