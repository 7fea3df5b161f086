/*
 * Cuts the text at each break in turn; empty text gives one empty line, and a closing break adds
 * an empty last line.
 */
#include "app/library_tabs/generate/stage_lines.h"

namespace corvelin::app::library_tabs::generate {

std::vector<std::string> stage_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (true) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

}  // namespace corvelin::app::library_tabs::generate
