#pragma once
// The images a node is drawn from, for the passes that walk an image's tree (which pictures it holds, which it
// alone reaches): an Over's top and bottom, a Kernel's inputs, every other combinator's child; leaves have none.

#include <type_traits>
#include <variant>

#include "media/image/image.h"

namespace corvelin::image {

template <class Visit>
void for_each_input(const Node& node, Visit visit) {
  std::visit(
      [&](const auto& kind) {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, Node::Over>) {
          visit(kind.top);
          visit(kind.bottom);
        } else if constexpr (std::is_same_v<K, Node::Kernel>) {
          for (const Image& input : kind.inputs) visit(input);
        } else if constexpr (requires { kind.child; }) {
          visit(kind.child);
        }
      },
      node.kind);
}

}  // namespace corvelin::image
