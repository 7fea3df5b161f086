/*
 * Turns an image tree into one expression that a single pass can evaluate, then draws it. fuse
 * walks down from the root, narrowing the wanted rectangle through crops and clips, and fuse_node
 * turns the nodes it reaches into kernels and generators, calling back into fuse for their inputs;
 * what cannot be fused becomes a read of a view. fused_into takes the finished tree, draws its
 * heaviest kernels into textures until the rest fits one pass, and has emit flatten it.
 * Instructions name values, inputs and parameters by position, so emit must append to its lists in
 * step.
 */
#include <algorithm>
#include <cmath>

#include "media/image/backend/fused_program.h"
#include "media/image/frame.h"
#include "media/image/opaque_cover.h"

namespace corvelin::image {
namespace {

Expr read(View view) { return {Expr::Read{std::move(view)}}; }

// A read whose view is clear counts too, since emit gives it no instruction and no input either.
bool is_clear(const Expr& e) {
  const auto* r = std::get_if<Expr::Read>(&e.kind);
  return std::holds_alternative<Expr::Clear>(e.kind) || (r != nullptr && r->view.is_clear());
}

bool fits(const ExprCounts& c) {
  return c.samplers <= kFusedLimits.samplers && c.params <= kFusedLimits.params && c.luts <= kFusedLimits.luts;
}

Vec4 f32(double a, double b, double c, double d) {
  return {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c), static_cast<float>(d)};
}

// e must hold a generator or a kernel; for anything else std::get throws.
const Rect& rect_of(const Expr& e) {
  if (const auto* g = std::get_if<Expr::Generator>(&e.kind)) return g->rect;
  return std::get<Expr::Kernel>(e.kind).rect;
}

// Keeps only the kinds of the view's steps, its source and its edge. The view itself travels
// beside it in FusedEmit::views.
FusedProgram::Input input_of(const View& view) {
  FusedProgram::Input input;
  const SamplerDesc d = sampler_of(view);
  for (std::size_t k = 0; k < d.step_count; ++k) input.steps.push_back(d.steps[k].kind);
  input.source = d.kind;
  input.clear_edge = d.clear_edge;
  return input;
}

// A map takes two vectors, (a, b, c, d) then (tx, ty, 0, 0), so the index an instruction holds for
// it is that of the first.
void append_map(const Affine& m, std::vector<Vec4>& params) {
  params.push_back(f32(m.a, m.b, m.c, m.d));
  params.push_back(f32(m.tx, m.ty, 0, 0));
}

// What emitting a tree gathers for its pass: the program, the views its reads sample, the parameter
// vectors in order, and the colour cube (a later one replaces an earlier one; the split leaves one).
struct FusedEmit {
  FusedProgram program;
  // views[i] and program.inputs[i] describe the same read, so both grow together.
  std::vector<View> views;
  std::vector<Vec4> params;
  // Means something only when lut is set.
  std::uint32_t lut_size = 0;
  std::shared_ptr<const std::vector<float>> lut;
};

// Appends e's instructions, children first, and gives the number of its value (0 for transparent).
std::uint32_t emit(const Expr& e, FusedEmit& out) {
  using Code = FusedProgram::Code;
  std::vector<FusedProgram::Instruction>& code = out.program.code;
  // The number is the size after the push, so the first instruction is value 1 and 0 stays free
  // for transparent.
  const auto made = [&](const FusedProgram::Instruction& in) {
    code.push_back(in);
    return static_cast<std::uint32_t>(code.size());
  };
  const auto next_param = [&] { return static_cast<std::uint32_t>(out.params.size()); };

  if (const auto* r = std::get_if<Expr::Read>(&e.kind)) {
    if (r->view.is_clear()) return 0;
    const auto at = static_cast<std::uint32_t>(out.views.size());
    out.views.push_back(r->view);
    out.program.inputs.push_back(input_of(r->view));
    return made({Code::read, 0, at, {}, {}});
  }
  if (const auto* k = std::get_if<Expr::Kernel>(&e.kind)) {
    // Slots without a child stay 0, the transparent value.
    std::array<std::uint32_t, 3> values{};
    for (std::size_t i = 0; i < k->children.size(); ++i) {
      const std::uint32_t v = emit(k->children[i], out);
      if (i < values.size()) values[i] = v;
    }
    // Taken after the children, which append their own parameters: if a child generator adds
    // vectors 0 to 3, this kernel's begin at 4.
    const std::uint32_t base = next_param();
    out.params.insert(out.params.end(), k->params.begin(), k->params.end());
    if (k->lut != nullptr) {
      out.lut_size = k->lut_size;
      out.lut = k->lut;
    }
    return made({Code::kernel, static_cast<std::uint8_t>(k->op), base, values, {}});
  }
  if (const auto* g = std::get_if<Expr::Generator>(&e.kind)) {
    const std::uint32_t base = next_param();
    out.params.insert(out.params.end(), g->params.begin(), g->params.end());
    // The map follows the generator's own parameters and has its own index; with no map the
    // optional stays unset.
    std::optional<std::uint32_t> map;
    if (g->map) {
      map = next_param();
      append_map(*g->map, out.params);
    }
    return made({Code::generator, static_cast<std::uint8_t>(g->op), base, {}, map});
  }
  if (const auto* clip = std::get_if<Expr::Clip>(&e.kind)) {
    // The child goes first for the same reason as in a kernel: its parameters must be in the list
    // before this clip's index is read.
    const std::uint32_t child = emit(*clip->child, out);
    const std::uint32_t at = next_param();
    out.params.push_back(f32(clip->rect.x, clip->rect.y, clip->rect.width, clip->rect.height));
    std::optional<std::uint32_t> map;
    if (clip->map) {
      map = next_param();
      append_map(*clip->map, out.params);
    }
    return made({Code::clip, 0, at, {child, 0, 0}, map});
  }
  // A clear expression needs no instruction.
  return 0;
}

}  // namespace

