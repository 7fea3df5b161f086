// Key strings and key context predicates come from scripts and tables: any bytes give a keystroke, a
// predicate or an error, never a crash. An accepted keystroke written out reads back as the same
// keystroke, and an accepted predicate reads back from its own text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "ui/input/key_context.h"
#include "ui/input/keystroke.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (const auto keystroke = corvelin::ui::parse_keystroke(text)) {
    const auto again = corvelin::ui::parse_keystroke(keystroke->text());
    if (!again || !again->matches(*keystroke)) std::abort();
  }

  if (const auto predicate = corvelin::ui::KeyContextPredicate::parse(text)) {
    const auto again = corvelin::ui::KeyContextPredicate::parse(predicate->text());
    if (!again || again->names() != predicate->names()) std::abort();
    std::vector<std::string_view> contexts;
    (void)predicate->holds(contexts);
    for (const std::string& name : predicate->names()) {
      contexts.push_back(name);
      (void)predicate->holds(contexts);
    }
  }
  return 0;
}
