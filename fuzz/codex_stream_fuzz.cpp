// Any lines Codex might print, mixed with the person's messages, answers and stops, keep one stream going
// without a crash, and every line it writes is one JSON object with no line break. The input is split into
// lines; a line starting with byte 1 is a message (the rest), byte 2 an answer (the next byte's question, Allow
// when the one after is even, else a refusal with the rest as its note), byte 3 a stop; the others are output.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_model/codex_stream.h"
#include "core/json/parse.h"
#include "core/json/utf8.h"

namespace {

using namespace corvelin;
using namespace corvelin::app::agent;
using namespace corvelin::app::agent::codex_stream;

void check_lines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.find('\n') != std::string::npos) std::abort();
    auto parsed = parse(line);
    if (!parsed || !parsed->as_object()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CodexStream stream({"/p", "/opt/nimbrello", "note", {"CORVELIN_LOG"}, std::nullopt, std::nullopt, "high"});
  check_lines(stream.open());
  while (!bytes.empty()) {
    const std::size_t feed = bytes.find('\n');
    const std::string_view raw = bytes.substr(0, feed);
    bytes.remove_prefix(feed == std::string_view::npos ? bytes.size() : feed + 1);
    const std::string line = utf8::lossy(raw);
    Said said;
    if (!line.empty() && line[0] == '\x01') {
      auto sent = stream.send(line.substr(1));
      if (sent) said = std::move(*sent);
    } else if (!line.empty() && line[0] == '\x02') {
      const std::uint64_t n = line.size() > 1 ? static_cast<unsigned char>(line[1]) : 0;
      const bool allow = line.size() < 3 || static_cast<unsigned char>(line[2]) % 2 == 0;
      PromptAnswer answer{PromptAnswer::Allow{}};
      if (!allow) answer = {PromptAnswer::Deny{line.substr(3)}};
      said = stream.answer(n, answer);
    } else if (!line.empty() && line[0] == '\x03') {
      said = stream.stop();
    } else {
      said = stream.line(line);
    }
    check_lines(said.lines);
  }
  return 0;
}
