#pragma once
// Before a sealing writes anything, its new index is read back and compared with the tables it came from.

#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "media/io/quicktime/movie.h"

namespace corvelin::av::seal {

Result<void, std::string> check_index(std::span<const std::uint8_t> index, const std::vector<quicktime::Track>& tracks);

}  // namespace corvelin::av::seal
