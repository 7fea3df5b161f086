/*
 * Runs the two reader threads for an encoder child; each owns its descriptor, moved into the
 * thread, and the caller gets the thread back to join. The error thread splits what it read into
 * lines and shares them through the locked log.
 */
#include "media/io/ffmpeg/child_threads.h"

#include "core/json/utf8.h"
#include "core/thread_name.h"
#include "media/io/ffmpeg/child_process.h"

namespace corvelin::av::ffmpeg {

std::vector<std::string> text_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Only a carriage return before a line feed goes: "a\r\nb\r" gives "a" and "b\r".
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::thread start_error_thread(FileDescriptor error, std::shared_ptr<ErrorLog> log) {
  return std::thread([error = std::move(error), log = std::move(log)]() mutable {
    const std::string text = read_to_end(error.get());
    error.close();
    if (!utf8::is_valid(text)) return;
    auto lines = text_lines(text);
    // Locked only after the reading, which lasts until the child's error output ends.
    const std::lock_guard lock(log->mutex);
    for (auto& line : lines) log->lines.push_back(std::move(line));
  });
}

std::thread start_output_thread(FileDescriptor output, std::function<void(int fd)> body) {
  return std::thread([output = std::move(output), body = std::move(body)] {
    name_this_thread("corvelin ffmpeg encoder output");
    body(output.get());
  });
}

}  // namespace corvelin::av::ffmpeg
