/*
 * Feeds whole byte strings through a pipe to a LineReader and compares the lines that come out
 * with a table of expected ones. The helper drains the reader until it gives no line, so each case
 * checks both the content of the lines and where the input ends.
 */
#include "core/prompter/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/prompter/prompter_messages.h"
#include "core/prompter/testing/fed_pipe.h"

namespace corvelin::prompter {
namespace {

// Every line the reader gives for the bytes; an overlong line shows as "<overlong N>" with the bytes it kept.
std::vector<std::string> lines_read_from(const std::string& bytes) {
  // Declared before the reader, so it is destroyed after it; the reader only borrows the
  // descriptor.
  FedPipe pipe(bytes);
  std::vector<std::string> lines;
  LineReader reader(pipe.read_end());
  while (auto line = reader.next())
    lines.push_back(line->overlong ? "<overlong " + std::to_string(line->text.size()) + ">" : line->text);
  return lines;
}

TEST(LineReader, SplitsLinesAsBothProgramsWriteThem) {
  // Three times the limit, so most of the line has to be read and dropped before "next" can be
  // found.
  const std::string big(3 * kMaxLineBytes, 'x');
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"line feeds, a carriage return before one, an empty line", "a\r\n\nb\n", {"a", "", "b"}},
      {"the last line needs no line feed", "a\nb", {"a", "b"}},
      {"a lone carriage return inside a line stays", "a\rb\n", {"a\rb"}},
      {"nothing at all", "", {}},
      {"a line over the limit is one overlong line, then reading goes on",
       big + "\nnext\n",
       {"<overlong " + std::to_string(kMaxLineBytes) + ">", "next"}},
      {"a line that is not UTF-8 ends the input", "a\n\xff\nb\n", {"a"}},
      {"a line as long as the limit is whole",
       std::string(kMaxLineBytes, 'y') + "\n",
       {std::string(kMaxLineBytes, 'y')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = lines_read_from(c.bytes);
    // Fatal, because the loop below indexes both lists by the same i.
    ASSERT_EQ(lines.size(), c.lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], c.lines[i]) << i;
  }
}

}  // namespace
}  // namespace corvelin::prompter
