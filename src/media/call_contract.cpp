/*
 * Reports a broken contract and ends the process; the length is passed because a string_view need
 * not end in a null, and the flush comes first because abort need not do it.
 */
#include "media/call_contract.h"

#include <cstdio>
#include <cstdlib>

namespace corvelin::media {

void stop_program(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace corvelin::media
