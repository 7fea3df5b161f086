#pragma once
// A stage card's text drawn line by line: both generation surfaces split their messages the same way.

#include <string>
#include <string_view>
#include <vector>

namespace corvelin::app::library_tabs::generate {

// The text's lines, split at each line break; a carriage return just before a break is not part of its line.
std::vector<std::string> stage_lines(std::string_view text);

}  // namespace corvelin::app::library_tabs::generate
