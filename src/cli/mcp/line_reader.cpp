/*
 * Gathers what read() gives in a buffer and cuts it at line breaks, reading again only when no
 * whole line is left. Since skipping_ and buffer_ outlive a call, a long line is reported once and
 * later calls drop its rest.
 */
#include "cli/mcp/line_reader.h"

#include <unistd.h>

#include <utility>

namespace corvelin::mcp {

std::optional<LineReader::Line> LineReader::next() {
  while (true) {
    if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
      if (skipping_) {
        skipping_ = false;
        buffer_.erase(0, end + 1);
        continue;
      }
      // The line's end is already here, so skipping_ stays off. The limit counts a trailing
      // carriage return too.
      if (end > limit_) {
        buffer_.erase(0, end + 1);
        return Line{{}, true};
      }
      Line line{buffer_.substr(0, end), false};
      buffer_.erase(0, end + 1);
      if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
      return line;
    }
    if (!skipping_ && buffer_.size() > limit_) {
      buffer_.clear();
      skipping_ = true;
      return Line{{}, true};
    }
    if (skipping_) buffer_.clear();
    if (ended_) {
      if (buffer_.empty()) return std::nullopt;
      Line line{std::exchange(buffer_, {}), false};
      if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
      return line;
    }
    char chunk[65536];
    const ssize_t got = ::read(descriptor_, chunk, sizeof chunk);
    if (got <= 0) {
      // The end, a failed read or a stop signal (EINTR): the server ends either way.
      ended_ = true;
      skipping_ = false;
      // After a failed read an unfinished line is dropped, or it would be handed out as a whole
      // message.
      if (got < 0) buffer_.clear();
      continue;
    }
    buffer_.append(chunk, static_cast<std::size_t>(got));
  }
}

}  // namespace corvelin::mcp
