#include "ui/layout/flex.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "ui/style/style.h"

namespace corvelin::ui {
namespace {

using Maybe = std::optional<float>;
using Kind = AvailableSpace::Kind;

// Views compute lengths; beyond this size they are clamped, so that sums of many stay finite.
constexpr float kLargest = 1e9f;
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Items that fill a line exactly must not wrap because of rounding.
constexpr float kSlack = 1e-3f;

// Pixels and percentages of `base`; automatic, NaN, infinities and percentages of nothing give nothing.
// Inlined, so that the optional result stays in registers.
[[gnu::always_inline]] inline Maybe resolve(Length length, Maybe base) {
  if (!std::isfinite(length.value)) return std::nullopt;
  switch (length.unit) {
    case Length::Unit::px: return std::clamp(length.value, -kLargest, kLargest);
    case Length::Unit::percent:
      if (!base) return std::nullopt;
      return std::clamp(*base * length.value / 100, -kLargest, kLargest);
    case Length::Unit::automatic: break;
  }
  return std::nullopt;
}

[[gnu::always_inline]] inline Maybe resolve_size(Length length, Maybe base) {
  const Maybe v = resolve(length, base);
  return v ? Maybe(std::max(*v, 0.0f)) : std::nullopt;
}

float gaps_between(float gap, std::size_t count) { return count > 1 ? gap * static_cast<float>(count - 1) : 0; }

// Finite and never below 0: border widths and the window.
float non_negative(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, kLargest) : 0.0f; }

float clamp_between(float v, Maybe low, Maybe high) {
  if (high) v = std::min(v, *high);
  if (low) v = std::max(v, *low);  // a minimum above the maximum wins
  return v;
}

Maybe clamp_between(Maybe v, Maybe low, Maybe high) { return v ? Maybe(clamp_between(*v, low, high)) : std::nullopt; }

// What is left inside a box once `by` (padding, border, margins) is taken off, never below 0.
AvailableSpace less(AvailableSpace room, float by) {
  return room.is_definite() ? AvailableSpace::definite(std::max(room.value - by, 0.0f)) : room;
}

Maybe less(Maybe size, float by) { return size ? Maybe(std::max(*size - by, 0.0f)) : std::nullopt; }

// The room across for the content of a box whose width is still to be found, given its content box's
// limits: the box ends up within them, so its content is laid out there, at the width it is drawn at (a
// text's lines are counted at the width its box keeps, never at the wider room around it). A box that
// could be as wide as its content likes is at most its maximum. Heights follow from widths, so only the
// width is held to its limits.
AvailableSpace within_limits(AvailableSpace room, Maybe low, Maybe high) {
  if (room.is_definite()) return AvailableSpace::definite(clamp_between(room.value, low, high));
  if (room.kind == Kind::max_content && high) return AvailableSpace::definite(*high);
  return room;
}

bool same_room(AvailableSpace a, AvailableSpace b) {
  return a.kind == b.kind && (a.kind != Kind::definite || std::fabs(a.value - b.value) < kSlack);
}

bool scrolls(const Style& s) { return s.overflow_x != Overflow::visible || s.overflow_y != Overflow::visible; }

// Main and cross axis of a container: the main axis is horizontal in a row.
struct Axes {
  bool row = false;

  template <class T>
  const T& main(const Size<T>& s) const {
    return row ? s.width : s.height;
  }
  template <class T>
  const T& cross(const Size<T>& s) const {
    return row ? s.height : s.width;
  }
  template <class T>
  Size<T> make(T main, T cross) const {
    return row ? Size<T>{main, cross} : Size<T>{cross, main};
  }
  Point point(float main, float cross) const { return row ? Point{main, cross} : Point{cross, main}; }

