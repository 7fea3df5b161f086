// The shipped changelog may be edited by hand or replaced: reading any text into entries and splitting any
// bullet at its bold lead never crashes, and an entry's version is empty only where the text had a heading
// whose version part was blank.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/shell/model/changelog.h"
#include "core/text/unicode_text.h"

namespace {

// Whether some "## " heading of the text has nothing but white space before its first separator.
bool has_blank_heading(std::string_view text) {
  using corvelin::trim_whitespace_and_newlines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = trim_whitespace_and_newlines(text.substr(start, end - start));
    start = end + 1;
    if (!line.starts_with("## ")) continue;
    std::string_view version = line.substr(3);
    for (std::string_view separator : std::array<std::string_view, 3>{" \u2014 ", " \u2013 ", " - "}) {
      if (const std::size_t at = version.find(separator); at != std::string_view::npos) {
        version = version.substr(0, at);
        break;
      }
    }
    if (trim_whitespace_and_newlines(version).empty()) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin::app::changelog;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const Entry& entry : parse(text)) {
    if (entry.version.empty() && !has_blank_heading(text)) std::abort();
    for (const auto& item : entry.features) (void)lead(item);
    for (const auto& item : entry.fixes) (void)lead(item);
  }
  (void)lead(text);
  return 0;
}
