/*
 * Builds the tree of lazy image nodes and works out the extent of each. The builders share one
 * pattern: hand back the same image when the operation changes nothing, hand back Empty when no
 * area is left, and otherwise wrap the receiver in a new node. Because each result is an ordinary
 * Image, later builders can look inside it, as transform() does to fold nested maps.
 * pushed_transform() works the other way: it takes a Transform node apart and rebuilds the child's
 * node around transformed inputs, relying on the same builders for folding and cropping.
 */
#include "media/image/image.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "core/colour/rgba.h"
#include "core/model/picture_words.h"
#include "core/program_stop.h"

namespace corvelin::image {
namespace {

// Every empty image shares one node: emptiness is common (crops that miss, zero opacity) and carries no
// data, so it need not allocate.
const std::shared_ptr<const Node>& empty_node() {
  // A function-local static is made on first use, under the language's own locking, so images
  // built on several threads or during static initialisation all find it ready.
  static const std::shared_ptr<const Node> node = std::make_shared<const Node>(Node{Node::Empty{}});
  return node;
}

// Nodes are made as non-const objects, shared as const, so that a decoded picture its last holder owns may be
// written in place (writable_picture.h).
template <class K>
Image make(K kind, const Rect& extent) {
  return Image(std::make_shared<Node>(Node{std::move(kind)}), extent);
}

// NaN sizes are tested apart, so a rectangle with a NaN width or height counts as having no area.
bool has_area(const Rect& r) { return !is_empty(r) && !std::isnan(r.width) && !std::isnan(r.height); }

Vec4 to_f32(const Vec4d& v) {
  return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), static_cast<float>(v[3])};
}

Vec4 scalar_param(double x) { return {static_cast<float>(x), 0, 0, 0}; }

// How far a Gaussian blur reaches, in whole pixels: ceil(3 radius) once that passes 8; for smaller radii
// the number of thresholds the radius reaches, which is where the drawn kernel's outer taps start to count.
double blur_margin(double radius) {
  // At radius 2.6 the product is 7.8, so the table answers, with all its thresholds reached: 8. At
  // 2.7 it is 8.1 and rounds up to 9. A NaN radius fails every comparison and gives 0.
  if (3 * radius > 8) return std::ceil(3 * radius);
  constexpr double kThresholds[] = {0.16, 0.41, 0.71, 1.18, 1.52, 1.86, 2.2, 2.55};
  return static_cast<double>(
      std::count_if(std::begin(kThresholds), std::end(kThresholds), [radius](double t) { return radius >= t; }));
}

// The kernel numbers the modes other than normal 1 to 7, in the order they are declared.
float blend_mode_number(BlendMode mode) { return static_cast<float>(static_cast<int>(mode)); }

// Reads back the layout pushed_generator() writes: the linear part in one vector, the translation
// in the first two lanes of the next.
Affine map_of(const Vec4& abcd, const Vec4& translation) {
  return {abcd[0], abcd[1], abcd[2], abcd[3], translation[0], translation[1]};
}

// The transform's area before snapping: a crop's own area rather than its snapped extent, so that a
// crop moved by a fraction of a pixel does not grow twice.
Rect unsnapped_area(const Image& image) {
  // A crop {0.5, 0, 9, 10} has the snapped extent {0, 0, 10, 10}. Moved right by 0.5, its own area
  // gives {1, 0, 9, 10}, while the snapped one would widen to 11.
  const auto* crop = image.as<Node::Crop>();
  if (crop == nullptr) return image.extent();
  if (is_infinite(crop->child.extent())) return crop->rect;
  if (is_infinite(crop->rect)) return crop->child.extent();
  return intersection(crop->child.extent(), crop->rect);
}

// A kernel that reads around its point measures those distances in its own space, so a map cannot
// simply slip beneath it; and with no inputs there is nothing to hand the map to.
bool pushes_onto_inputs(const Node::Kernel& k) {
  return is_point_wise(k.op) && std::holds_alternative<Roi::None>(k.roi.kind) && !k.inputs.empty();
}

