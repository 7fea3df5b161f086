#pragma once
// Whether a failure of a take's files means that the disk is full: by the system's error when there is one
// (no space, quota reached, file too large), else by the words of its text.

#include <string_view>
#include <system_error>

namespace corvelin::record {

// The text, in lower case, says "no space", "not enough disk", "disk full" or "not enough space" (which also
// covers the system's "No space left on device"), or it holds the system's own text for EDQUOT or EFBIG.
bool says_disk_full(std::string_view text);

// ENOSPC, EDQUOT or EFBIG.
bool is_disk_full(std::error_code code);

}  // namespace corvelin::record
