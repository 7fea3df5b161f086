#include "cli/mcp/line_reader.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace corvelin::mcp {
namespace {

// Everything the reader gives for the bytes, written into a pipe in one go and closed.
std::vector<std::string> lines_of(const std::string& bytes, std::size_t limit) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  std::thread writer([&] {
    for (std::size_t sent = 0; sent < bytes.size();) {
      const ssize_t wrote = ::write(fds[1], bytes.data() + sent, bytes.size() - sent);
      if (wrote <= 0) break;
      sent += static_cast<std::size_t>(wrote);
    }
    ::close(fds[1]);
  });
  LineReader reader(fds[0], limit);
  std::vector<std::string> out;
  while (auto line = reader.next()) out.push_back(line->too_long ? "<too long>" : line->text);
  writer.join();
  ::close(fds[0]);
  return out;
}

TEST(LineReaderTest, CutsLinesAndSkipsThoseOverTheLimit) {
  const std::string huge(200'000, 'x');  // far past the limit and across many reads
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\nb\r\n\nc", {"a", "b", "", "c"}},
      {"1234567890\n12345678901\nok\n", {"1234567890", "<too long>", "ok"}},
      {huge + "\nafter\n", {"<too long>", "after"}},
      {huge, {"<too long>"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(lines_of(c.bytes, 10), c.lines) << c.bytes.substr(0, 40);
}

}  // namespace
}  // namespace corvelin::mcp