// A generator under an invertible transform evaluates at the output point mapped back through it; a map
// it already carries comes after.
std::optional<Node::Kernel> pushed_generator(const Node::Kernel& kernel, const Affine& t) {
  if (determinant(t) == 0) return std::nullopt;
  std::vector<Vec4> params = kernel.params;
  // Padding with zeros also clears the flag in the translation's third lane, so a generator that
  // carries no map yet reads as having none. It must come before the references below are taken,
  // since resizing can move the storage.
  params.resize(kGeneratorParamCount, Vec4{});
  const Vec4& abcd = params[kGeneratorMapParam];
  const Vec4& translation = params[kGeneratorMapParam + 1];
  const Affine back = inverted(t);
  // The output point goes back through t first and then through the map already carried. m is a
  // copy, so the slots it was read from can be overwritten next.
  const Affine m = translation[2] > 0.5f ? concatenated(back, map_of(abcd, translation)) : back;
  params[kGeneratorMapParam] = to_f32({m.a, m.b, m.c, m.d});
  params[kGeneratorMapParam + 1] = to_f32({m.tx, m.ty, 1.0, 0.0});
  return Node::Kernel{{}, std::move(params), Roi{}, 0, nullptr, kernel.op};
}

}  // namespace

Image::Image() : node_(empty_node()), extent_(kNullRect) {}

// A null pointer is swapped for the shared empty node, which lets node() and as() dereference
// without a test.
Image::Image(std::shared_ptr<const Node> node, const Rect& extent)
    : node_(node ? std::move(node) : empty_node()), extent_(extent) {}

Image::Image(Node node, const Rect& extent) : Image(std::make_shared<Node>(std::move(node)), extent) {}

bool Image::is_empty_node() const { return std::holds_alternative<Node::Empty>(node_->kind); }

Image Image::source(SourcePixels pixels, std::uint32_t width, std::uint32_t height) {
  const Rect extent = width == 0 || height == 0 ? kNullRect : Rect{0, 0, double(width), double(height)};
  // Each call makes a new cell: copies of this image share one upload, while another source with
  // equal pixels has its own.
  return make(Node::Source{std::move(pixels), std::make_shared<TextureCell>(), width, height}, extent);
}

Image Image::decoded(DecodedFrame frame) {
  // The size is read out first because the frame is moved from in the call below.
  const std::uint32_t width = frame.width;
  const std::uint32_t height = frame.height;
  return source(SourcePixels{SourcePixels::Decoded{std::move(frame)}}, width, height);
}

Image Image::bitmap_f32(std::uint32_t width, std::uint32_t height, std::vector<float> values) {
  // The product is taken in 64 bits so that large sides do not wrap. Dividing alone would let
  // stray values through: for 2 by 2 pixels, 17 / 4 is still 4, and the remainder test catches it.
  if (values.size() / 4 != std::uint64_t{width} * height || values.size() % 4 != 0) {
    stop_program("RGBA float bitmap size");
  }
  return source(SourcePixels{SourcePixels::RgbaF32{std::move(values)}}, width, height);
}

Image Image::color(const RGBA& c) {
  // Nodes hold premultiplied colour: straight (1, 0.5, 0) at alpha 0.5 is stored as (0.5, 0.25, 0,
  // 0.5).
  return make(Node::Color{to_f32({c.r * c.a, c.g * c.a, c.b * c.a, c.a})}, kInfiniteRect);
}

Image Image::pixel(Op op, std::vector<Image> inputs, std::vector<Vec4> params, Roi roi, const Rect& extent) {
  if (!has_area(extent)) return Image();
  return make(Node::Kernel{std::move(inputs), std::move(params), std::move(roi), 0, nullptr, op}, extent);
}

Image Image::kernel(Op op, std::vector<Vec4> params) const {
  // An empty image has the null extent, for which pixel() returns Empty, so the wrappers built on
  // this need no test of their own.
  return pixel(op, {*this}, std::move(params), Roi{}, extent_);
}

Image Image::cropped(const Rect& rect) const {
  const Rect r = standardized(rect);
  // An unbounded side leaves the other as the answer, so intersection() is asked about two bounded
  // rectangles alone.
  const Rect visible = is_infinite(extent_) ? r : is_infinite(r) ? extent_ : intersection(extent_, r);
  if (!has_area(visible) || is_empty_node()) return Image();
  // A union equal to r means r already contains the whole extent, so the crop would cut nothing.
  if (is_finite(extent_) && !is_null(r) && union_of(r, extent_) == r) return *this;
  const Rect extent = snapped(visible);
  if (!has_area(extent)) return Image();
  // The node keeps r itself, not the snapped extent, so the exact edges are still there for
  // unsnapped_area() and pushed_transform().
  return make(Node::Crop{r, *this}, extent);
}

