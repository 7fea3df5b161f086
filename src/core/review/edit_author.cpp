#include "core/review/edit_author.h"

#include "core/text/unicode_text.h"

namespace corvelin::edit_author {

std::string agent(std::string_view name) {
  const std::string_view trimmed = trim_whitespace_and_newlines(name);
  if (trimmed == user || trimmed == system || trimmed.starts_with(agent_prefix)) return std::string(trimmed);
  if (trimmed.empty()) return std::string(agent_prefix) + "unknown";
  return std::string(agent_prefix) + std::string(trimmed);
}

}  // namespace corvelin::edit_author
