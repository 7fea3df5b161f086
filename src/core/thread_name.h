#pragma once
// Naming the calling thread, so debuggers, `top -H` and crash reports tell the threads apart. Linux keeps
// 15 bytes of a name; longer names are cut there.

#include <string>
#include <string_view>

namespace corvelin {

// The name as the system keeps it: at most 15 bytes, never ending inside a UTF-8 character.
std::string system_thread_name(std::string_view name);

// Names the calling thread; a name the system refuses is left off.
void name_this_thread(std::string_view name);

}  // namespace corvelin
