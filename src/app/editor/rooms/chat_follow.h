#pragma once
// The agent conversation's follow: a reply that grows while the agent streams it keeps the list pinned to
// its end while the reader is there, and leaves the list alone once the reader has scrolled up. Each frame
// compares what the conversation holds with what it held the frame before.

#include <cstddef>
#include <optional>

namespace corvelin::app::editor {

struct ChatSignature {
  std::size_t entries = 0;
  std::size_t reply_length = 0;  // the last entry's text length when it is an agent reply, else 0
  bool status = false;           // a running turn's status line shows
  friend bool operator==(const ChatSignature&, const ChatSignature&) = default;
};

// Whether the list scrolls to its end this frame: the conversation changed since `before`, and the list is
// within 30 px of its end (`offset` as the scroll handle reports it, negative downwards) or a scroll to the
// end was asked for.
bool follow_chat(const ChatSignature& now, const std::optional<ChatSignature>& before, float offset, float max_offset,
                 bool end_requested);

}  // namespace corvelin::app::editor
