#include "app/editor/rooms/chat_follow.h"

#include <cmath>

namespace corvelin::app::editor {

bool follow_chat(const ChatSignature& now, const std::optional<ChatSignature>& before, float offset, float max_offset,
                 bool end_requested) {
  if (before == now) return false;
  // A list whose numbers are not numbers counts as away from its end; a request still holds.
  return end_requested || std::fabs(offset) + 30 >= max_offset;
}

}  // namespace corvelin::app::editor
