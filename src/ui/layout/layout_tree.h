#pragma once
// The boxes of one frame, in the order their elements were visited (parents before children), with
// the styles they are laid out by and, after `compute`, where each one landed.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "ui/style/geometry.h"

namespace corvelin::ui {

struct Style;

using NodeId = std::uint32_t;
inline constexpr NodeId kNoNode = std::numeric_limits<NodeId>::max();

// The room a box may take along one axis: a number of pixels, or as little or as much as its content
// asks for.
struct AvailableSpace {
  enum class Kind : std::uint8_t { definite, min_content, max_content };

  Kind kind = Kind::max_content;
  float value = 0;  // when definite

  static constexpr AvailableSpace definite(float px) { return {Kind::definite, px}; }
  static constexpr AvailableSpace min_content() { return {Kind::min_content, 0}; }
  static constexpr AvailableSpace max_content() { return {Kind::max_content, 0}; }

  bool is_definite() const { return kind == Kind::definite; }

  friend bool operator==(const AvailableSpace&, const AvailableSpace&) = default;
};

using KnownSize = Size<std::optional<float>>;

// A box without children that sizes its content itself (a text, an image). `known` holds the content
// size in the axes the layout has already fixed; the answer is the content size, padding and border
// excluded. Heights follow from widths: the room across is given for the width only (the height's is
// always max-content). A layout asks each box about once or twice and keeps the answers for the pass.
class Measure {
 public:
  virtual Size<float> measure(KnownSize known, Size<AvailableSpace> available) = 0;

 protected:
  ~Measure() = default;
};

// Where a box landed: its border box relative to its parent's, and the extent of what it holds (at
// least its padding box; more when children overflow it), which is what a scrolling box scrolls over.
struct NodeLayout {
  Point location;
  Size<float> size;
  Size<float> content_size;

  friend bool operator==(const NodeLayout&, const NodeLayout&) = default;
};

// A box's own sizes in pixels, as the layout resolves them from its style: padding, border and margins,
// and its border-box size with its limits (nothing where automatic).
// Where an anchored box goes once its size is known: the chosen corner at `point` (window coordinates),
// then moved, never resized, to keep `margin` from every edge of the window it fits in.
struct Anchor {
  enum class Corner : std::uint8_t { top_left, top_right, bottom_left, bottom_right };

  Point point;
  Corner corner = Corner::top_left;
  float margin = 0;
};

struct BoxSizes {
  Edges<float> padding;
  Edges<float> border;
  Edges<float> margin;
  KnownSize size;
  KnownSize min;
  KnownSize max;
};

class LayoutTree {
 public:
  // Forgets every node; the storage is kept for the next frame.
  void clear();

  // Appends a box as the last child of `parent` (kNoNode for a root). The style and the measure must
  // stay alive and unchanged until the layout has been read.
  NodeId add_node(NodeId parent, const Style& style, Measure* measure = nullptr);

  std::size_t size() const { return nodes_.size(); }

  // Lays the tree under `root` out in a window of the given size. The root fills the window in every
  // axis its own style leaves automatic.
  void compute(NodeId root, Size<float> window);

  const NodeLayout& layout(NodeId node) const { return nodes_[node].layout; }
  // The border box in window coordinates; empty for a box that is not displayed.
  const Bounds& bounds(NodeId node) const { return nodes_[node].bounds; }
  // Whether the box is displayed: neither it nor an ancestor has display none.
  bool shown(NodeId node) const { return nodes_[node].shown; }
  // The content box (inside padding and border) in window coordinates.
  Bounds content_bounds(NodeId node) const;
  // Whether the box is placed absolutely, over its siblings rather than beside them.
  bool placed_absolutely(NodeId node) const;

  // Scrolling: what the box holds is moved by `offset` (each axis 0 or negative). The offset asked for
  // is clamped by `compute` between the largest the content allows and 0 (NaN reads as 0, minus
  // infinity as the end); `scroll_offset` reads the clamped one, `max_scroll` the largest (positive).
  void set_scroll(NodeId node, Point offset);
  Point scroll_offset(NodeId node) const { return nodes_[node].scroll; }
  Size<float> max_scroll(NodeId node) const;

  // Places the box by the anchor instead of by its parent; what it holds moves with it.
  void set_anchor(NodeId node, const Anchor& anchor);

 private:
  friend class FlexLayout;

  struct CacheEntry {
    KnownSize known;
    Size<AvailableSpace> available;
    Size<bool> content_sized;
    Size<float> size;
  };

  struct Node {
    const Style* style = nullptr;
    Measure* measure = nullptr;
    NodeId parent = kNoNode;
    NodeId first_child = kNoNode;
    NodeId last_child = kNoNode;
    NodeId next_sibling = kNoNode;
    NodeLayout layout;
    Bounds bounds;
    bool shown = true;
    bool scrolls = false;
    bool anchored = false;
    Point scroll;
    Anchor anchor;
    // Worked out once a pass unless percentages make them depend on the request.
    BoxSizes sizes;
    enum class Sizes : std::uint8_t { unknown, kept, relative } sizes_state = Sizes::unknown;
    std::array<CacheEntry, 4> cache;
    std::uint8_t cached = 0;      // entries in use
    std::uint8_t next_entry = 0;  // the one to replace when all are in use
  };

  void place_in_window(NodeId root, Size<float> window);

  std::vector<Node> nodes_;
};

}  // namespace corvelin::ui