Image Image::transform(const Affine& t, std::optional<bool> halving) const {
  if (is_identity(t)) return *this;
  if (is_empty_node()) return Image();
  // One colour everywhere looks the same under any invertible map; a singular one collapses the
  // plane and needs a node.
  if (as<Node::Color>() != nullptr && determinant(t) != 0) return *this;
  // Folding works from the inner child's area, so rounding does not build up over a chain of
  // moves, and a map followed by its inverse reaches the identity test and returns the child. One
  // node has one halving flag, so differing flags stay nested.
  if (const auto* inner = as<Node::Transform>(); inner != nullptr && inner->halving == halving) {
    return inner->child.transform(concatenated(inner->transform, t), halving);
  }
  Rect extent = extent_;
  // Unbounded extents and the null extent of a zero-sized source pass through unchanged instead of
  // being mapped.
  if (!is_infinite(extent_) && !is_null(extent_)) {
    extent = snapped(applying(unsnapped_area(*this), t));
    if (!has_area(extent)) return Image();
  }
  return make(Node::Transform{halving, t, *this}, extent);
}

Image Image::clamped_to_extent() const {
  // An unbounded picture has no edge to repeat, and one of zero size has no edge pixels.
  if (!is_finite(extent_) || extent_.width == 0 || extent_.height == 0) return *this;
  return make(Node::Clamp{*this}, kInfiniteRect);
}

Image Image::inserting_intermediate() const {
  if (!is_finite(extent_) || extent_.width == 0 || extent_.height == 0) return *this;
  return make(Node::Intermediate{*this, nullptr}, extent_);
}

Image Image::inserting_kept_intermediate() const {
  if (!is_finite(extent_) || extent_.width == 0 || extent_.height == 0) return *this;
  // The cell is what marks the texture as kept. Copies of the returned image share it, but a
  // second call makes a new cell, so the image has to be held on to for reuse.
  return make(Node::Intermediate{*this, std::make_shared<BlurCell>()}, extent_);
}

Image Image::composited_over(const Image& under) const {
  if (is_empty_node()) return under;
  if (under.is_empty_node()) return *this;
  const Rect extent = unite(extent_, under.extent_);
  if (!has_area(extent)) return Image();
  return make(Node::Over{*this, under}, extent);
}

Image Image::blended_over(const Image& under, BlendMode mode) const {
  // Normal blending becomes an Over node, which pushed_transform() can move through, and so normal
  // has no number in the kernel.
  if (mode == BlendMode::normal) return composited_over(under);
  if (is_empty_node()) return under;
  if (under.is_empty_node()) return *this;
  return pixel(Op::blend, {*this, under}, {scalar_param(blend_mode_number(mode))}, Roi{},
               unite(extent_, under.extent_));
}

Image Image::applying_gaussian_blur(double radius) const {
  // A NaN radius is not <= 0, so it does get a Blur node, with a margin of 0.
  if (radius <= 0 || is_empty_node()) return *this;
  const double m = blur_margin(radius);
  return make(Node::Blur{radius, *this, nullptr}, grow(extent_, m, m));
}

Image Image::applying_kept_gaussian_blur(double radius) const {
  if (radius <= 0 || is_empty_node()) return *this;
  const double m = blur_margin(radius);
  return make(Node::Blur{radius, *this, std::make_shared<BlurCell>()}, grow(extent_, m, m));
}

Image Image::vantle_opacity(double x) const {
  if (x >= 1) return *this;
  if (x <= 0) return Image();
  return kernel(Op::opacity, {scalar_param(x)});
}

Image Image::vantle_color_adjust(const Vec4d& a, const Vec4d& b, const Vec4d& c) const {
  return kernel(Op::color_adjust, {to_f32(a), to_f32(b), to_f32(c)});
}

Image Image::vantle_hsl(const std::array<double, 8>& hue, const std::array<double, 8>& saturation,
                        const std::array<double, 8>& luminance) const {
  std::vector<Vec4> params;
  params.reserve(6);
  // Each family fills two vectors in turn: hue takes 0 and 1, saturation 2 and 3, luminance 4 and
  // 5.
  for (const auto* family : {&hue, &saturation, &luminance}) {
    const auto& v = *family;
    params.push_back(to_f32({v[0], v[1], v[2], v[3]}));
    params.push_back(to_f32({v[4], v[5], v[6], v[7]}));
  }
  return kernel(Op::hsl, std::move(params));
}

Image Image::vantle_vignette(const Image& mask, double amount) const {
  // The extent is the picture's own; the mask's size does not change it.
  return pixel(Op::vignette, {*this, mask}, {scalar_param(amount)}, Roi{}, extent_);
}

// The intermediate gives readers a texture that already holds linear values, and
// pushed_transform() does not move a map beneath it.
Image Image::engine_srgb_to_linear() const { return kernel(Op::srgb_to_linear, {}).inserting_intermediate(); }

