#pragma once
// The helper's command line. Options are matched on their exact text (no abbreviations, no "=" form); one that
// takes a value takes the next argument whole, and an option given twice keeps its last value. The first
// refusal is the whole answer: the program prints it after "corvelin-prompter: " and ends with status 2 before
// anything has started.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"

namespace corvelin::prompter {

// x, y, width, height in screen points, the origin at the top left of the primary screen.
struct WindowFrame {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  friend bool operator==(const WindowFrame&, const WindowFrame&) = default;
};

// What the window mode is given.
struct Options {
  std::optional<double> pace;  // frames a second
  std::optional<std::filesystem::path> frame_log;
  std::optional<std::filesystem::path> measure;
  std::optional<std::filesystem::path> video_log;
  std::optional<std::uint32_t> fill;  // 0xRRGGBB
  std::optional<WindowFrame> frame;
  std::uint32_t background = 0;  // 0xRRGGBB

  friend bool operator==(const Options&, const Options&) = default;
};

struct CommandLine {
  Options options;
  bool headless = false;
  std::optional<double> exit_after;  // seconds; the headless run only

  friend bool operator==(const CommandLine&, const CommandLine&) = default;
};

// The arguments after the program's name, or the refusal's message.
Result<CommandLine, std::string> parse_command_line(std::span<const std::string> arguments);

// A colour option's value (none when the option was the last argument): every leading "#" removed, the rest an
// unsigned 32-bit hexadecimal number with an optional "+". Six digits are asked for; fewer or more (up to eight)
// read as the number they spell. Refused with "{option} needs rrggbb".
Result<std::uint32_t, std::string> hex_arg(std::optional<std::string_view> value, std::string_view option);

}  // namespace corvelin::prompter