  float main_start(const Edges<float>& e) const { return row ? e.left : e.top; }
  float main_end(const Edges<float>& e) const { return row ? e.right : e.bottom; }
  float cross_start(const Edges<float>& e) const { return row ? e.top : e.left; }
  float cross_end(const Edges<float>& e) const { return row ? e.bottom : e.right; }
  float main_sum(const Edges<float>& e) const { return main_start(e) + main_end(e); }
  float cross_sum(const Edges<float>& e) const { return cross_start(e) + cross_end(e); }
};

using Box = BoxSizes;

Edges<float> insets_of(const Box& b) {
  return {b.padding.top + b.border.top, b.padding.right + b.border.right, b.padding.bottom + b.border.bottom,
          b.padding.left + b.border.left};
}

Size<float> inset_size(const Box& b) {
  const Edges<float> e = insets_of(b);
  return {e.left + e.right, e.top + e.bottom};
}

// A box's own sizes, resolved against its parent's content box where that is definite.
Box box_of(const Style& s, KnownSize parent) {
  Box b;
  // Padding and margin percentages are of the parent's width on every side.
  const auto pad = [&](Length l) { return resolve_size(l, parent.width).value_or(0); };
  b.padding = {pad(s.padding.top), pad(s.padding.right), pad(s.padding.bottom), pad(s.padding.left)};
  b.border = {non_negative(s.border_widths.top), non_negative(s.border_widths.right),
              non_negative(s.border_widths.bottom), non_negative(s.border_widths.left)};
  const auto margin = [&](Length l) { return resolve(l, parent.width).value_or(0); };
  b.margin = {margin(s.margin.top), margin(s.margin.right), margin(s.margin.bottom), margin(s.margin.left)};
  b.min = {resolve_size(s.min_size.width, parent.width), resolve_size(s.min_size.height, parent.height)};
  b.max = {resolve_size(s.max_size.width, parent.width), resolve_size(s.max_size.height, parent.height)};
  b.size = {clamp_between(resolve_size(s.size.width, parent.width), b.min.width, b.max.width),
            clamp_between(resolve_size(s.size.height, parent.height), b.min.height, b.max.height)};
  return b;
}

bool has_percentages(const Style& s) {
  const auto relative = [](Length l) { return l.unit == Length::Unit::percent; };
  const auto any_edge = [&](const Edges<Length>& e) {
    return relative(e.top) || relative(e.right) || relative(e.bottom) || relative(e.left);
  };
  const auto any_axis = [&](const Size<Length>& z) { return relative(z.width) || relative(z.height); };
  return any_edge(s.padding) || any_edge(s.margin) || any_axis(s.size) || any_axis(s.min_size) || any_axis(s.max_size);
}

// How the free room of a line, or of the lines, is shared: before the first and between neighbours.
struct Spread {
  float start = 0;
  float between = 0;
};

enum class Share : std::uint8_t { start, end, center, between, around, evenly };

Share share_of(Justify j) {
  switch (j) {
    case Justify::start: return Share::start;
    case Justify::end: return Share::end;
    case Justify::center: return Share::center;
    case Justify::space_between: return Share::between;
    case Justify::space_around: return Share::around;
    case Justify::space_evenly: return Share::evenly;
  }
  return Share::start;
}

Share share_of(AlignContent a) {
  switch (a) {
    case AlignContent::stretch:  // what stretching left over
    case AlignContent::start: return Share::start;
    case AlignContent::end: return Share::end;
    case AlignContent::center: return Share::center;
    case AlignContent::space_between: return Share::between;
    case AlignContent::space_around: return Share::around;
    case AlignContent::space_evenly: return Share::evenly;
  }
  return Share::start;
}

// Without room to share, spacing falls back to the start (between) or the centre (around, evenly).
Spread spread(Share share, float free, std::size_t count) {
  const auto n = static_cast<float>(count);
  switch (share) {
    case Share::start: return {};
    case Share::end: return {free, 0};
    case Share::center: return {free / 2, 0};
    case Share::between: return count > 1 && free > 0 ? Spread{0, free / (n - 1)} : Spread{};
    case Share::around: return free > 0 ? Spread{free / n / 2, free / n} : Spread{free / 2, 0};
    case Share::evenly: return free > 0 ? Spread{free / (n + 1), free / (n + 1)} : Spread{free / 2, 0};
  }
  return {};
}

// Where along an axis a box sits that the container aligns on its own: 0 at the start, 1 at the end.
float share_fraction(Share share) {
  switch (share) {
    case Share::start:
    case Share::between: return 0;
    case Share::end: return 1;
    case Share::center:
    case Share::around:
    case Share::evenly: return 0.5f;
  }
  return 0;
}

float align_fraction(Align a) {
  switch (a) {
    case Align::end: return 1;
    case Align::center: return 0.5f;
    case Align::automatic:
    case Align::start:
    case Align::stretch: return 0;
  }
  return 0;
}

// One axis of an absolute box's place in its container.
struct AbsoluteAxis {
  Maybe start;  // insets
  Maybe end;
  float margin_start = 0;
  float margin_end = 0;
  float border_start = 0;  // where the padding box begins
  float padding_box = 0;   // and its size
  float padding_start = 0;
  float padding_end = 0;
  float fraction = 0;  // where the container's alignment would put a lone item

  float offset(float outer) const {
    if (start) return border_start + *start + margin_start;
    if (end) return border_start + padding_box - *end - margin_end - outer;
    const float content = padding_box - padding_start - padding_end;
    return border_start + padding_start + margin_start + fraction * (content - outer - margin_start - margin_end);
  }
};

struct Item {
  NodeId node = kNoNode;
  const Style* style = nullptr;
  Align align = Align::stretch;
  Edges<float> margin;
  KnownSize size;  // border box, within the limits
  KnownSize min;   // nothing: automatic along the main axis, 0 across
  KnownSize max;
  Size<float> insets;  // padding plus border
  float grow = 0;
  float shrink = 0;
  bool explicit_basis = false;
  float basis = 0;         // flex base size
  float hypothetical = 0;  // the base size within the limits
  Maybe lower;             // the main-axis minimum, worked out when first needed
  float target = 0;        // main size after flexing
  float violation = 0;
  bool frozen = false;
  float hypothetical_cross = 0;
  float cross = 0;
};

struct Line {
  std::size_t begin = 0;
  std::size_t end = 0;
  float cross = 0;
};

}  // namespace

