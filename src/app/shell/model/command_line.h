#pragma once
// The program's command line, read by hand into the `Launch` record that the main window and the editor
// are built from:
//
//   corvelin-app [--open <package>] [--library <folder>] [--drive <file>] [--quit-after <s>] [--play] [--on-top]
//                [nimbrello:<link>...]
//
// Links of the application's own scheme, which the desktop passes when one is opened (the browser's return
// from a sign-in), are taken wherever they stand; any other bare argument is an error.
// Arguments are compared whole and case-sensitively; an option's value is the next argument whatever
// it looks like ("--open --play" opens a package named "--play"); a repeated option replaces its
// value. Arguments beginning "-psn_", which some desktops add, are skipped. The first error ends the
// reading with its message, which the program prints as "corvelin-app: {}" before exiting with status 2.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace corvelin::app {

struct Launch {
  // Quit this many seconds after start: finite and not negative.
  std::optional<double> quit_after;
  // The project package to open at start, instead of the last one.
  std::optional<std::string> open;
  // The library folder to use.
  std::optional<std::string> library;
  // The scripted driver's script.
  std::optional<std::string> drive;
  // Start playback once the project is open.
  bool play = false;
  // Keep the application from taking the front at start.
  bool on_top = false;
  // Links of the own scheme, in the order given.
  std::vector<std::string> links;

  // The application stays behind other applications at start: --on-top or a driver script given.
  bool stays_in_background() const { return on_top || drive.has_value(); }

  friend bool operator==(const Launch&, const Launch&) = default;
};

namespace command_line {

// The arguments after the program's own name. An argument shown in a message is made valid UTF-8 first.
Result<Launch, std::string> parse(std::span<const std::string_view> arguments);

// A --quit-after value: an optional sign, digits with an optional point and exponent, the whole text;
// none for anything else, and for a value that is not a finite number of seconds or is negative, as
// no timer can wait for it.
std::optional<double> seconds_from(std::string_view text);

}  // namespace command_line
}  // namespace corvelin::app
