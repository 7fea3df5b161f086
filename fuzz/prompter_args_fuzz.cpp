// The helper's command line: any list of arguments gives options or one refusal, never a crash. The input is
// the arguments separated by NUL bytes (an argument itself never holds one).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "prompter/run/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start <= text.size() && arguments.size() < 64) {
    const std::size_t nul = text.find('\0', start);
    arguments.emplace_back(text.substr(start, nul == std::string_view::npos ? std::string_view::npos : nul - start));
    if (nul == std::string_view::npos) break;
    start = nul + 1;
  }
  const auto parsed = corvelin::prompter::parse_command_line(arguments);
  if (!parsed && parsed.error().empty()) std::abort();  // a refusal always says what was wrong
  if (parsed && parsed->options.pace && !(*parsed->options.pace > 0)) std::abort();
  return 0;
}
