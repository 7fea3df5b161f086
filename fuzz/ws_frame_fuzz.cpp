// Any bytes as what a remote sends after the handshake: frames are taken from the front of the buffer and fed to
// the assembler until the bytes run out or one is refused. Every frame stays within the limit, a text message is
// UTF-8, and a frame written back reads as itself. The first byte picks the limit, so oversize paths are reached.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/controllers/ws_frame.h"
#include "app/controllers/ws_message.h"
#include "core/json/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin::app::controllers::ws;
  if (size == 0) return 0;
  const std::uint64_t limit = std::uint64_t{1} << (data[0] % 20);
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  Assembler assembler;
  while (true) {
    auto frame = parse_frame(rest, true, limit);
    if (!frame || !*frame) return 0;
    if ((*frame)->consumed == 0 || (*frame)->consumed > rest.size()) __builtin_trap();
    if ((*frame)->payload.size() > limit) __builtin_trap();
    rest.remove_prefix((*frame)->consumed);

    // Written again (masked, as a remote would), the frame reads back the same.
    const std::string again =
        frame_bytes((*frame)->fin, (*frame)->opcode, (*frame)->payload, std::array<std::uint8_t, 4>{1, 2, 3, 4});
    const auto reread = parse_frame(again, true, limit);
    if (!reread || !*reread || (*reread)->payload != (*frame)->payload || (*reread)->consumed != again.size())
      __builtin_trap();

    auto message = assembler.add(std::move(**frame), limit);
    if (!message) return 0;
    if (!*message) continue;
    if (const auto* text = std::get_if<Message::Text>(&(*message)->value)) {
      if (text->text.size() > limit || !corvelin::utf8::is_valid(text->text)) __builtin_trap();
    }
    if (const auto* close = std::get_if<Message::Close>(&(*message)->value)) {
      if (close_payload(close->code, close->reason).size() > 125) __builtin_trap();
    }
  }
}
