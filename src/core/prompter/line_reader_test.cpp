#include "core/prompter/line_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "core/prompter/prompter_messages.h"

namespace corvelin::prompter {
namespace {

// Every line the reader gives for the bytes (written from another thread, so a pipe never fills up);
// an overlong line shows as "<overlong N>" with the bytes it kept.
std::vector<std::string> lines_read_from(const std::string& bytes) {
  int ends[2];
  EXPECT_EQ(::pipe(ends), 0);
  std::thread writer([&bytes, fd = ends[1]] {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const ssize_t wrote = ::write(fd, bytes.data() + at, bytes.size() - at);
      if (wrote <= 0) break;
      at += static_cast<std::size_t>(wrote);
    }
    ::close(fd);
  });
  std::vector<std::string> lines;
  LineReader reader(ends[0]);
  while (auto line = reader.next())
    lines.push_back(line->overlong ? "<overlong " + std::to_string(line->text.size()) + ">" : line->text);
  writer.join();
  ::close(ends[0]);
  return lines;
}

TEST(LineReader, SplitsLinesAsBothProgramsWriteThem) {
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
      {"a line over the limit is one overlong line, then reading goes on", big + "\nnext\n",
       {"<overlong " + std::to_string(kMaxLineBytes) + ">", "next"}},
      {"a line that is not UTF-8 ends the input", "a\n\xff\nb\n", {"a"}},
      {"a line as long as the limit is whole", std::string(kMaxLineBytes, 'y') + "\n",
       {std::string(kMaxLineBytes, 'y')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = lines_read_from(c.bytes);
    ASSERT_EQ(lines.size(), c.lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], c.lines[i]) << i;
  }
}

}  // namespace
}  // namespace corvelin::prompter
