// A kit version's pinned tokens.json comes from disk: any bytes give a map of token values or
// nothing, and deriving the shades from whatever values it holds never crashes.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/json/containers.h"
#include "core/json/parse.h"
#include "core/kit/kit_tokens.h"
#include "core/params/param_value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  auto json = parse_bytes(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!json) return 0;
  auto values = from_json<std::map<std::string, ParamValue>>(*json);
  if (!values) return 0;
  (void)Tokens::from_kit(Tokens{std::move(values).value()});
  return 0;
}