Expr Frame::fuse(const Image& image, const Rect& r) {
  if (!asks_for_pixels(r) || image.is_empty_node()) return {Expr::Clear{}};
  if (const auto* crop = image.as<Node::Crop>()) {
    const Rect q = intersect(r, crop->rect);
    if (!asks_for_pixels(q)) return {Expr::Clear{}};
    // The read takes the crop node itself over the whole of r, so the crop is left to the view.
    if (!fusable_below(crop->child)) return read(view(image, r));
    Expr e = fuse(crop->child, q);
    // The test rounds r outwards to whole pixels first. With r from 0.5 to 2.5 and a crop ending
    // at 2.5, r fits but its pixels reach 3, so the clip stays.
    if (within(integral(r), crop->rect)) return e;
    return clip_of(std::move(e), crop->rect);
  }
  if (const auto* clip = image.as<Node::Clip>()) {
    // The clip's map leads from this image's space to that of its rectangle, so the inverse brings
    // the rectangle back as bounds to narrow r.
    const Affine back = inverted(clip->map);
    const Rect q = intersect(r, applying(clip->rect, back));
    if (!asks_for_pixels(q)) return {Expr::Clear{}};
    if (!fusable_below(clip->child)) return read(view(image, r));
    Expr e = fuse(clip->child, q);
    const Rect inset = inset_by(clip->rect, 0.5, 0.5);
    // The clip is dropped only when r keeps half a unit clear of each edge: a 10 by 10 rectangle
    // at the origin leaves 0.5 to 9.5. A rectangle under one unit wide or high has a null inset
    // and keeps its clip. So does a turned or skewed one, because applying gives a bounding box
    // that is larger than the shape itself.
    if (clip->map.b == 0 && clip->map.c == 0 && !is_empty(inset) && within(r, applying(inset, back))) return e;
    return clip_of(std::move(e), clip->rect, clip->map);
  }
  if (const auto* t = image.as<Node::Transform>()) {
    const Affine& m = t->transform;
    // The two lengths are those of the unit x and y vectors under the map, so a turn alone does
    // not count as shrinking; one short axis is enough.
    const bool minified = std::hypot(m.a, m.b) < kStrongMinification || std::hypot(m.c, m.d) < kStrongMinification;
    if (auto pushed = image.pushed_transform(applying(r, inverted(m)), t->halving != false && minified)) {
      return fuse(*pushed, r);
    }
    return read(view(image, r));
  }
  if (!fusable(image.node())) return read(view(image, r));
  // One unit of margin, but never past the extent: r {0, 0, 4, 4} in a 10 by 10 image at the
  // origin gives {0, 0, 5, 5}.
  const Rect q = intersect(grow(r, 1, 1), image.extent());
  if (!asks_for_pixels(q)) return {Expr::Clear{}};
  const Rect d = integral(q);
  Expr e = fuse_node(image, d);
  // Where r reaches past the extent, the tree is clipped to d.
  if (within(r, image.extent())) return e;
  return clip_of(std::move(e), d);
}

