#include "core/prompter/line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/json/utf8.h"
#include "core/prompter/prompter_messages.h"

namespace corvelin::prompter {

namespace {

constexpr std::size_t kBufferBytes = 8192;

}  // namespace

LineReader::LineReader(int fd) : fd_(fd), buffer_(kBufferBytes) {}

bool LineReader::fill() {
  if (ended_) return false;
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ended_ = true;
      failed_ = got < 0;
      return false;
    }
    begin_ = 0;
    end_ = static_cast<std::size_t>(got);
    return true;
  }
}

std::optional<ReadLine> LineReader::next() {
  ReadLine line;
  bool started = false;  // bytes of this line were read, so the end of file still gives it
  auto keep = [&](const char* from, std::size_t count) {
    started = started || count > 0;
    const std::size_t room = kMaxLineBytes - std::min(line.text.size(), kMaxLineBytes);
    if (count > room) line.overlong = true;
    line.text.append(from, std::min(count, room));
  };
  for (;;) {
    if (begin_ == end_ && !fill()) {
      // At the end of file the last line needs no line feed; after a read error what was read is dropped.
      if (!started || failed_) return std::nullopt;
      break;
    }
    const char* from = buffer_.data() + begin_;
    const auto* feed = static_cast<const char*>(std::memchr(from, '\n', end_ - begin_));
    if (!feed) {
      keep(from, end_ - begin_);
      begin_ = end_;
      continue;
    }
    keep(from, static_cast<std::size_t>(feed - from));
    begin_ += static_cast<std::size_t>(feed - from) + 1;
    break;
  }
  if (line.overlong) return line;
  if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
  if (!utf8::is_valid(line.text)) {
    ended_ = true;
    begin_ = end_ = 0;
    return std::nullopt;
  }
  return line;
}

}  // namespace corvelin::prompter
