#pragma once
// Broken call contracts: a caller asking for something no correct program asks for (a meter without
// channels, a buffer shorter than the frames it claims). These stop the program in every build, unlike
// assert, so a release build never runs on with a corrupted state.

#include <string_view>

namespace corvelin::media {

// Writes the message to standard error and aborts.
[[noreturn]] void stop_program(std::string_view message);

inline void require(bool holds, std::string_view message) {
  if (!holds) [[unlikely]]
    stop_program(message);
}

}  // namespace corvelin::media
