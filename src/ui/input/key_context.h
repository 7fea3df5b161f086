#pragma once
// Key contexts: elements declare a name ("Editor", "LibraryRail") for the part of the window they
// stand for, and a key binding may hold only under a predicate over those names: names, "!", "&&",
// "||" and parentheses, as in "RecordRoom && !RecordTyping". A name holds when any element on the
// focus path declares it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace corvelin::ui {

class KeyContextPredicate {
 public:
  // Reads a predicate; a malformed one fails with a sentence giving the byte where it goes wrong.
  static Result<KeyContextPredicate, std::string> parse(std::string_view text);

  // Whether it holds for the contexts the elements on the focus path declare.
  bool holds(std::span<const std::string_view> contexts) const;
  // The names it mentions, each once.
  const std::vector<std::string>& names() const { return names_; }
  const std::string& text() const { return text_; }

  friend bool operator==(const KeyContextPredicate& a, const KeyContextPredicate& b) { return a.text_ == b.text_; }

 private:
  // The predicate in postfix order, so it is evaluated with a small stack and no recursion.
  enum class Op : std::uint8_t { name, negate, both, either };
  struct Step {
    Op op;
    std::uint32_t name = 0;  // for Op::name: an index into names_
  };

  friend class PredicateParser;

  std::string text_;
  std::vector<std::string> names_;
  std::vector<Step> program_;
};

}  // namespace corvelin::ui
