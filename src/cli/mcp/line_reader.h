#pragma once
// The lines of a descriptor, one message each, none longer than a limit: a longer line is reported as too long
// and read to its end without being kept, so a client that never sends a line break can't fill the memory.

#include <cstddef>
#include <optional>
#include <string>

namespace corvelin::mcp {

class LineReader {
 public:
  struct Line {
    std::string text;  // without its line break (nor a carriage return before it); empty when too long
    bool too_long = false;
  };

  LineReader(int descriptor, std::size_t limit) : descriptor_(descriptor), limit_(limit) {}

  // None at the end of the stream, on a read error, or when a signal interrupts the wait: each ends the server.
  // A last line without a line break still counts.
  std::optional<Line> next();

 private:
  int descriptor_;
  std::size_t limit_;
  std::string buffer_;     // read and not yet handed out
  bool skipping_ = false;  // inside a line already reported as too long
  bool ended_ = false;
};

}  // namespace corvelin::mcp
