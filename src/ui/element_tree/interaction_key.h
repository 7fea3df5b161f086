#pragma once
// Names an element across frames while the tree around it keeps its shape: the id path of the element
// or of its nearest ancestor with an id, and (for an element without an id) its place among the
// interactive elements under that ancestor. The window remembers hover and press under it.

#include <cstddef>
#include <cstdint>

namespace corvelin::ui {

struct InteractionKey {
  std::size_t path = 0;
  std::uint32_t ordinal = 0;

  friend bool operator==(const InteractionKey&, const InteractionKey&) = default;
};

}  // namespace corvelin::ui
