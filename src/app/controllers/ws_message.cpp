/*
 * Turns frames into whole messages in two layers. Assembler::next pulls frames from the connection
 * and feeds them to add until one completes a message; add holds the state between frames, and the
 * helpers above it check a finished payload. Data frames go through under_way_ when they come in
 * fragments, while control frames pass by it. Every refusal travels back as a WsError, with 1002
 * for a broken frame order or close and 1007 for bytes that aren't UTF-8.
 */
#include "app/controllers/ws_message.h"

#include "app/controllers/ws_conn.h"
#include "core/json/utf8.h"

namespace corvelin::app::controllers::ws {

namespace {

WsError protocol_error(std::uint16_t code, std::string_view reason) {
  return {WsError::Protocol{code, std::string(reason)}};
}

// Any code but binary is taken as text, so callers pass only the opcode of a first frame, never
// kContinuation.
Result<Message, WsError> finished(std::uint8_t code, std::string payload) {
  if (code == opcode::kBinary) return Message{Message::Binary{std::move(payload)}};
  if (!utf8::is_valid(payload)) return unexpected(protocol_error(1007, "text that isn't UTF-8"));
  return Message{Message::Text{std::move(payload)}};
}

// Whether a peer may send the close code (RFC 6455, 7.4): 1004 to 1006 and 1015 are never sent, the rest below
// 3000 is the protocol's own and unassigned, and nothing below 1000 is used.
bool may_be_sent(std::uint16_t code) {
  if (code >= 3000) return true;
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014);
}

Result<Message, WsError> close_message(std::string_view payload) {
  if (payload.empty()) return Message{Message::Close{1005, {}}};
  if (payload.size() == 1) return unexpected(protocol_error(1002, "a one-byte close"));
  // The code comes high byte first: 0x03 0xE8 gives 3 * 256 + 232 = 1000. The inner casts keep a
  // byte above 0x7F from turning negative where char is signed.
  const auto code =
      static_cast<std::uint16_t>(static_cast<std::uint8_t>(payload[0]) << 8 | static_cast<std::uint8_t>(payload[1]));
  if (!may_be_sent(code)) return unexpected(protocol_error(1002, "a close code that can't be sent"));
  const std::string_view reason = payload.substr(2);
  if (!utf8::is_valid(reason)) return unexpected(protocol_error(1007, "a close reason that isn't UTF-8"));
  return Message{Message::Close{code, std::string(reason)}};
}

// A whole message as the optional result of add.
Result<std::optional<Message>, WsError> whole(Result<Message, WsError> message) {
  if (!message) return unexpected(std::move(message.error()));
  return std::optional<Message>(std::move(*message));
}

}  // namespace

Result<std::optional<Message>, WsError> Assembler::add(Frame frame, std::uint64_t largest_message) {
  switch (frame.opcode) {
    case opcode::kContinuation: {
      if (!under_way_) return unexpected(protocol_error(1002, "a continuation with nothing to continue"));
      // Checked before the fragment is stored, and the limit itself still fits: with a limit of
      // 10, 5 + 5 passes and 6 + 5 is too big.
      if (under_way_->size + frame.payload.size() > largest_message) return unexpected(WsError{WsError::TooBig{}});
      under_way_->size += frame.payload.size();
      under_way_->fragments.push_back(std::move(frame.payload));
      if (!frame.fin) return std::optional<Message>();
      // The state is emptied before the payload is checked, so a new message can start even after
      // this one fails as text.
      UnderWay done = std::move(*under_way_);
      under_way_.reset();
      std::string payload;
      payload.reserve(done.size);
      for (const std::string& fragment : done.fragments) payload += fragment;
      return whole(finished(done.opcode, std::move(payload)));
    }
    case opcode::kText:
    case opcode::kBinary:
      if (under_way_) return unexpected(protocol_error(1002, "a new message inside a fragmented one"));
      if (!frame.fin) {
        // The size has to be read here, because the next line moves the payload away.
        under_way_ = UnderWay{frame.opcode, {}, frame.payload.size()};
        under_way_->fragments.push_back(std::move(frame.payload));
        return std::optional<Message>();
      }
      return whole(finished(frame.opcode, std::move(frame.payload)));
    case opcode::kClose: return whole(close_message(frame.payload));
    // A ping or pong leaves under_way_ alone, so the next continuation still finds its message.
    case opcode::kPing: return std::optional<Message>(Message{Message::Ping{std::move(frame.payload)}});
    case opcode::kPong: return std::optional<Message>(Message{Message::Pong{std::move(frame.payload)}});
    default: return unexpected(protocol_error(1002, "a reserved data opcode"));  // parse_frame lets none through
  }
}

Result<Message, WsError> Assembler::next(Conn& conn, bool masked, std::uint64_t largest_message) {
  while (true) {
    auto frame = conn.read_frame(masked, largest_message);
    if (!frame) return unexpected(std::move(frame.error()));
    auto message = add(std::move(*frame), largest_message);
    if (!message) return unexpected(std::move(message.error()));
    // An empty result means a fragment was stored, so the loop reads on. A control frame returns
    // from here in mid-message; under_way_ outlives the call and the next one picks the message up
    // again.
    if (*message) return std::move(**message);
  }
}

}  // namespace corvelin::app::controllers::ws
