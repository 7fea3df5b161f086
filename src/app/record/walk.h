#pragma once
// The permissions walk: the sheet that takes the person through the camera, microphone and screen permissions
// one at a time. Its step and state words, the sentence under each step, the command that waits for this
// process to end and starts the program again (a screen-recording answer counts from the next start), and the
// walk's line in the driver's dump.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/enum_words.h"

namespace corvelin::app::record::walk {

// The walk visits the steps in this order.
enum class Step : std::uint8_t { camera, mic, screen };

enum class State : std::uint8_t {
  notAsked,  // never asked
  asking,    // the system is asking now
  allowed,
  refused,      // a camera or microphone the person refused
  restricted,   // a camera or microphone blocked by a policy
  relaunch,     // the screen was asked in this run: the answer counts from the next start
  stillOff,     // the screen is still off although it was asked in an earlier run
  audioOnly,    // the program is listed for the system's sound but not the screen
  unavailable,  // nothing of the kind can be reached here (no camera, no microphone without a sound server)
};

// The sentence shown under the step.
std::string sentence(State state, Step step);

// A program and its arguments, each passed to it as they are.
struct Command {
  std::string program;
  std::vector<std::string> arguments;

  friend bool operator==(const Command&, const Command&) = default;
};

// A shell that waits, looking every 0.2 s, until process `pid` is gone and then starts `executable` again in
// the background, its output discarded. The path travels as an argument of its own, byte for byte, so no
// quoting can go wrong.
Command relaunch_command(const std::filesystem::path& executable, std::uint32_t pid);

// "walk open step mic camera=allowed mic=asking screen=not-asked"; positions from 2 on name the screen.
std::string describe(std::uint64_t position, bool open, const std::vector<std::pair<Step, State>>& steps);

}  // namespace corvelin::app::record::walk

namespace corvelin {

template <>
struct EnumWords<app::record::walk::Step> {
  static constexpr std::string_view type_name = "Step";
  static constexpr std::array words = {
      EnumWord<app::record::walk::Step>{app::record::walk::Step::camera, "camera"},
      EnumWord<app::record::walk::Step>{app::record::walk::Step::mic, "mic"},
      EnumWord<app::record::walk::Step>{app::record::walk::Step::screen, "screen"},
  };
};

template <>
struct EnumWords<app::record::walk::State> {
  using S = app::record::walk::State;
  static constexpr std::string_view type_name = "State";
  static constexpr std::array words = {
      EnumWord<S>{S::notAsked, "not-asked"},      EnumWord<S>{S::asking, "asking"},
      EnumWord<S>{S::allowed, "allowed"},         EnumWord<S>{S::refused, "refused"},
      EnumWord<S>{S::restricted, "restricted"},   EnumWord<S>{S::relaunch, "relaunch"},
      EnumWord<S>{S::stillOff, "still-off"},      EnumWord<S>{S::audioOnly, "audio-only"},
      EnumWord<S>{S::unavailable, "unavailable"},
  };
};

}  // namespace corvelin
