#include "record/take/disk_full.h"

#include <cerrno>
#include <string>

namespace corvelin::record {

bool says_disk_full(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const std::string_view words : {"no space", "not enough disk", "disk full", "not enough space"}) {
    if (lower.find(words) != std::string::npos) return true;
  }
  return false;
}

bool is_disk_full(std::error_code code) {
  if (!code || code.category() != std::generic_category()) {
    if (!code || code.category() != std::system_category()) return false;
  }
  const int value = code.value();
  return value == ENOSPC || value == EDQUOT || value == EFBIG;
}

}  // namespace corvelin::record
