#pragma once
// A broken promise between two parts of our own code (a caller handing over a buffer of the wrong size)
// stops the program with a message. Unlike assert these checks stay on in release builds: going on would
// read or write out of bounds. Outside input never reaches them; its checks return errors instead.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace corvelin {

[[noreturn]] inline void stop_program(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace corvelin
