/*
 * Checks frame parsing and writing on byte strings alone, without a socket. Broken headers are
 * written out by hand, because frame_bytes can't produce most of them; well-formed frames are
 * built with it and parsed back. The sizes sit on the edges where the length form changes or where
 * one more byte would complete a part.
 */
#include "app/controllers/ws_frame.h"

#include <string>

#include <gtest/gtest.h>

namespace corvelin::app::controllers::ws {
namespace {

using namespace std::string_literals;

// Four different bytes, so a payload unmasked out of step with the key comes out wrong.
constexpr std::array<std::uint8_t, 4> kMask = {0x37, 0xfa, 0x21, 0x3d};

// Builds the expected error; the reason is compared word for word.
WsError protocol(std::string reason) { return {WsError::Protocol{1002, std::move(reason)}}; }

// A frame header of the given bytes with a mask key and `payload` masked behind it.
std::string client_frame(std::uint8_t first, std::string_view payload) {
  // frame_bytes keeps only fin and the low four bits, so the first byte is put back afterwards
  // exactly as given.
  return frame_bytes(first & 0x80, first & 0x0F, payload, kMask).replace(0, 1, 1, static_cast<char>(first));
}

TEST(WsFrame, RefusesBrokenHeadersInOrder) {
  struct Case {
    std::string bytes;
    WsError error;
  };
  // Several of these headers break more than one rule, and the expected reason is that of the
  // check that comes first. Most are only two bytes long, which shows that the verdict doesn't
  // wait for a key or a payload.
  const Case cases[] = {
      {"\xc1\x80"s, protocol("reserved bits set")},
      {"\x91\x80"s, protocol("reserved bits set")},
      {"\xa1\x00"s, protocol("reserved bits set")},  // before the mask check
      {"\x81\x05hello"s, protocol("an unmasked frame from a client")},
      {"\x83\x80"s, protocol("a reserved data opcode")},
      {"\x87\x80"s, protocol("a reserved data opcode")},
      {"\x09\x80"s, protocol("a fragmented control frame")},
      {"\x0b\x80"s, protocol("a fragmented control frame")},  // fin comes before the control opcode's check
      {"\x8b\x80"s, protocol("a reserved control opcode")},
      {"\x8f\x80"s, protocol("a reserved control opcode")},
      {"\x81\xff\x80\x00\x00\x00\x00\x00\x00\x00"s, protocol("length's top bit set")},
      {"\x89\xfe\x00\x7e"s, protocol("a control frame over 125 bytes")},
      {"\x88\xff\x00\x00\x00\x00\x00\x00\x00\x7e"s, protocol("a control frame over 125 bytes")},
      // The limit is decided from the header, before any payload has come.
      {"\x81\xff\x00\x00\x00\x00\x00\x01\x00\x01"s, WsError{WsError::TooBig{}}},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_frame(c.bytes, true, 65'536);
    ASSERT_FALSE(parsed.has_value()) << testing::PrintToString(c.bytes);
    EXPECT_EQ(parsed.error(), c.error) << testing::PrintToString(c.bytes);
  }
  // The other direction: a reader of server frames passes false and must refuse a mask.
  EXPECT_EQ(parse_frame(frame_bytes(true, opcode::kText, "x", kMask), false, 10).error(),
            protocol("a masked frame from a server"));
}

TEST(WsFrame, WaitsForEveryByteOfAFrame) {
  const std::string whole = frame_bytes(true, opcode::kBinary, std::string(300, 'b'), kMask);
  // The frame is 308 bytes: 2, then 2 of length, 4 of key and 300 of payload. The cuts stop before
  // and inside the length, one byte short of the key, right behind it, and one byte short of the
  // end.
  for (const std::size_t cut : {0, 1, 2, 3, 7, 8, 307}) {
    const auto part = parse_frame(std::string_view(whole).substr(0, cut), true, 1000);
    ASSERT_TRUE(part.has_value()) << cut;
    EXPECT_FALSE(part->has_value()) << cut;
  }
  // The trailing "next" must be left alone: consumed has to be 308, the size of the frame without
  // it.
  const auto parsed = parse_frame(whole + "next", true, 1000);
  ASSERT_TRUE(parsed.has_value() && parsed->has_value());
  EXPECT_EQ(**parsed, (Frame{std::string(300, 'b'), true, opcode::kBinary, whole.size()}));
}

TEST(WsFrame, WritesTheShortestLengthAndReadsBackEveryForm) {
  struct Case {
    std::size_t size;
    std::size_t header;  // unmasked
    std::uint8_t second;
  };
  // Each pair straddles a change of form: 125 is the last length held in the second byte, 65,535
  // the last that fits two bytes.
  const Case cases[] = {{0, 2, 0}, {125, 2, 125}, {126, 4, 126}, {65'535, 4, 126}, {65'536, 10, 127}};
  for (const Case& c : cases) {
    std::string payload(c.size, '\0');
    // Neighbouring bytes differ and the pattern repeats only every 256, so shifted or swapped
    // bytes don't go unnoticed.
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
    const std::string plain = frame_bytes(true, opcode::kBinary, payload);
    EXPECT_EQ(plain.size(), c.header + c.size) << c.size;
    EXPECT_EQ(static_cast<std::uint8_t>(plain[0]), 0x82);
    EXPECT_EQ(static_cast<std::uint8_t>(plain[1]), c.second) << c.size;
    EXPECT_EQ(plain.substr(c.header), payload);

    const std::string masked = frame_bytes(true, opcode::kBinary, payload, kMask);
    EXPECT_EQ(static_cast<std::uint8_t>(masked[1]), c.second | 0x80) << c.size;
    // The limit of 1,048,576 is well above the largest case, so TooBig can't get in the way.
    const auto parsed = parse_frame(masked, true, 1 << 20);
    ASSERT_TRUE(parsed.has_value() && parsed->has_value()) << c.size;
    EXPECT_EQ((*parsed)->payload, payload) << c.size;
    EXPECT_EQ((*parsed)->consumed, masked.size());
  }
}

TEST(WsFrame, ReadsLengthsWrittenLongerThanNeeded) {
  // Length 5 in the two-byte form, which parse_frame accepts although frame_bytes would never
  // write it. The payload is masked by hand: 'h' is 0x68, and 0x68 ^ 0x37 = 0x5f; the fifth byte
  // uses 0x37 again.
  const std::string hello = "\x81\xfe\x00\x05"s + std::string(kMask.begin(), kMask.end()) + "\x5f\x9f\x4d\x51\x58"s;
  const auto parsed = parse_frame(hello, true, 100);
  ASSERT_TRUE(parsed.has_value() && parsed->has_value());
  EXPECT_EQ((*parsed)->payload, "hello");
  EXPECT_FALSE(parse_frame(client_frame(0x01, "part"), true, 100).value()->fin);
}

TEST(WsFrame, ClosePayloadCutsTheReason) {
  // 1000 is 0x03E8, high byte first; an empty reason leaves just the code.
  EXPECT_EQ(close_payload(1000, ""), "\x03\xe8"s);
  EXPECT_EQ(close_payload(1008, "bad_code"), "\x03\xf0"s + "bad_code");
  const std::string cut = close_payload(1011, std::string(200, 'r'));
  // Two bytes of code and 123 of the 200 letters.
  EXPECT_EQ(cut.size(), 125u);
  EXPECT_EQ(cut.substr(2), std::string(123, 'r'));
  // A character that would be split goes whole.
  EXPECT_EQ(close_payload(1000, std::string(122, 'r') + "\xc3\xa9").substr(2), std::string(122, 'r'));
}

TEST(WsFrame, ErrorsOfTheSocket) {
  // A receive time-out shows up as would-block, so both this code and timed_out have to map to
  // TimedOut.
  EXPECT_EQ(WsError::from(std::make_error_code(std::errc::resource_unavailable_try_again)),
            WsError{WsError::TimedOut{}});
  EXPECT_EQ(WsError::from(std::make_error_code(std::errc::timed_out)), WsError{WsError::TimedOut{}});
  EXPECT_EQ(WsError::from(std::make_error_code(std::errc::connection_reset)),
            WsError{WsError::Io{std::make_error_code(std::errc::connection_reset).message()}});
}

}  // namespace
}  // namespace corvelin::app::controllers::ws
