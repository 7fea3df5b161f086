#pragma once
// The reader of the teleprompter's JSON lines, the same in the application (the helper's reports) and in the
// helper (the application's messages): a line feed ends a line and a carriage return before it is dropped; the
// last line needs no line feed. A line that is not UTF-8 is a broken stream and ends the input, like the end of
// file or a read error.
//
// A line is kept to kMaxLineBytes (1 MiB): the rest of a longer one is read and dropped, and the line comes out
// as one overlong line, which is no message, so a peer that never sends a line feed cannot make the reader hold
// its whole output.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace corvelin::prompter {

struct ReadLine {
  std::string text;       // without its line end; only the first kMaxLineBytes of an overlong line
  bool overlong = false;  // longer than kMaxLineBytes: no message, whatever it holds
};

class LineReader {
 public:
  // Reads `fd`, which stays owned by the caller.
  explicit LineReader(int fd);

  // The next line, or none at the end of the input.
  std::optional<ReadLine> next();

 private:
  bool fill();

  int fd_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace corvelin::prompter
