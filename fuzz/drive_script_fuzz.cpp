// Driver scripts can be any bytes: parsing never crashes, a refusal names its line, and every target a
// script can name reads back the same from the word that writes it.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/drive/script.h"
#include "core/json/number_text.h"

namespace {

using namespace corvelin;
using namespace corvelin::app::drive;

// A name such as "a b" goes into the word as a_b, so parse_target must turn the underscore back
// into a space for the final comparison to hold.
std::string underscored(std::string name) {
  for (char& c : name) {
    if (c == ' ') c = '_';
  }
  return name;
}

// The read-back value is compared exactly, so the text must give the same double again; rounding
// to fixed places would fail the check.
std::optional<std::string> number(double x) {
  if (!std::isfinite(x)) return std::nullopt;  // an overflowing text reads as infinity, which has no word
  return shortest_double_text(x);
}

// The target word that names the target, where one does.
std::optional<std::string> word_of(const At& at) {
  if (const auto* w = std::get_if<target::Window>(&at)) {
    const auto x = number(w->x), y = number(w->y);
    if (!x || !y) return std::nullopt;
    return *x + "," + *y;
  }
  if (const auto* r = std::get_if<target::Ruler>(&at)) {
    const auto t = number(r->t);
    return t ? std::optional("@ruler:" + *t) : std::nullopt;
  }
  // One @ marks a track and two a header: the name "a b" with 1.5 gives @a_b:1.5 here and
  // @@a_b:1.5 below.
  if (const auto* t = std::get_if<target::Track>(&at)) {
    const auto time = number(t->t);
    return time ? std::optional("@" + underscored(t->name) + ":" + *time) : std::nullopt;
  }
  if (const auto* h = std::get_if<target::Header>(&at)) {
    const auto x = number(h->x);
    return x ? std::optional("@@" + underscored(h->name) + ":" + *x) : std::nullopt;
  }
  if (const auto* l = std::get_if<target::Lane>(&at)) {
    const auto t = number(l->t);
    return t ? std::optional("@lane:" + *t) : std::nullopt;
  }
  if (const auto* w = std::get_if<target::ScriptWord>(&at)) return "@word:" + std::to_string(w->n);
  if (const auto* n = std::get_if<target::Named>(&at)) return "@#" + n->id;
  // The last alternative is taken without a test, so a new kind of target needs its own branch
  // above, or std::get throws here.
  const auto& n = std::get<target::NamedAt>(at);
  const auto fx = number(n.fx);
  if (!fx) return std::nullopt;
  if (!n.fy) return "@#" + n.id + ":" + *fx;
  const auto fy = number(*n.fy);
  return fy ? std::optional("@#" + n.id + ":" + *fx + "," + *fy) : std::nullopt;
}

// Picks out, at compile time, the step types with a member named at. The pointer leads into the
// step itself and is valid only while that step lives.
const At* target_of(const Step& step) {
  return std::visit(
      [](const auto& s) -> const At* {
        if constexpr (requires { s.at; }) {
          return &s.at;
        } else {
          return nullptr;
        }
      },
      step);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto steps = parse(text);
  if (!steps) {
    if (!steps.error().starts_with("line ")) std::abort();
    return 0;
  }
  for (const Step& step : *steps) {
    const At* at = target_of(step);
    if (!at) continue;
    (void)text_form(*at);
    const auto word = word_of(*at);
    // No word means a number was not finite, which is no failure of the parser.
    if (!word) continue;
    const auto again = parse_target(*word);
    if (!again || *again != *at) std::abort();
  }
  return 0;
}