// One run of the algorithm over one container. The engine keeps one per depth of the tree, so that the
// recursion into children costs little stack.
struct FlexRun {
  NodeId id = kNoNode;
  const Style* style = nullptr;
  Axes axes;
  bool block = false;
  bool wrap = false;
  Box box;
  Edges<float> insets;
  Size<float> inset_size;
  KnownSize inner;                 // content box, where known on entry
  KnownSize base;                  // where also definite: what percentages of it resolve against
  Size<AvailableSpace> available;  // for the content box
  float main_gap = 0;
  float cross_gap = 0;
  float inner_main = 0;  // settled content box
  float inner_cross = 0;
  std::vector<Item> items;
  std::vector<Line> lines;
};

// What a pass needs beside the tree, kept per thread from one pass to the next so that a frame does not
// grow its lists again. A pass takes it and hands it back: a pass begun inside another one (a measure
// laying out a tree of its own) starts with lists of its own.
struct FlexScratch {
  // One per depth of the tree; each run stays in place while deeper ones are added.
  std::vector<std::unique_ptr<FlexRun>> runs;
  // By node: the parent content box a box with percentages last had its sizes resolved against.
  std::vector<KnownSize> resolved_against;
};

namespace {

thread_local FlexScratch spare_scratch;

}  // namespace

class FlexLayout {
 public:
  FlexLayout(LayoutTree& tree, FlexScratch scratch) : tree_(tree), scratch_(std::move(scratch)) {
    scratch_.resolved_against.resize(tree.size());
  }

  FlexScratch release_scratch() { return std::move(scratch_); }

  void run(NodeId root, Size<float> window);

 private:
  using Node = LayoutTree::Node;
  enum class Mode : std::uint8_t { size, place };  // place also positions the children

  struct Request {
    KnownSize known;  // border box, fixed by the parent
    // Which known sizes count as definite, so that percentages of the box's content resolve against
    // them: its own size, a size flexed in a definite container, a stretched size.
    Size<bool> definite;
    KnownSize parent;  // the parent's content box where definite, for percentages
    Size<AvailableSpace> available;
    // Sizes the content alone in the axes set here, as if the box's own size and limits were automatic:
    // a flex item's base size and automatic minimum come from its content, whatever its size and limits.
    Size<bool> content_sized;
    Mode mode = Mode::size;
    unsigned depth = 0;
  };

  Size<float> compute(NodeId id, Request r);
  const Box& sizes_of(NodeId id, KnownSize parent);
  Box own_box(NodeId id, const Request& r);
  Size<float> leaf(NodeId id, Node& node, const Request& r);
  Size<float> container(NodeId id, Node& node, const Request& r);

  void collect_items(FlexRun& run);
  void find_base_sizes(FlexRun& run, unsigned depth);
  float lower_bound(FlexRun& run, Item& item, unsigned depth);
  void break_lines(FlexRun& run);
  void settle_main_size(FlexRun& run);
  void flex_line(FlexRun& run, const Line& line, unsigned depth);
  void find_cross_sizes(FlexRun& run, unsigned depth);
  void place_items(FlexRun& run, Size<float> size, unsigned depth);
  Size<float> place_absolute(FlexRun& run, Size<float> size, NodeId child, unsigned depth);

  Size<float> size_item(FlexRun& run, const Item& item, KnownSize known, Size<AvailableSpace> room, unsigned depth,
                        bool content_sized = false) {
    const Axes ax = run.axes;
    const Size<bool> definite = ax.make(ax.main(known) && (ax.main(item.size) || ax.main(run.base)),
                                        ax.cross(known) && (ax.cross(item.size) || ax.cross(run.base)));
    // Without a size or limits of its own a box is content-sized anyway; one request shape serves both.
    const bool own_size_ignored = content_sized && (ax.main(item.size) || ax.main(item.min) || ax.main(item.max));
    return compute(item.node,
                   {known, definite, run.base, room, ax.make(own_size_ignored, false), Mode::size, depth + 1});
  }
  AvailableSpace cross_room(const FlexRun& run, const Item& item) const {
    return less(run.axes.cross(run.available), run.axes.cross_sum(item.margin));
  }
  Maybe measuring_cross(const FlexRun& run, const Item& item) const;

  const Size<float>* cached(const Node& node, const Request& r) const;
  static void remember(Node& node, const Request& r, Size<float> size);

  FlexRun& run_at(unsigned depth) {
    std::vector<std::unique_ptr<FlexRun>>& runs = scratch_.runs;
    while (runs.size() <= depth) runs.push_back(std::make_unique<FlexRun>());
    return *runs[depth];
  }

  LayoutTree& tree_;
  FlexScratch scratch_;
};

// Most boxes hold no percentages: their sizes are worked out once a pass. The others are worked out
// again whenever they are asked for against another parent box (read them before asking again).
const Box& FlexLayout::sizes_of(NodeId id, KnownSize parent) {
  Node& node = tree_.nodes_[id];
  if (node.sizes_state == Node::Sizes::kept) return node.sizes;
  KnownSize& against = scratch_.resolved_against[id];
  if (node.sizes_state == Node::Sizes::relative && against == parent) return node.sizes;
  node.sizes = box_of(*node.style, parent);
  if (node.sizes_state == Node::Sizes::unknown) {
    node.sizes_state = has_percentages(*node.style) ? Node::Sizes::relative : Node::Sizes::kept;
  }
  against = parent;
  return node.sizes;
}

