#pragma once
// The program's leveled log: one line on standard error per message, "[WARN  corvelin_app::fonts] ...",
// for messages whose level the filter lets through for their target. Targets are module paths such as
// "corvelin_app::host"; the toolkit's own messages come under "corvelin_ui".
//
// The filter is the variable CORVELIN_LOG, "warn" when it is unset or blank: pieces separated by
// commas, each a level ("info"), a target ("corvelin_app::host", every level), or both
// ("corvelin_app::host=debug"). A target names itself and every path below it; the longest matching
// target decides, and a bare level stands for every target. Levels are error, warn, info, debug, trace
// and off, in any letter case. Pieces of any other form are skipped with one warning.
//
// CORVELIN_LOG_STYLE says whether the level is coloured: "always", "never", or "auto" (the default):
// only when standard error is a terminal.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelin::log {

enum class Level : std::uint8_t { error = 1, warn, info, debug, trace };

struct Filter {
  struct Directive {
    std::string target;          // empty: every target
    std::optional<Level> level;  // the most detailed level let through; none: off
    friend bool operator==(const Directive&, const Directive&) = default;
  };
  std::vector<Directive> directives;

  // The filter of the pieces that read; the others are added to `skipped` as written.
  static Filter parse(std::string_view spec, std::vector<std::string>& skipped);
  bool enabled(Level level, std::string_view target) const;

  friend bool operator==(const Filter&, const Filter&) = default;
};

enum class Style { automatic, always, never };
// Unset or unknown: automatic.
Style style_from(std::optional<std::string_view> value);

// The line for a message, without its line feed; line breaks in the message become spaces.
std::string line(Level level, std::string_view target, std::string_view message, bool colour);

// Sets up the process's log from the environment; call first thing, before other threads start.
void set_up_from_environment();
// Sets up the process's log as given.
void set_up(Filter filter, bool colour);

bool enabled(Level level, std::string_view target);
void write(Level level, std::string_view target, std::string_view message);

inline void error(std::string_view target, std::string_view message) { write(Level::error, target, message); }
inline void warn(std::string_view target, std::string_view message) { write(Level::warn, target, message); }
inline void info(std::string_view target, std::string_view message) { write(Level::info, target, message); }
inline void debug(std::string_view target, std::string_view message) { write(Level::debug, target, message); }

// A diagnostic of the shell, whatever the filter: "corvelin-app: {}" and a line feed on standard error.
void diagnostic(std::string_view text);
// The text and a line feed on standard error in one write, whatever the filter: for lines with a prefix
// of their own (the scripted driver's "drive: ").
void plain_line(std::string_view text);

}  // namespace corvelin::log
