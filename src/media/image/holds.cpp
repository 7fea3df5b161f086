/*
 * Walks the node tree depth first on an explicit stack, comparing node addresses, so a deep tree
 * does not deepen the call stack.
 */
#include "media/image/holds.h"

#include <unordered_set>
#include <vector>

#include "media/image/image.h"
#include "media/image/node_inputs.h"

namespace corvelin::image {

bool holds(const Image& image, const Image& part) {
  const Node* wanted = part.shared_node().get();
  std::vector<const Node*> to_visit{image.shared_node().get()};
  std::unordered_set<const Node*> seen;
  while (!to_visit.empty()) {
    const Node* node = to_visit.back();
    to_visit.pop_back();
    if (node == wanted) return true;
    // insert() reports false for a node met before, whose inputs have already been pushed.
    if (node == nullptr || !seen.insert(node).second) continue;
    for_each_input(*node, [&](const Image& child) { to_visit.push_back(child.shared_node().get()); });
  }
  return false;
}

}  // namespace corvelin::image
