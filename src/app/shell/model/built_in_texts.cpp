/*
 * Finds a compiled-in text by exact name, scanning the table from the start.
 */
#include "app/shell/model/built_in_texts.h"

namespace corvelin::app {

std::string_view built_in_text(std::string_view name) {
  for (const EmbeddedFile& file : built_in_text_table()) {
    if (file.path == name) return file.text();
  }
  return {};
}

}  // namespace corvelin::app
