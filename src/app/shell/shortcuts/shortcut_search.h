#pragma once
// The search of the settings dialog's Shortcuts list.

#include <string_view>
#include <vector>

#include "app/shell/shortcuts/shortcut_table.h"

namespace corvelin::app::shortcuts {

// The rows, in table order, whose text (description, keys in symbols, key string, the scope's name and
// the menu path) holds every word of the query, ignoring case; the words are the query's pieces between
// runs of white space, in any order. No words match every row. Rows of debug builds' actions are never
// found.
std::vector<const Shortcut*> search(std::string_view query);

}  // namespace corvelin::app::shortcuts
