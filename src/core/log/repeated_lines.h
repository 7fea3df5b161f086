#pragma once
// Log lines that come again and again (a figure a take reports with every buffer) are said once and then
// counted: said again, with the count, each time it reaches the next power of ten, and once more when the run
// ends if repeats were left unsaid. A flood of a thousand becomes a handful of lines that still tell how many.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelin::log {

class RepeatedLines {
 public:
  // The line to write for one more `text` (none while it is only counted): the text the first time, then
  // "{text} ({n} times so far)" at 10, 100, 1000... of them.
  std::optional<std::string> hear(std::string_view text);
  // "{text} ({n} times in all)" for each text whose last repeats went unsaid, in the order first heard; then
  // every count starts again.
  std::vector<std::string> finish();

 private:
  struct Count {
    std::uint64_t heard = 0;
    std::uint64_t next_said = 10;
    bool unsaid = false;
    std::size_t order = 0;
  };
  std::map<std::string, Count, std::less<>> counts_;
};

}  // namespace corvelin::log
