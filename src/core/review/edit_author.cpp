/*
 * Turns an agent's name into the author text stored with its edits, and an author text into words
 * to show a person.
 */
#include "core/review/edit_author.h"

#include "core/json/utf8.h"
#include "core/text/unicode_text.h"

namespace corvelin::edit_author {

std::string agent(std::string_view name) {
  const std::string_view trimmed = trim_whitespace_and_newlines(name);
  // Texts that already are authors pass through, so applying agent() to its own result changes
  // nothing.
  if (trimmed == user || trimmed == system || trimmed.starts_with(agent_prefix)) return std::string(trimmed);
  if (trimmed.empty()) return std::string(agent_prefix) + "unknown";
  return std::string(agent_prefix) + std::string(trimmed);
}

std::string display_name(std::string_view author) {
  if (author == system) return "Nimbrello";
  if (author.starts_with(agent_prefix)) author.remove_prefix(agent_prefix.size());
  std::string name;
  while (!author.empty()) {
    const std::size_t cut = author.find_first_of("-_");
    const std::string_view piece = author.substr(0, cut);
    // After the last separator the rest becomes empty, which ends the loop.
    author = cut == std::string_view::npos ? std::string_view() : author.substr(cut + 1);
    if (piece.empty()) continue;
    std::size_t first = 0;
    // Moves first past one whole UTF-8 character, so upper-casing never splits a multi-byte
    // letter.
    utf8::decode_next(piece, first);
    if (!name.empty()) name += ' ';
    name += to_upper(piece.substr(0, first));
    name += piece.substr(first);
  }
  return name;
}

}  // namespace corvelin::edit_author
