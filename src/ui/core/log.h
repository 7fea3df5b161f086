#pragma once
// The toolkit's log: one line per message, with the level and the caller's place in the source. The
// application installs its own sink (its level filter and format); until then warnings and errors go
// to standard error.

#include <functional>
#include <source_location>
#include <string_view>

namespace corvelin::ui {

enum class LogLevel { error, warn, info, debug, trace };

std::string_view level_word(LogLevel level);

using LogSink = std::function<void(LogLevel level, std::string_view message, const std::source_location& where)>;

// Replaces the sink and returns the previous one; an empty sink restores the default.
LogSink set_log_sink(LogSink sink);
// Sends the toolkit's messages to the program's leveled log (core/log), under the target "corvelin_ui", so its
// filter decides them as it decides the program's own.
void send_to_program_log();

void log_line(LogLevel level, std::string_view message,
              const std::source_location& where = std::source_location::current());

inline void log_error(std::string_view message, const std::source_location& where = std::source_location::current()) {
  log_line(LogLevel::error, message, where);
}

}  // namespace corvelin::ui