Box FlexLayout::own_box(NodeId id, const Request& r) {
  Box box = sizes_of(id, r.parent);
  if (r.content_sized.width) box.size.width = box.min.width = box.max.width = std::nullopt;
  if (r.content_sized.height) box.size.height = box.min.height = box.max.height = std::nullopt;
  return box;
}

void lay_out_flex(LayoutTree& tree, NodeId root, Size<float> window) {
  if (root >= tree.size()) return;
  FlexLayout layout(tree, std::exchange(spare_scratch, {}));
  layout.run(root, window);
  spare_scratch = layout.release_scratch();
}

void FlexLayout::run(NodeId root, Size<float> window) {
  const Size<float> room{non_negative(window.width), non_negative(window.height)};
  const KnownSize parent{room.width, room.height};
  const Box& box = sizes_of(root, parent);
  const KnownSize known{box.size.width.value_or(room.width), box.size.height.value_or(room.height)};
  compute(root, {known,
                 {true, true},
                 parent,
                 {AvailableSpace::definite(room.width), AvailableSpace::definite(room.height)},
                 {},
                 Mode::place,
                 0});
}

Size<float> FlexLayout::compute(NodeId id, Request r) {
  Node& node = tree_.nodes_[id];
  if (node.style->display == Display::none) return {};
  // Heights follow from widths and content, never from the room below a box; dropping that room here
  // lets one answer serve every request that differs only in it.
  r.available.height = AvailableSpace::max_content();
  if (r.mode == Mode::size) {
    if (const Size<float>* hit = cached(node, r)) return *hit;
  }
  const Size<float> size = node.first_child == kNoNode ? leaf(id, node, r) : container(id, node, r);
  if (r.mode == Mode::size) {
    remember(node, r, size);
  } else {
    node.layout.size = size;
  }
  return size;
}

// A box's answer for a request it has seen: the same known sizes (or the size it chose itself) and, in
// the axes it was free in, the same room.
const Size<float>* FlexLayout::cached(const Node& node, const Request& r) const {
  const auto axis_matches = [](Maybe known, Maybe entry_known, float entry_size, AvailableSpace room,
                               AvailableSpace entry_room) {
    if (known) return (entry_known && *entry_known == *known) || entry_size == *known;
    return !entry_known && same_room(room, entry_room);
  };
  for (std::uint8_t i = 0; i < node.cached; ++i) {
    const LayoutTree::CacheEntry& e = node.cache[i];
    if (e.content_sized == r.content_sized &&
        axis_matches(r.known.width, e.known.width, e.size.width, r.available.width, e.available.width) &&
        axis_matches(r.known.height, e.known.height, e.size.height, r.available.height, e.available.height)) {
      return &e.size;
    }
  }
  return nullptr;
}

void FlexLayout::remember(Node& node, const Request& r, Size<float> size) {
  std::uint8_t slot = node.cached;
  if (slot == node.cache.size()) {
    slot = node.next_entry;
    node.next_entry = static_cast<std::uint8_t>((slot + 1) % node.cache.size());
  } else {
    ++node.cached;
  }
  node.cache[slot] = {r.known, r.available, r.content_sized, size};
}

Size<float> FlexLayout::leaf(NodeId id, Node& node, const Request& r) {
  const Box box = own_box(id, r);
  const Size<float> insets = inset_size(box);
  KnownSize size{r.known.width ? r.known.width : box.size.width, r.known.height ? r.known.height : box.size.height};
  if (!size.width || !size.height) {
    Size<float> content;
    if (node.measure != nullptr) {
      const AvailableSpace across = within_limits(less(r.available.width, insets.width),
                                                  less(box.min.width, insets.width), less(box.max.width, insets.width));
      const Size<float> m = node.measure->measure({less(size.width, insets.width), less(size.height, insets.height)},
                                                  {across, less(r.available.height, insets.height)});
      content = {non_negative(m.width), non_negative(m.height)};
    }
    if (!size.width) size.width = clamp_between(content.width + insets.width, box.min.width, box.max.width);
    if (!size.height) size.height = clamp_between(content.height + insets.height, box.min.height, box.max.height);
  }
  const Size<float> result{std::max(*size.width, insets.width), std::max(*size.height, insets.height)};
  if (r.mode == Mode::place) {
    node.layout.content_size = {result.width - box.border.left - box.border.right,
                                result.height - box.border.top - box.border.bottom};
  }
  return result;
}

