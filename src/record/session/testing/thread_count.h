#pragma once
// For tests: how many threads this process runs, to see that a failed open leaves none behind.

#include <cstddef>

namespace corvelin::record::session {

std::size_t thread_count();

}  // namespace corvelin::record::session
