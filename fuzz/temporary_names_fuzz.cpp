// Any bytes as the name of an entry in a folder a sweep reads (a package, an export folder a person chose): the
// two readers of temporaries' names take it without a crash, and a name they accept is exactly the one their
// pieces spell, so a sweep never takes a file for a temporary that only looks like one.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/files/atomic_write.h"
#include "core/files/held_temporary.h"

namespace {

void must(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  if (const auto marked = corvelin::marked_temporary_parts(name)) {
    std::string spelled = "." + std::string(marked->name) + ".corvelin-" + (marked->lock ? "lock-" : "");
    spelled += marked->token;
    if (!marked->extension.empty()) spelled += "." + std::string(marked->extension);
    must(spelled == name);
    must(marked->token.size() == 16);
    must(!marked->lock || marked->extension.empty());
  }
  if (const auto temporary = corvelin::temporary_name_parts(name)) {
    std::string spelled = "." + std::string(temporary->name) + ".tmp-" + std::string(temporary->pid);
    if (!temporary->extension.empty()) spelled += "." + std::string(temporary->extension);
    must(spelled == name);
    must(temporary->pid.find('.') == std::string_view::npos);
  }
  return 0;
}
