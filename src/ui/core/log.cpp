/*
 * Hands each message to one process-wide sink, which starts as a filter writing to standard error.
 * A mutex guards replacing and copying the sink, but not the call to it, so a sink may run on
 * several threads at once.
 */
#include "ui/core/log.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "core/log/log.h"

namespace corvelin::ui {
namespace {

void to_stderr(LogLevel level, std::string_view message, const std::source_location& where) {
  // The levels run from error up to trace, so a greater value is less severe: info and below are
  // dropped here.
  if (level > LogLevel::warn) return;
  fmt::print(stderr, "{} {}:{}: {}\n", level_word(level), where.file_name(), where.line(), message);
}

std::mutex& sink_lock() {
  // Made on first use, so a message logged during static initialization still finds the lock.
  static std::mutex lock;
  return lock;
}

LogSink& current_sink() {
  static LogSink sink = to_stderr;
  return sink;
}

log::Level program_level(LogLevel level) {
  switch (level) {
    case LogLevel::error: return log::Level::error;
    case LogLevel::warn: return log::Level::warn;
    case LogLevel::info: return log::Level::info;
    case LogLevel::debug: return log::Level::debug;
    case LogLevel::trace: return log::Level::trace;
  }
  return log::Level::error;
}

}  // namespace

std::string_view level_word(LogLevel level) {
  switch (level) {
    case LogLevel::error: return "ERROR";
    case LogLevel::warn: return "WARN";
    case LogLevel::info: return "INFO";
    case LogLevel::debug: return "DEBUG";
    case LogLevel::trace: return "TRACE";
  }
  return "ERROR";
}

LogSink set_log_sink(LogSink sink) {
  std::lock_guard hold(sink_lock());
  return std::exchange(current_sink(), sink ? std::move(sink) : LogSink(to_stderr));
}

void send_to_program_log() {
  (void)set_log_sink([](LogLevel level, std::string_view message, const std::source_location&) {
    log::write(program_level(level), "corvelin_ui", message);
  });
}

void log_line(LogLevel level, std::string_view message, const std::source_location& where) {
  // The sink is called on a copy after the lock is released; otherwise a sink that logs or
  // replaces the sink would deadlock.
  LogSink sink;
  {
    std::lock_guard hold(sink_lock());
    sink = current_sink();
  }
  sink(level, message, where);
}

}  // namespace corvelin::ui
