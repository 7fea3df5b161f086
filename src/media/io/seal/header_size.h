#pragma once
// The header length of the box at an offset of an open file: 16 when its size field holds 1 (a 64-bit size
// follows), else 8.

#include <cstdint>
#include <system_error>

#include "core/result.h"

namespace corvelin::av::seal {

Result<std::uint64_t, std::error_code> read_header_size(int fd, std::uint64_t offset);

}  // namespace corvelin::av::seal
