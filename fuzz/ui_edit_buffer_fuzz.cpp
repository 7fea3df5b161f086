// Text from a paste or a typist, edited by any sequence of moves, selections, deletions and undos:
// the text stays valid UTF-8 with no control characters but line breaks and tabs, the selection stays
// inside it, and undoing everything gives back the text the edits started from.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ui/text/utf8.h"
#include "ui/text_input/edit_buffer.h"

namespace {

using corvelin::ui::EditBuffer;
using corvelin::ui::EditKind;
using corvelin::ui::TextDirection;
using corvelin::ui::TextUnit;

void check(const EditBuffer& buffer) {
  const std::string& text = buffer.text();
  if (!corvelin::ui::is_valid_utf8(text)) std::abort();
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F) std::abort();
    if (buffer.single_line() && (c == '\n' || c == '\t')) std::abort();
  }
  if (buffer.selection().end() > text.size()) std::abort();
}

}  // namespace

// The first byte chooses a single line or an area, then each instruction byte an operation; the
// operand of an insertion is the text up to the next 0xFF byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  EditBuffer buffer("seed text\nwith two lines", (data[0] & 1) != 0);
  const std::string initial = buffer.text();
  for (std::size_t at = 0; at < input.size();) {
    const auto op = static_cast<unsigned char>(input[at++]);
    const auto direction = (op & 0x10) != 0 ? TextDirection::kForward : TextDirection::kBackward;
    const auto unit = static_cast<TextUnit>((op >> 5) & 3);
    switch (op & 0x0F) {
      case 0:
      case 1: {
        const std::size_t end = std::min(input.find('\xFF', at), input.size());
        buffer.insert(input.substr(at, end - at), (op & 1) != 0 ? EditKind::kTyping : EditKind::kOther);
        at = end + 1;
        break;
      }
      case 2: buffer.erase(direction, unit); break;
      case 3:
      case 4: buffer.move(direction, unit, (op & 0x0F) == 4); break;
      case 5:
        if (at + 1 < input.size()) {
          buffer.set_selection(static_cast<unsigned char>(input[at]) * 7u,
                               static_cast<unsigned char>(input[at + 1]) * 7u);
          at += 2;
        }
        break;
      case 6: buffer.select_word_at(op * 3u); break;
      case 7: buffer.undo(); break;
      case 8: buffer.redo(); break;
      default: buffer.select_all(); break;
    }
    check(buffer);
  }
  while (buffer.undo()) check(buffer);
  if (buffer.text() != initial) std::abort();
  return 0;
}