Image Image::engine_ripple(const Rect& extent, const Vec4d& circle, const Vec4d& colour, double centre_x,
                           double centre_y, double ring_alpha) {
  return pixel(Op::ripple, {}, {to_f32({centre_x, centre_y, ring_alpha, 0}), to_f32(circle), to_f32(colour)}, Roi{},
               extent);
}

Image Image::engine_motion_blur(const std::vector<Vec4d>& samples, const Rect& extent) const {
  const std::size_t n = std::min(samples.size(), kMotionBlurSamples);
  if (n <= 1) return cropped(extent);
  // With three samples, slots 0 to 2 hold them, 3 to 23 stay zero and slot 24 holds the count 3.
  std::vector<Vec4> params(kMotionBlurParamCount, Vec4{});
  for (std::size_t k = 0; k < n; ++k) params[k] = to_f32(samples[k]);
  params[kMotionBlurSamples] = scalar_param(static_cast<double>(n));
  Roi roi{Roi::Samples{std::vector<Vec4d>(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(n))}};
  return pixel(Op::motion_blur_samples, {*this}, std::move(params), std::move(roi), extent);
}

std::optional<Image> Image::pushed_transform(const Rect& region, bool only_drop_crop) const {
  const auto* node = as<Node::Transform>();
  if (node == nullptr) return std::nullopt;
  const Affine& t = node->transform;
  const std::optional<bool> halving = node->halving;
  const Image& child = node->child;
  // Going through transform() folds the map into one the input already has, and drops it on a
  // plain colour.
  const auto moved = [&](const Image& image) { return image.transform(t, halving); };
  // The rewritten node keeps this image's extent, as extents worked out afresh from the inputs
  // could differ by snapping.
  const auto result = [this](Node::Kind kind) { return Image(Node{std::move(kind)}, extent_); };

  const auto* crop = child.as<Node::Crop>();
  if (crop != nullptr && !is_null(crop->rect) && is_finite(region) && region.width != 0 && region.height != 0) {
    // A crop that does not cut into the region has no effect there, to within rounding.
    constexpr double kSlack = 1e-6;
    const Rect r = standardized(crop->rect);
    const Rect widened{r.x - kSlack, r.y - kSlack, r.width + 2 * kSlack, r.height + 2 * kSlack};
    // A union equal to the widened crop means the region lies inside it, so the crop can go and
    // the transform sits directly on the crop's child.
    if (union_of(widened, region) == widened) return Image(moved(crop->child).shared_node(), extent_);
  }
  if (only_drop_crop) return std::nullopt;

  if (const auto* over = child.as<Node::Over>()) return result(Node::Over{moved(over->top), moved(over->bottom)});
  if (const auto* clip = child.as<Node::Clip>()) {
    // The clip's map starts from the output point, which now lies beyond t, so it is taken back
    // through t first.
    return result(Node::Clip{concatenated(inverted(t), clip->map), clip->rect, moved(clip->child)});
  }
  if (crop != nullptr) {
    if (const auto* over = crop->child.as<Node::Over>()) {
      // Cropping a composite equals compositing its cropped sides, so the crop moves down and the
      // transform can follow it.
      return result(Node::Over{moved(over->top.cropped(crop->rect)), moved(over->bottom.cropped(crop->rect))});
    }
    const auto* kernel = crop->child.as<Node::Kernel>();
    if (kernel != nullptr && (is_generator(kernel->op) || pushes_onto_inputs(*kernel))) {
      // The crop's edge becomes a Clip tested at the mapped-back point. That leaves the transform
      // directly on the kernel, where a further push can move it down.
      return result(Node::Clip{inverted(t), crop->rect, moved(crop->child)});
    }
    return std::nullopt;
  }
  if (const auto* kernel = child.as<Node::Kernel>()) {
    if (is_generator(kernel->op)) {
      auto pushed = pushed_generator(*kernel, t);
      if (!pushed) return std::nullopt;
      return result(std::move(*pushed));
    }
    if (pushes_onto_inputs(*kernel)) {
      std::vector<Image> inputs;
      inputs.reserve(kernel->inputs.size());
      for (const Image& input : kernel->inputs) inputs.push_back(moved(input));
      // The parameters stay as they were: a point-wise kernel works on the values read at its
      // point, and those now come from the moved inputs.
      return result(
          Node::Kernel{std::move(inputs), kernel->params, kernel->roi, kernel->lut_size, kernel->lut, kernel->op});
    }
  }
  return std::nullopt;
}

}  // namespace corvelin::image
