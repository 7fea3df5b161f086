#pragma once
// The four inputs a take can record and how a picture source delivers. The camera movie carries the camera's
// pictures and the microphone, the screen movie the screen's pictures and the system sound.

#include <cstdint>
#include <string_view>

namespace corvelin::record {

enum class Input : std::uint8_t {
  camera_picture = 0,
  mic = 1,
  screen_picture = 2,
  system_sound = 3,
};

// The noun messages use for the input: "camera", "microphone", "screen", "system sound".
constexpr std::string_view noun(Input input) {
  switch (input) {
    case Input::camera_picture: return "camera";
    case Input::mic: return "microphone";
    case Input::screen_picture: return "screen";
    case Input::system_sound: return "system sound";
  }
  return "input";
}

constexpr bool is_picture(Input input) { return input == Input::camera_picture || input == Input::screen_picture; }

enum class PictureTiming : std::uint8_t {
  changes = 0,  // pictures only when the picture changes (the screen)
  stills = 1,   // a steady rate, where still notices may stand in for unchanged pictures
  steady = 2,   // a steady rate (the camera; also what a movie without a picture source assumes)
};

}  // namespace corvelin::record
