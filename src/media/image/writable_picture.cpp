#include "media/image/writable_picture.h"

#include <atomic>
#include <utility>
#include <variant>
#include <vector>

#include "media/image/image.h"
#include "media/image/node_inputs.h"

namespace corvelin::image {
namespace {

// The images whose nodes lie on the way from `at` down to `target`, `at` first, when it lies below `at` through
// the nodes a plain picture is found through; the first way found.
bool way_down(const Image& at, const Node* target, std::vector<const Image*>& way) {
  way.push_back(&at);
  if (&at.node() == target) return true;
  const Node& node = at.node();
  if (const auto* over = std::get_if<Node::Over>(&node.kind)) {
    if (way_down(over->bottom, target, way) || way_down(over->top, target, way)) return true;
  } else if (const auto* crop = std::get_if<Node::Crop>(&node.kind)) {
    if (way_down(crop->child, target, way)) return true;
  } else if (const auto* t = std::get_if<Node::Transform>(&node.kind)) {
    if (way_down(t->child, target, way)) return true;
  }
  way.pop_back();
  return false;
}

// The picture's frame, for writing: the node was made as a non-const object (image.cpp), and no one else reads it.
DecodedFrame* frame_of(const PlainPicture& picture) {
  // The holders that let go of the picture read it before they did.
  std::atomic_thread_fence(std::memory_order_acquire);
  return const_cast<DecodedFrame*>(picture.frame);
}

bool is_frame_of_source(const PlainPicture& picture) {
  if (picture.source == nullptr || picture.frame == nullptr) return false;
  const auto* source = std::get_if<Node::Source>(&picture.source->kind);
  const auto* decoded = source ? std::get_if<SourcePixels::Decoded>(&source->pixels.kind) : nullptr;
  return decoded != nullptr && &decoded->frame == picture.frame;
}

}  // namespace

DecodedFrame* writable_picture(const Image& image, long image_holders, const PlainPicture& picture,
                               long picture_holders) {
  if (!is_frame_of_source(picture)) return nullptr;
  std::vector<const Image*> way;
  if (!way_down(image, picture.source.get(), way)) return nullptr;
  for (std::size_t i = 0; i < way.size(); ++i) {
    long expected = i == 0 ? image_holders : 1;
    if (i + 1 == way.size()) expected += picture_holders;
    if (way[i]->shared_node().use_count() != expected) return nullptr;
  }
  return frame_of(picture);
}

std::vector<DecodedFrame*> sole_pictures(const Image& image, long image_holders) {
  std::vector<DecodedFrame*> found;
  // Each entry a node and how many holders it may have for nothing else to reach what lies below it.
  std::vector<std::pair<const Image*, long>> to_visit{{&image, image_holders}};
  while (!to_visit.empty()) {
    const auto [at, holders] = to_visit.back();
    to_visit.pop_back();
    if (at->shared_node() == nullptr || at->shared_node().use_count() != holders) continue;
    if (const auto* source = at->as<Node::Source>()) {
      // Textures the frame compiler made of the planes are held by the node alone too, or read nowhere.
      const bool textures_alone = source->textures == nullptr || source->textures.use_count() == 1;
      if (const auto* decoded = std::get_if<SourcePixels::Decoded>(&source->pixels.kind); decoded && textures_alone) {
        std::atomic_thread_fence(std::memory_order_acquire);
        found.push_back(const_cast<DecodedFrame*>(&decoded->frame));
      }
      continue;
    }
    for_each_input(at->node(), [&](const Image& child) { to_visit.emplace_back(&child, 1); });
  }
  return found;
}

DecodedFrame* writable_picture(const PlainPicture& picture, long picture_holders) {
  if (!is_frame_of_source(picture) || picture.source.use_count() != picture_holders) return nullptr;
  return frame_of(picture);
}

}  // namespace corvelin::image
