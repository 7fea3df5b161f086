#include "record/take/disk_full.h"

#include <cerrno>
#include <string>
#include <system_error>

namespace corvelin::record {

bool says_disk_full(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const std::string_view words : {"no space", "not enough disk", "disk full", "not enough space"}) {
    if (lower.find(words) != std::string::npos) return true;
  }
  // Writers pass a system failure on as its text only: the system's words for a full quota or a file over the
  // size limit mean a full disk too.
  for (const int code : {EDQUOT, EFBIG}) {
    if (text.find(std::generic_category().message(code)) != std::string_view::npos) return true;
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