Size<float> FlexLayout::container(NodeId id, Node& node, const Request& r) {
  const Style& s = *node.style;
  FlexRun& run = run_at(r.depth);
  run.id = id;
  run.style = &s;
  run.block = s.display == Display::block;
  run.axes = Axes{!run.block && s.direction == FlexDirection::row};
  run.wrap = !run.block && s.wrap == FlexWrap::wrap;
  run.box = own_box(id, r);
  run.insets = insets_of(run.box);
  run.inset_size = inset_size(run.box);
  const KnownSize size{r.known.width ? r.known.width : run.box.size.width,
                       r.known.height ? r.known.height : run.box.size.height};
  if (r.mode == Mode::size && size.width && size.height) {
    return {std::max(*size.width, run.inset_size.width), std::max(*size.height, run.inset_size.height)};
  }
  run.inner = {less(size.width, run.inset_size.width), less(size.height, run.inset_size.height)};
  run.base = {run.box.size.width || r.definite.width ? run.inner.width : std::nullopt,
              run.box.size.height || r.definite.height ? run.inner.height : std::nullopt};
  run.available = {
      run.inner.width
          ? AvailableSpace::definite(*run.inner.width)
          : within_limits(less(r.available.width, run.inset_size.width), less(run.box.min.width, run.inset_size.width),
                          less(run.box.max.width, run.inset_size.width)),
      run.inner.height ? AvailableSpace::definite(*run.inner.height) : less(r.available.height, run.inset_size.height)};
  const Axes ax = run.axes;
  if (run.block) {
    run.main_gap = run.cross_gap = 0;
  } else {
    const Size<float> gaps{resolve_size(s.gap.width, run.base.width).value_or(0),
                           resolve_size(s.gap.height, run.base.height).value_or(0)};
    run.main_gap = ax.main(gaps);
    run.cross_gap = ax.cross(gaps);
  }

  collect_items(run);
  find_base_sizes(run, r.depth);
  break_lines(run);
  settle_main_size(run);
  for (const Line& line : run.lines) flex_line(run, line, r.depth);
  find_cross_sizes(run, r.depth);

  const Size<float> result =
      ax.make(run.inner_main + ax.main(run.inset_size), run.inner_cross + ax.cross(run.inset_size));
  if (r.mode == Mode::place) place_items(run, result, r.depth);
  return result;
}

void FlexLayout::collect_items(FlexRun& run) {
  const Align items_align =
      run.block || run.style->align_items == Align::automatic ? Align::stretch : run.style->align_items;
  run.items.clear();
  for (NodeId child = tree_.nodes_[run.id].first_child; child != kNoNode; child = tree_.nodes_[child].next_sibling) {
    const Style& cs = *tree_.nodes_[child].style;
    if (cs.display == Display::none || cs.position == Position::absolute) continue;
    Item& it = run.items.emplace_back();
    it.node = child;
    it.style = &cs;
    it.align = run.block || cs.align_self == Align::automatic ? items_align : cs.align_self;
    const Box& box = sizes_of(child, run.base);
    it.margin = box.margin;
    it.size = box.size;
    it.min = box.min;
    it.max = box.max;
    it.insets = inset_size(box);
    const auto factor = [](float f) { return std::isfinite(f) ? std::clamp(f, 0.0f, kLargest) : 0.0f; };
    it.grow = run.block ? 0 : factor(cs.grow);
    it.shrink = run.block ? 0 : factor(cs.shrink);
    it.lower.reset();
    it.frozen = false;
  }
}

// The cross size an item is measured at before the lines exist: its own, or in a column, the
// container's width when it will be stretched to that (its height depends on its width; a width
// never depends on a height).
Maybe FlexLayout::measuring_cross(const FlexRun& run, const Item& item) const {
  const Axes ax = run.axes;
  if (const Maybe own = ax.cross(item.size)) return own;
  const Maybe inner_cross = ax.cross(run.inner);
  if (ax.row || item.align != Align::stretch || !inner_cross || run.wrap) return std::nullopt;
  return std::max(clamp_between(*inner_cross - ax.cross_sum(item.margin), ax.cross(item.min), ax.cross(item.max)),
                  ax.cross(item.insets));
}

void FlexLayout::find_base_sizes(FlexRun& run, unsigned depth) {
  const Axes ax = run.axes;
  const bool min_content = ax.main(run.available).kind == Kind::min_content;
  for (Item& it : run.items) {
    const Maybe basis = run.block ? std::nullopt : resolve_size(it.style->basis, ax.main(run.base));
    it.explicit_basis = basis.has_value();
    // The base size is the size asked for, before the item's limits: they clamp only the hypothetical size,
    // and flexing starts from the base size, so a limit that flexing reaches freezes the item there.
    if (basis) {
      it.basis = *basis;
    } else if (const Maybe own = resolve_size(ax.main(it.style->size), ax.main(run.base))) {
      it.basis = *own;
    } else {
      const AvailableSpace main_room = min_content ? AvailableSpace::min_content() : AvailableSpace::max_content();
      it.basis = ax.main(size_item(run, it, ax.make<Maybe>(std::nullopt, measuring_cross(run, it)),
                                   ax.make(main_room, cross_room(run, it)), depth, true));
    }
    // A basis taken from the item's size or content is never below its automatic minimum, so that
    // minimum is only worked out here for an explicit basis.
    const float low = it.explicit_basis || ax.main(it.min) ? lower_bound(run, it, depth) : ax.main(it.insets);
    it.hypothetical = std::max(clamp_between(it.basis, low, ax.main(it.max)), ax.main(it.insets));
  }
}

