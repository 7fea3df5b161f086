#include "core/thread_name.h"

#include <pthread.h>

namespace corvelin {

std::string system_thread_name(std::string_view name) {
  constexpr std::size_t kLimit = 15;
  if (name.size() <= kLimit) return std::string(name);
  std::size_t end = kLimit;
  // Back off continuation bytes (10xxxxxx) so the cut falls before a character, not inside one.
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return std::string(name.substr(0, end));
}

void name_this_thread(std::string_view name) { pthread_setname_np(pthread_self(), system_thread_name(name).c_str()); }

}  // namespace corvelin
