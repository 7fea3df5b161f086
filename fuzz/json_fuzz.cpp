// Any bytes give a value or an error, never a crash. For accepted input, the output of each of the three
// writers parses again to an equal value (numbers that overflow a double equal nothing, so those
// documents are compared by text only), and a second round of writing changes no more bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace {

bool numbers_finite(const corvelin::Json& v) {
  if (auto n = v.as_num()) return n->as_f64().has_value();
  if (auto a = v.as_array()) {
    for (const auto& e : *a)
      if (!numbers_finite(e)) return false;
  }
  if (auto o = v.as_object()) {
    for (const auto& m : *o)
      if (!numbers_finite(m.value)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto v = corvelin::parse_bytes(bytes);
  if (!v) return 0;
  const bool comparable = numbers_finite(*v);
  const std::string compact = corvelin::to_compact(*v);
  const std::string pretty = corvelin::to_pretty(*v);
  const std::string slashed = corvelin::to_string_escaping_slashes(*v, true);
  auto settled = corvelin::parse(compact);
  if (!settled) std::abort();
  const std::string stable = corvelin::to_compact(*settled);
  for (const std::string* text : {&compact, &pretty, &slashed}) {
    auto again = corvelin::parse(*text);
    if (!again) std::abort();
    if (comparable && !(*again == *v)) std::abort();
    auto twice = corvelin::parse(corvelin::to_compact(*again));
    if (!twice || corvelin::to_compact(*twice) != stable) std::abort();
  }
  return 0;
}