// The smallest main size flexing may give an item: its minimum, or when that is automatic, its
// min-content size (never above its own size or maximum), or 0 for an item that clips its content.
float FlexLayout::lower_bound(FlexRun& run, Item& it, unsigned depth) {
  if (it.lower) return *it.lower;
  const Axes ax = run.axes;
  float low = 0;
  if (const Maybe own = ax.main(it.min)) {
    low = *own;
  } else if (!scrolls(*it.style)) {
    low = ax.main(size_item(run, it, ax.make<Maybe>(std::nullopt, measuring_cross(run, it)),
                            ax.make(AvailableSpace::min_content(), cross_room(run, it)), depth, true));
    if (const Maybe own = ax.main(it.size)) low = std::min(low, *own);
    if (const Maybe high = ax.main(it.max)) low = std::min(low, *high);
  }
  it.lower = std::max(low, ax.main(it.insets));
  return *it.lower;
}

void FlexLayout::break_lines(FlexRun& run) {
  const Axes ax = run.axes;
  const std::size_t n = run.items.size();
  run.lines.clear();
  float limit = kInfinity;
  if (const Maybe inner_main = ax.main(run.inner)) {
    limit = *inner_main;
  } else if (ax.row && ax.main(run.available).is_definite()) {
    limit = ax.main(run.available).value;
  } else if (ax.row && ax.main(run.available).kind == Kind::min_content) {
    limit = 0;
  } else if (const Maybe high = ax.main(run.box.max)) {
    limit = std::max(*high - ax.main(run.inset_size), 0.0f);
  }
  if (!run.wrap || n <= 1) {
    run.lines.push_back({0, n, 0});
    return;
  }
  std::size_t begin = 0;
  float used = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Item& it = run.items[i];
    const float outer = it.hypothetical + ax.main_sum(it.margin);
    if (i > begin && used + run.main_gap + outer > limit + kSlack) {
      run.lines.push_back({begin, i, 0});
      begin = i;
      used = outer;
    } else {
      used += (i > begin ? run.main_gap : 0) + outer;
    }
  }
  run.lines.push_back({begin, n, 0});
}

// A container without a size of its own along the main axis takes its longest line. A row is at most
// as wide as its room (its items shrink into it) and fills the room when it wrapped; heights follow
// their content whatever the room.
void FlexLayout::settle_main_size(FlexRun& run) {
  const Axes ax = run.axes;
  if (const Maybe inner_main = ax.main(run.inner)) {
    run.inner_main = *inner_main;
    return;
  }
  float longest = 0;
  for (const Line& line : run.lines) {
    float used = gaps_between(run.main_gap, line.end - line.begin);
    for (std::size_t i = line.begin; i < line.end; ++i) {
      used += run.items[i].hypothetical + ax.main_sum(run.items[i].margin);
    }
    longest = std::max(longest, used);
  }
  const AvailableSpace room = ax.main(run.available);
  if (ax.row && room.is_definite())
    longest = run.lines.size() > 1 ? std::max(longest, room.value) : std::min(longest, room.value);
  const float outer = clamp_between(longest + ax.main(run.inset_size), ax.main(run.box.min), ax.main(run.box.max));
  run.inner_main = std::max(outer - ax.main(run.inset_size), 0.0f);
}

// Grows or shrinks the items of a line to fill it: each round shares the free room by the flex factors
// (shrinking weighted by the base sizes), clamps to the limits, and freezes the items the clamping
// held, until no item is left unfrozen.
void FlexLayout::flex_line(FlexRun& run, const Line& line, unsigned depth) {
  const Axes ax = run.axes;
  const std::span<Item> items(run.items.data() + line.begin, line.end - line.begin);
  if (items.empty()) return;
  const float gaps = gaps_between(run.main_gap, items.size());
  float hypothetical_sum = gaps;
  for (const Item& it : items) hypothetical_sum += it.hypothetical + ax.main_sum(it.margin);
  const bool growing = hypothetical_sum < run.inner_main;

  const auto inner_basis = [&](const Item& it) { return std::max(it.basis - ax.main(it.insets), 0.0f); };
  const auto free_room = [&] {
    float used = gaps;
    for (const Item& it : items) used += ax.main_sum(it.margin) + (it.frozen ? it.target : it.basis);
    return run.inner_main - used;
  };
  for (Item& it : items) {
    it.target = it.hypothetical;
    const float factor = growing ? it.grow : it.shrink;
    it.frozen = factor == 0 || (growing ? it.basis > it.hypothetical : it.basis < it.hypothetical);
  }
  const float initial_free = free_room();

  for (std::size_t round = 0; round <= items.size(); ++round) {
    float factors = 0;
    float scaled = 0;
    bool any = false;
    for (const Item& it : items) {
      if (it.frozen) continue;
      any = true;
      factors += growing ? it.grow : it.shrink;
      scaled += it.shrink * inner_basis(it);
    }
    if (!any) break;
    float free = free_room();
    if (factors < 1 && std::fabs(initial_free * factors) < std::fabs(free)) free = initial_free * factors;

    float total_violation = 0;
    for (Item& it : items) {
      if (it.frozen) continue;
      if (growing) {
        it.target = it.basis + (factors > 0 ? free * it.grow / factors : 0);
      } else {
        it.target = it.basis + (scaled > 0 ? free * it.shrink * inner_basis(it) / scaled : 0);
      }
      const float low = it.lower                      ? *it.lower
                        : it.target < it.hypothetical ? lower_bound(run, it, depth)
                                                      : ax.main(it.insets);
      const float clamped = clamp_between(it.target, low, ax.main(it.max));
      it.violation = clamped - it.target;
      total_violation += it.violation;
      it.target = clamped;
    }
    for (Item& it : items) {
      if (it.frozen) continue;
      if (total_violation > 0) {
        it.frozen = it.violation > 0;
      } else if (total_violation < 0) {
        it.frozen = it.violation < 0;
      } else {
        it.frozen = true;  // also when something made the sums NaN: no endless loop
      }
    }
  }
}

