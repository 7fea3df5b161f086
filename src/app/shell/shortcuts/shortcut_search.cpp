/*
 * Finds shortcuts by joining each row's texts into one lower-cased string and keeping the rows in
 * which each query word, lower-cased the same way, occurs somewhere, even inside a longer word.
 */
#include "app/shell/shortcuts/shortcut_search.h"

#include <string>

#include "app/shell/shortcuts/readable.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::shortcuts {
namespace {

std::string searched_text(const Shortcut& row) {
  std::string text(row.description);
  // The spaces keep a query word, which holds none, from matching across two fields.
  text += ' ';
  text += readable(row.mac, true);
  text += ' ';
  text += row.mac;
  text += ' ';
  text += display_name(row.scope);
  text += ' ';
  if (row.menu) text += *row.menu;
  return to_lower(text);
}

}  // namespace

std::vector<const Shortcut*> search(std::string_view query) {
  std::vector<std::string> words;
  for (std::string_view piece : split_at_whitespace(query)) words.push_back(to_lower(piece));
  std::vector<const Shortcut*> found;
  for (const Shortcut& row : ALL) {
    if (row.debug_only) continue;
    const std::string text = searched_text(row);
    bool all = true;
    for (const std::string& word : words) all = all && text.find(word) != std::string::npos;
    if (all) found.push_back(&row);
  }
  return found;
}

}  // namespace corvelin::app::shortcuts