// Builds the expression of one node over d, a rectangle of whole numbers, and asks fuse for each
// input over that same d. A node that is neither an over nor a kernel is read.
Expr Frame::fuse_node(const Image& image, const Rect& d) {
  if (const auto* over = image.as<Node::Over>()) {
    // An opaque top hides the bottom throughout d, so the bottom is not even visited.
    if (opaque_within(over->top, d)) return fuse(over->top, d);
    Expr top = fuse(over->top, d);
    // Nothing on top here (a layer that misses this part of the picture): the bottom as it is, as
    // a + b (1 − a.a) leaves it.
    if (is_clear(top)) return fuse(over->bottom, d);
    std::vector<Expr> children;
    // Order matters: emit numbers children by position, so the top is the first operand and the
    // bottom the second.
    children.push_back(std::move(top));
    children.push_back(fuse(over->bottom, d));
    return {Expr::Kernel{Op::source_over, {}, std::move(children), 0, nullptr, d}};
  }
  const auto* k = image.as<Node::Kernel>();
  if (k == nullptr) return read(view(image, d));
  if (is_generator(k->op)) {
    Expr::Generator g{k->op, {}, std::nullopt, d};
    // Copies no more than the generator's array holds; entries the node does not give stay zero.
    std::copy_n(k->params.begin(), std::min(k->params.size(), g.params.size()), g.params.begin());
    // The third number of the translation vector is the switch: (3, 4, 1, 0) means a map with tx 3
    // and ty 4, while (3, 4, 0, 0) means none. The size test covers both vectors before either is
    // read.
    if (k->params.size() > kGeneratorMapParam + 1 && k->params[kGeneratorMapParam + 1][2] > 0.5f) {
      const Vec4& abcd = k->params[kGeneratorMapParam];
      const Vec4& translation = k->params[kGeneratorMapParam + 1];
      g.map = Affine{abcd[0], abcd[1], abcd[2], abcd[3], translation[0], translation[1]};
    }
    return {std::move(g)};
  }
  std::vector<Expr> children;
  children.reserve(k->inputs.size());
  for (const Image& input : k->inputs) children.push_back(fuse(input, d));
  return {Expr::Kernel{k->op, k->params, std::move(children), k->lut_size, k->lut, d}};
}

void Frame::fused_into(const Tex& target, TextureFormat format, Expr e) {
  // Too much for one pass: the heaviest kernel below the root (through its clips) is drawn first into an
  // intermediate of its own and read back as one input, until the rest fits.
  while (!fits(counts(e))) {
    Expr* top = &e;
    while (auto* clip = std::get_if<Expr::Clip>(&top->kind)) top = clip->child.get();
    auto* kernel = std::get_if<Expr::Kernel>(&top->kind);
    // A root that is a read or a generator has no children to draw apart, so it goes out as it is.
    if (kernel == nullptr) break;
    Expr* heaviest = nullptr;
    ExprCounts most;
    for (Expr& child : kernel->children) {
      Expr* candidate = kernels_mut(child);
      if (candidate == nullptr) continue;
      const ExprCounts c = counts(*candidate);
      // The strict comparison keeps the first of equally heavy kernels.
      if (heaviest == nullptr || c > most) {
        heaviest = candidate;
        most = c;
      }
    }
    if (heaviest == nullptr) break;
    // Copied before the move below empties the expression it belongs to.
    const Rect rect = rect_of(*heaviest);
    const Tex drawn = texture_over(rect);
    // The part drawn apart may itself be too big, and is split in the same way. Its passes are
    // added before the one that reads them.
    fused_into(drawn, TextureFormat::rgba16f, std::move(*heaviest));
    *heaviest = read(View::texture(drawn, true));
  }

  FusedEmit out;
  // Fills the views, parameters and cube that pass_into needs, so it must run first.
  out.program.result = emit(e, out);
  std::optional<Tex> aux0;
  if (out.lut != nullptr) aux0 = cube_texture(out.lut_size, *out.lut);
  pass_into(target, format, 0, out.views, out.params, std::move(aux0));
  // The pass that pass_into has just added; its op was given as 0 and is set here with the
  // program.
  Pass& pass = passes_.back();
  pass.program = PassProgram::fused;
  pass.op = kFusedOpValue;
  pass.fused = std::make_shared<const std::string>(print(out.program));
}

}  // namespace corvelin::image
