/*
 * Runs raw frame bytes through parse_frame and Assembler::add and compares the list of messages,
 * or the error that ends it, with what is expected. The helpers build masked frames and expected
 * results; assembled plays the part of Assembler::next without a connection. One table covers
 * fragments, control frames, UTF-8 and the size limit, and a second test walks the close codes
 * around the edges of each allowed range.
 */
#include "app/controllers/ws_message.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::app::controllers::ws {
namespace {

using namespace std::string_literals;

// Four different bytes, so unmasking with the wrong one of them would change the payload and fail
// a comparison.
constexpr std::array<std::uint8_t, 4> kFrameKey = {1, 2, 3, 4};

std::string masked_frame(bool fin, std::uint8_t code, std::string_view payload) {
  return frame_bytes(fin, code, payload, kFrameKey);
}

// What the assembler makes of a stream of bytes, message by message, up to the first error.
std::vector<Result<Message, WsError>> assembled(std::string_view bytes, std::uint64_t limit) {
  std::vector<Result<Message, WsError>> out;
  // One assembler serves the whole stream, since fragments must be remembered from one frame to
  // the next.
  Assembler assembler;
  while (true) {
    auto frame = parse_frame(bytes, true, limit);
    if (!frame) {
      out.emplace_back(unexpected(frame.error()));
      return out;
    }
    // No further frame in the bytes left ends the stream without an error, so a message still
    // under way at the end leaves no trace in the list.
    if (!*frame) return out;
    // The count is read before the frame is moved into add on the next line.
    bytes.remove_prefix((*frame)->consumed);
    auto message = assembler.add(std::move(**frame), limit);
    if (!message) {
      out.emplace_back(unexpected(message.error()));
      return out;
    }
    // Nothing is listed for a fragment that only adds to a message, so three frames can give a
    // single entry.
    if (*message) out.emplace_back(std::move(**message));
  }
}

Result<Message, WsError> text_message(std::string t) { return Message{Message::Text{std::move(t)}}; }
Result<Message, WsError> protocol_failure(std::uint16_t code, std::string reason) {
  return unexpected(WsError{WsError::Protocol{code, std::move(reason)}});
}

// Each case runs with a limit of 10 bytes. "123456" and "78901" make 11 and fail at the second
// fragment, though each frame alone would fit; "12345" and "67890" make exactly 10 and pass.
TEST(WsMessage, AssemblesFramesIntoMessages) {
  const Result<Message, WsError> too_big = unexpected(WsError{WsError::TooBig{}});
  struct Case {
    std::string name;
    std::string bytes;
    std::vector<Result<Message, WsError>> messages;
  };
  // The s suffix keeps the zero byte in "\xff\x00"; as a plain C string it would end after the
  // first byte. The split character is 0xC3 0xA9, whose halves are not valid UTF-8 alone, so a
  // check per fragment would wrongly refuse it. In the last case 0x03 0xE8 is the code 1000 and
  // 0xFF the bad reason, which shows the code is judged first and passes.
  const Case cases[] = {
      {"text", masked_frame(true, opcode::kText, "hi"), {text_message("hi")}},
      {"binary", masked_frame(true, opcode::kBinary, "\xff\x00"s), {Message{Message::Binary{"\xff\x00"s}}}},
      {"fragments",
       masked_frame(false, opcode::kText, "he") + masked_frame(false, opcode::kContinuation, "l") +
           masked_frame(true, opcode::kContinuation, "lo"),
       {text_message("hello")}},
      {"a ping between fragments",
       masked_frame(false, opcode::kText, "he") + masked_frame(true, opcode::kPing, "p") +
           masked_frame(true, opcode::kContinuation, "y"),
       {Message{Message::Ping{"p"}}, text_message("hey")}},
      {"a pong", masked_frame(true, opcode::kPong, "q"), {Message{Message::Pong{"q"}}}},
      {"a character split over fragments",
       masked_frame(false, opcode::kText, "\xc3") + masked_frame(true, opcode::kContinuation, "\xa9"),
       {text_message("\xc3\xa9")}},
      {"text that never becomes UTF-8",
       masked_frame(false, opcode::kText, "\xc3") + masked_frame(true, opcode::kContinuation, "x"),
       {protocol_failure(1007, "text that isn't UTF-8")}},
      {"binary is not checked",
       masked_frame(false, opcode::kBinary, "\xc3") + masked_frame(true, opcode::kContinuation, "x"),
       {Message{Message::Binary{"\xc3x"}}}},
      {"continuation without a start",
       masked_frame(true, opcode::kContinuation, "x"),
       {protocol_failure(1002, "a continuation with nothing to continue")}},
      {"a new message inside a fragmented one",
       masked_frame(false, opcode::kText, "a") + masked_frame(true, opcode::kText, "b"),
       {protocol_failure(1002, "a new message inside a fragmented one")}},
      {"fragments over the limit",
       masked_frame(false, opcode::kText, "123456") + masked_frame(true, opcode::kContinuation, "78901"),
       {too_big}},
      {"fragments at the limit",
       masked_frame(false, opcode::kText, "12345") + masked_frame(true, opcode::kContinuation, "67890"),
       {text_message("1234567890")}},
      {"empty close", masked_frame(true, opcode::kClose, ""), {Message{Message::Close{1005, ""}}}},
      {"close with a reason",
       masked_frame(true, opcode::kClose, close_payload(1001, "going")),
       {Message{Message::Close{1001, "going"}}}},
      {"one-byte close", masked_frame(true, opcode::kClose, "\x03"), {protocol_failure(1002, "a one-byte close")}},
      {"close reason not UTF-8",
       masked_frame(true, opcode::kClose, "\x03\xe8\xff"),
       {protocol_failure(1007, "a close reason that isn't UTF-8")}},
  };
  for (const Case& c : cases) EXPECT_EQ(assembled(c.bytes, 10), c.messages) << c.name;
}

// A close code that the protocol keeps off the wire fails the connection with 1002; every other one is taken.
TEST(WsMessage, ACloseCodeThatCannotBeSentIsAProtocolError) {
  // Both sides of each edge are tried: 999 and 1000, 1003 and 1004, 1006 and 1007, 1014 and 1015,
  // 2999 and 3000.
  const std::uint16_t refused[] = {0, 1, 999, 1004, 1005, 1006, 1015, 1016, 1100, 2000, 2999};
  const std::uint16_t taken[] = {1000, 1001, 1002, 1003, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 3000, 4999};
  // The payload is two code bytes and "bye", 5 in all, so the limit of 125 plays no part. The code
  // is streamed on failure, as the loop would otherwise hide which one it was.
  for (const std::uint16_t code : refused)
    EXPECT_EQ(assembled(masked_frame(true, opcode::kClose, close_payload(code, "bye")), 125),
              (std::vector{protocol_failure(1002, "a close code that can't be sent")}))
        << code;
  for (const std::uint16_t code : taken)
    EXPECT_EQ(assembled(masked_frame(true, opcode::kClose, close_payload(code, "bye")), 125),
              (std::vector<Result<Message, WsError>>{Message{Message::Close{code, "bye"}}}))
        << code;
}

}  // namespace
}  // namespace corvelin::app::controllers::ws
