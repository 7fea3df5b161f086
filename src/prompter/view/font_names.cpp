/*
 * Maps a requested font name to a toolkit family by exact, case-sensitive comparison.
 */
#include "prompter/view/font_names.h"

namespace corvelin::prompter {

std::string toolkit_family(std::string_view name) {
  if (name == kSystemUiFont) return {};
  if (name == "Menlo") return "monospace";
  return std::string(name);
}

}  // namespace corvelin::prompter
