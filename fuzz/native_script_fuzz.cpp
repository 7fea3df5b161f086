// A native script file comes from disk: any bytes give a script or none.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/script/native_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using corvelin::format::NativeScript;
  (void)NativeScript::decode(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
