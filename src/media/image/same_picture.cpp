/*
 * Walks two trees in step: same_picture settles a pair by extent, shared node and kind, then hands
 * the two payloads to same_kind, which compares parameters and calls same_picture on the children.
 * The walk goes down until a shared node, a leaf or the first difference ends it.
 */
#include "media/image/same_picture.h"

#include <cstddef>
#include <type_traits>
#include <variant>

#include "media/image/image.h"

namespace corvelin::image {
namespace {

bool same_children(const std::vector<Image>& a, const std::vector<Image>& b) {
  // Without equal lengths the loop could read past the end of b.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!same_picture(a[i], b[i])) return false;
  return true;
}

bool same_lut(const std::shared_ptr<const std::vector<float>>& a, const std::shared_ptr<const std::vector<float>>& b) {
  // One shared table, or none on both sides, matches without reading its floats.
  if (a == b) return true;
  return a && b && *a == *b;
}

// Two nodes of the same kind K.
template <class K>
bool same_kind(const K& a, const K& b) {
  if constexpr (std::is_same_v<K, Node::Empty>) {
    return true;
  } else if constexpr (std::is_same_v<K, Node::Color>) {
    return a.rgba == b.rgba;
  } else if constexpr (std::is_same_v<K, Node::Source>) {
    return false;  // distinct nodes: pixels that may differ
  } else if constexpr (std::is_same_v<K, Node::Crop>) {
    return a.rect == b.rect && same_picture(a.child, b.child);
  } else if constexpr (std::is_same_v<K, Node::Clip>) {
    return a.map == b.map && a.rect == b.rect && same_picture(a.child, b.child);
  } else if constexpr (std::is_same_v<K, Node::Transform>) {
    return a.halving == b.halving && a.transform == b.transform && same_picture(a.child, b.child);
  } else if constexpr (std::is_same_v<K, Node::Clamp> || std::is_same_v<K, Node::Intermediate>) {
    return same_picture(a.child, b.child);
  } else if constexpr (std::is_same_v<K, Node::Over>) {
    return same_picture(a.top, b.top) && same_picture(a.bottom, b.bottom);
  } else if constexpr (std::is_same_v<K, Node::Blur>) {
    // A kept blur only remembers what it drew: its pixels are those of the plain blur.
    return a.radius == b.radius && same_picture(a.child, b.child);
  } else {
    // A kind added without its own branch stops the build here.
    static_assert(std::is_same_v<K, Node::Kernel>);
    return a.op == b.op && a.params == b.params && a.roi == b.roi && a.lut_size == b.lut_size &&
           same_lut(a.lut, b.lut) && same_children(a.inputs, b.inputs);
  }
}

}  // namespace

bool same_picture(const Image& a, const Image& b) {
  if (!(a.extent() == b.extent())) return false;
  // The only way a source can match, since same_kind refuses two distinct ones.
  if (a.shared_node() == b.shared_node()) return true;
  // Equal indices are what let std::get below take b's payload as K; otherwise it would throw.
  if (a.node().kind.index() != b.node().kind.index()) return false;
  return std::visit(
      [&b](const auto& kind) {
        using K = std::decay_t<decltype(kind)>;
        return same_kind(kind, std::get<K>(b.node().kind));
      },
      a.node().kind);
}

}  // namespace corvelin::image
