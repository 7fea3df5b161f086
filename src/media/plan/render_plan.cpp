/*
 * Supports render plans with deep comparison and flattening of the layer trees, a warning list
 * without duplicates, and readable codec names. Both tree operations recurse through the sides of
 * transitions.
 */
#include "media/plan/render_plan.h"

#include <array>
#include <utility>

#include <fmt/format.h>

namespace corvelin::render {

namespace {

bool same_side(const std::shared_ptr<const StackNode>& a, const std::shared_ptr<const StackNode>& b) {
  // A missing side equals just another missing side; two present ones are compared by content,
  // which may recurse.
  if (!a || !b) return !a && !b;
  return *a == *b;
}

void collect_layers(const StackNode& node, std::vector<LayerRef>& out) {
  if (const auto* layer = std::get_if<StackNode::Layer>(&node.value)) {
    out.push_back(layer->ref);
    return;
  }
  const auto& join = std::get<StackNode::Transition>(node.value);
  // From goes before to, so a transition from a to b lists a first. A missing side adds nothing.
  if (join.from) collect_layers(*join.from, out);
  if (join.to) collect_layers(*join.to, out);
}

}  // namespace

bool operator==(const StackNode::Transition& a, const StackNode::Transition& b) {
  return a.ref == b.ref && same_side(a.from, b.from) && same_side(a.to, b.to);
}

std::vector<LayerRef> StackNode::layers() const {
  std::vector<LayerRef> out;
  collect_layers(*this, out);
  return out;
}

void RenderPlannerWarnings::add(std::string message) {
  if (seen.contains(message)) return;
  // Copies the message, so it must come before the move below. The set finds repeats while the
  // vector keeps first-seen order.
  seen.insert(message);
  messages.push_back(std::move(message));
}

std::string codec_name(std::string_view code) {
  struct Name {
    std::string_view code;
    std::string_view name;
  };
  static constexpr std::array names{
      Name{"hvc1", "HEVC"},
      Name{"hev1", "HEVC"},
      Name{"rle ", "QuickTime Animation"},
      Name{"png ", "PNG video"},
      Name{"smc ", "QuickTime Graphics"},
      Name{"rpza", "Apple Video"},
      Name{"cvid", "Cinepak"},
      Name{"SVQ1", "Sorenson Video"},
      Name{"SVQ3", "Sorenson Video"},
      Name{"AVdn", "DNxHD"},
      Name{"AVdh", "DNxHR"},
      Name{"CFHD", "CineForm"},
      Name{"Hap1", "HAP"},
      Name{"Hap5", "HAP"},
      Name{"HapY", "HAP"},
      Name{"HapM", "HAP"},
      Name{"HapA", "HAP"},
      Name{"Hap7", "HAP"},
  };
  // Spaces count here: "rle " is found, while "rle" falls through and gives "rle video".
  if (code.size() == 4) {
    for (const Name& n : names) {
      if (n.code == code) return std::string(n.name);
    }
  }
  const std::size_t first = code.find_first_not_of(" \t");
  // Without the check, a blank code would pass npos to substr, which throws.
  const std::string_view trimmed = first == std::string_view::npos
                                       ? std::string_view{}
                                       : code.substr(first, code.find_last_not_of(" \t") - first + 1);
  return fmt::format("{} video", trimmed);
}

}  // namespace corvelin::render