void FlexLayout::find_cross_sizes(FlexRun& run, unsigned depth) {
  const Axes ax = run.axes;
  const bool single_line = !run.wrap;
  const Maybe inner_cross = ax.cross(run.inner);

  for (Item& it : run.items) {
    if (const Maybe own = ax.cross(it.size)) {
      it.hypothetical_cross = *own;
    } else if (single_line && inner_cross && it.align == Align::stretch) {
      it.hypothetical_cross = 0;  // takes the line's cross size, which is the container's
    } else {
      const Size<float> s = size_item(run, it, ax.make<Maybe>(it.target, std::nullopt),
                                      ax.make(AvailableSpace::definite(it.target), cross_room(run, it)), depth);
      it.hypothetical_cross =
          std::max(clamp_between(ax.cross(s), ax.cross(it.min), ax.cross(it.max)), ax.cross(it.insets));
    }
  }

  float lines_cross = gaps_between(run.cross_gap, run.lines.size());
  for (Line& line : run.lines) {
    line.cross = 0;
    if (single_line && inner_cross) {
      line.cross = *inner_cross;
    } else {
      for (std::size_t i = line.begin; i < line.end; ++i) {
        const Item& it = run.items[i];
        line.cross = std::max(line.cross, it.hypothetical_cross + ax.cross_sum(it.margin));
      }
    }
    lines_cross += line.cross;
  }
  if (inner_cross) {
    run.inner_cross = *inner_cross;
  } else {
    const float outer =
        clamp_between(lines_cross + ax.cross(run.inset_size), ax.cross(run.box.min), ax.cross(run.box.max));
    run.inner_cross = std::max(outer - ax.cross(run.inset_size), 0.0f);
  }
  if (single_line) {
    run.lines.front().cross = run.inner_cross;
  } else if (run.style->align_content == AlignContent::stretch && run.inner_cross > lines_cross) {
    const float extra = (run.inner_cross - lines_cross) / static_cast<float>(run.lines.size());
    for (Line& line : run.lines) line.cross += extra;
  }

  for (const Line& line : run.lines) {
    for (std::size_t i = line.begin; i < line.end; ++i) {
      Item& it = run.items[i];
      if (it.align == Align::stretch && !ax.cross(it.size)) {
        it.cross = std::max(clamp_between(line.cross - ax.cross_sum(it.margin), ax.cross(it.min), ax.cross(it.max)),
                            ax.cross(it.insets));
      } else {
        it.cross = it.hypothetical_cross;
      }
    }
  }
}

