#include "media/image/holds.h"

#include <type_traits>
#include <unordered_set>
#include <variant>
#include <vector>

#include "media/image/image.h"

namespace corvelin::image {

bool holds(const Image& image, const Image& part) {
  const Node* wanted = part.shared_node().get();
  std::vector<const Node*> to_visit{image.shared_node().get()};
  std::unordered_set<const Node*> seen;
  while (!to_visit.empty()) {
    const Node* node = to_visit.back();
    to_visit.pop_back();
    if (node == wanted) return true;
    if (node == nullptr || !seen.insert(node).second) continue;
    const auto visit = [&](const Image& child) { to_visit.push_back(child.shared_node().get()); };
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
        node->kind);
  }
  return false;
}

}  // namespace corvelin::image
