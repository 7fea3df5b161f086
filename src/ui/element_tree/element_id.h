#pragma once
// The name a view gives an element whose state the toolkit keeps between frames: a text or a number.
// The ids of an element and of its ancestors that have one form its id path, so two lists can both
// call their rows 0, 1, 2...

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvelin::ui {

class ElementId {
 public:
  ElementId(std::string text) : value_(std::move(text)) {}
  ElementId(std::string_view text) : value_(std::string(text)) {}
  ElementId(const char* text) : value_(std::string(text)) {}
  template <std::integral I>
  ElementId(I number) : value_(static_cast<std::uint64_t>(number)) {}

  // The id as a debug line shows it: the text, or the number in decimal.
  std::string text() const;
  std::size_t hash() const;

  friend bool operator==(const ElementId&, const ElementId&) = default;

 private:
  std::variant<std::string, std::uint64_t> value_;
};

// From the outermost element with an id down to the element itself.
using IdPath = std::vector<ElementId>;

struct IdPathHash {
  std::size_t operator()(const IdPath& path) const;
};

// "editor / recent / 3"
std::string path_text(const IdPath& path);

}  // namespace corvelin::ui
