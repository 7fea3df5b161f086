/*
 * Counts this process's threads as the entries of /proc/self/task, one per thread; 0 means the
 * directory could not be opened.
 */
#include "record/session/testing/thread_count.h"

#include <filesystem>
#include <iterator>

namespace corvelin::record::session {

std::size_t thread_count() {
  std::error_code error;
  const std::filesystem::directory_iterator tasks("/proc/self/task", error);
  if (error) return 0;
  return static_cast<std::size_t>(std::distance(tasks, std::filesystem::directory_iterator()));
}

}  // namespace corvelin::record::session