void FlexLayout::place_items(FlexRun& run, Size<float> size, unsigned depth) {
  const Axes ax = run.axes;
  const Style& s = *run.style;

  // Right and bottom edges of what the children cover, for the scrollable extent.
  float reach_x = 0;
  float reach_y = 0;
  const auto reach = [&](const Point at, Size<float> box, const Edges<float>& margin, float pad_x, float pad_y) {
    reach_x = std::max(reach_x, at.x + box.width + margin.right + pad_x);
    reach_y = std::max(reach_y, at.y + box.height + margin.bottom + pad_y);
  };

  float lines_cross = gaps_between(run.cross_gap, run.lines.size());
  for (const Line& line : run.lines) lines_cross += line.cross;
  const Spread across =
      run.wrap ? spread(share_of(s.align_content), run.inner_cross - lines_cross, run.lines.size()) : Spread{};
  const Share justify = run.block ? Share::start : share_of(s.justify_content);

  float cross_at = ax.cross_start(run.insets) + across.start;
  for (const Line& line : run.lines) {
    const std::size_t count = line.end - line.begin;
    float used = gaps_between(run.main_gap, count);
    for (std::size_t i = line.begin; i < line.end; ++i) {
      used += run.items[i].target + ax.main_sum(run.items[i].margin);
    }
    const Spread along = spread(justify, run.inner_main - used, count);
    float main_at = ax.main_start(run.insets) + along.start;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      const Item& it = run.items[i];
      main_at += ax.main_start(it.margin);
      const float free_cross = line.cross - it.cross - ax.cross_sum(it.margin);
      const float cross_offset = free_cross * align_fraction(it.align);
      const Size<bool> definite =
          ax.make(ax.main(it.size) || ax.main(run.base), ax.cross(it.size) || it.align == Align::stretch);
      const Size<float> placed =
          compute(it.node, {ax.make<Maybe>(it.target, it.cross),
                            definite,
                            run.base,
                            ax.make(AvailableSpace::definite(it.target), AvailableSpace::definite(it.cross)),
                            {},
                            Mode::place,
                            depth + 1});
      Point at = ax.point(main_at, cross_at + ax.cross_start(it.margin) + cross_offset);
      if (it.style->position == Position::relative) {
        // Relative insets move the box after layout; its place in the line stays.
        const Edges<Length>& inset = it.style->inset;
        if (const Maybe l = resolve(inset.left, run.base.width)) {
          at.x += *l;
        } else if (const Maybe rt = resolve(inset.right, run.base.width)) {
          at.x -= *rt;
        }
        if (const Maybe t = resolve(inset.top, run.base.height)) {
          at.y += *t;
        } else if (const Maybe b = resolve(inset.bottom, run.base.height)) {
          at.y -= *b;
        }
      }
      tree_.nodes_[it.node].layout.location = at;
      reach(at, placed, it.margin, run.box.padding.right, run.box.padding.bottom);
      main_at += it.target + ax.main_end(it.margin) + run.main_gap + along.between;
    }
    cross_at += line.cross + run.cross_gap + across.between;
  }

  for (NodeId child = tree_.nodes_[run.id].first_child; child != kNoNode; child = tree_.nodes_[child].next_sibling) {
    const Style& cs = *tree_.nodes_[child].style;
    if (cs.position != Position::absolute || cs.display == Display::none) continue;
    const Size<float> placed = place_absolute(run, size, child, depth);
    reach(tree_.nodes_[child].layout.location, placed, Edges<float>{}, 0, 0);
  }

  const Edges<float>& border = run.box.border;
  const Size<float> padding_box{size.width - border.left - border.right, size.height - border.top - border.bottom};
  tree_.nodes_[run.id].layout.content_size = {std::max(padding_box.width, reach_x - border.left),
                                              std::max(padding_box.height, reach_y - border.top)};
}

// An absolute child sits in the padding box by its insets. A size it leaves automatic between two
// insets spans them; otherwise it takes its content's size. An axis without insets keeps the place
// the container's alignment would give it as its only item.
Size<float> FlexLayout::place_absolute(FlexRun& run, Size<float> size, NodeId child, unsigned depth) {
  const Axes ax = run.axes;
  const Style& cs = *tree_.nodes_[child].style;
  const Edges<float>& border = run.box.border;
  const Size<float> padding_box{std::max(size.width - border.left - border.right, 0.0f),
                                std::max(size.height - border.top - border.bottom, 0.0f)};
  const KnownSize base{padding_box.width, padding_box.height};
  const Maybe left = resolve(cs.inset.left, base.width);
  const Maybe right = resolve(cs.inset.right, base.width);
  const Maybe top = resolve(cs.inset.top, base.height);
  const Maybe bottom = resolve(cs.inset.bottom, base.height);
  const Box box = sizes_of(child, base);
  const Edges<float>& margin = box.margin;

  KnownSize known = box.size;
  const Size<bool> definite{known.width || (left && right), known.height || (top && bottom)};
  const Size<float> room{
      std::max(padding_box.width - left.value_or(0) - right.value_or(0) - margin.left - margin.right, 0.0f),
      std::max(padding_box.height - top.value_or(0) - bottom.value_or(0) - margin.top - margin.bottom, 0.0f)};
  if (!known.width && left && right) known.width = clamp_between(room.width, box.min.width, box.max.width);
  if (!known.height && top && bottom) known.height = clamp_between(room.height, box.min.height, box.max.height);
  const Size<AvailableSpace> available{AvailableSpace::definite(room.width), AvailableSpace::definite(room.height)};
  if (!known.width || !known.height) {
    const Size<float> s = compute(child, {known, definite, base, available, {}, Mode::size, depth + 1});
    known = {known.width.value_or(s.width), known.height.value_or(s.height)};
  }
  const Size<float> placed = compute(child, {known, definite, base, available, {}, Mode::place, depth + 1});

  const Share justify = run.block ? Share::start : share_of(run.style->justify_content);
  Align align = cs.align_self != Align::automatic ? cs.align_self : run.style->align_items;
  if (run.block) align = Align::start;
  const Size<float> fraction = ax.make(share_fraction(justify), align_fraction(align));
  const Edges<float>& pad = run.box.padding;
  const AbsoluteAxis x{left,     right,     margin.left,   margin.right, border.left, padding_box.width,
                       pad.left, pad.right, fraction.width};
  const AbsoluteAxis y{top,     bottom,     margin.top,     margin.bottom, border.top, padding_box.height,
                       pad.top, pad.bottom, fraction.height};
  const Point at{x.offset(placed.width), y.offset(placed.height)};
  tree_.nodes_[child].layout.location = at;
  return placed;
}

}  // namespace corvelin::ui
