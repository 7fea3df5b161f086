#pragma once
// For tests only: one line of a pointer log, at y 0.5.

#include <cstdint>
#include <string>

#include <fmt/format.h>

namespace corvelin::testing {

inline std::string pointer_event(std::int64_t segment, double t, const char* kind, double x) {
  return fmt::format(R"({{"seg":{},"t":{},"kind":"{}","x":{},"y":0.5}})", segment, t, kind, x) + "\n";
}

}  // namespace corvelin::testing
