#pragma once
// The threads beside an ffmpeg encoder child: the standard-error thread, which keeps the child's error output
// as lines for the session's failure messages, and the named standard-output thread.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/files/file_descriptor.h"

namespace corvelin::av::ffmpeg {

struct ErrorLog {
  std::mutex mutex;
  std::vector<std::string> lines;
};

// The lines of a text: split at line feeds, a carriage return before one removed, no empty last line for a
// final line feed.
std::vector<std::string> text_lines(std::string_view text);

// Reads the child's standard error to its end (a read error ends it, keeping what was read), closes it, and
// appends its lines to the log; text that is not UTF-8 is dropped whole.
std::thread start_error_thread(FileDescriptor error, std::shared_ptr<ErrorLog> log);

// Runs `body` with the child's standard output on the thread "corvelin ffmpeg encoder output" (the name cut to
// what the system keeps); the descriptor is closed when the body returns.
std::thread start_output_thread(FileDescriptor output, std::function<void(int fd)> body);

}  // namespace corvelin::av::ffmpeg
