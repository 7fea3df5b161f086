#pragma once
// The engine's lazy picture. An Image is a shared, immutable node that says how to compute pixels, plus
// the extent outside which the picture is transparent (kNullRect when empty, kInfiniteRect when
// unbounded), in the engine's space: y up, a pixel's centre at its integer corner plus one half, pixel
// values premultiplied RGBA. Building an image allocates at most one node and never touches pixels; an
// operation that changes nothing hands back the very same node, so trees stay shallow and a caller can
// tell by identity that nothing happened.
//
// Invariants every constructor keeps: an Empty node always has the null extent, and an image whose
// extent would be null or of zero area is Empty instead (except a zero-sized source, which keeps its
// node, and the transform of such a source); Color and Clamp images are unbounded; an extent made by a
// crop or a transform is snapped to whole pixels (see snapped()).

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "media/image/geometry.h"
#include "media/image/kernels/op.h"
#include "media/image/kernels/vec4.h"
#include "media/io/frames/decoded_frame.h"

namespace corvelin {
struct RGBA;
enum class BlendMode;
}  // namespace corvelin

namespace corvelin::image {

// The parameters of Image::engine_motion_blur: up to 24 sample maps, then the count.
inline constexpr std::size_t kMotionBlurSamples = 24;
inline constexpr std::size_t kMotionBlurParamCount = kMotionBlurSamples + 1;

struct Node;
struct Filter;
struct LeafTextures;  // a source's uploaded textures, made by the frame compiler
struct BlurCell;      // a kept blur's last drawn texture (kept_blur.h)

// The pixels of a source, always supplied top row first.
struct SourcePixels {
  struct Decoded {
    DecodedFrame frame;
  };
  struct Rgba8 {
    std::vector<std::uint8_t> bytes;  // width × height × 4
  };
  struct RgbaF32 {
    std::vector<float> values;  // width × height × 4
  };
  struct RgbaF16 {
    std::vector<std::uint16_t> values;  // IEEE half-precision bit patterns, width × height × 4
  };
  // A source whose pixels are not supplied: a frame that only prepares copies nothing, other frames
  // upload zero-filled planes. `format` numbers as PixelLayout; any other value means RGBA.
  struct Placeholder {
    std::uint8_t format = 255;
  };

  std::variant<Decoded, Rgba8, RgbaF32, RgbaF16, Placeholder> kind;
};

// How far a kernel reads around the point it computes.
struct Roi {
  struct None {  // point-wise
    friend bool operator==(const None&, const None&) = default;
  };
  struct Grow {  // up to dx, dy pixels away
    double dx = 0;
    double dy = 0;
    friend bool operator==(const Grow&, const Grow&) = default;
  };
  struct Samples {  // at p·(sx, sy) + (ox, oy) for each (sx, sy, ox, oy)
    std::vector<Vec4d> maps;
    friend bool operator==(const Samples&, const Samples&) = default;
  };

  std::variant<None, Grow, Samples> kind;

  friend bool operator==(const Roi&, const Roi&) = default;
};

// The one mutable part of a tree: a source's uploaded textures, kept so that an image reused in later
// frames uploads once. Only the frame compiler locks and fills it.
struct TextureCell {
  std::mutex mutex;
  std::shared_ptr<LeafTextures> textures;  // guarded by mutex
};

class Image {
 public:
  // An empty image.
  Image();
  // A ready node and its extent, taken as they are (a missing node counts as Empty).
  Image(std::shared_ptr<const Node> node, const Rect& extent);
  Image(Node node, const Rect& extent);

  const Node& node() const { return *node_; }
  const std::shared_ptr<const Node>& shared_node() const { return node_; }
  const Rect& extent() const { return extent_; }

  // The node's kind when it is K, else nullptr.
  template <class K>
  const K* as() const;
  bool is_empty_node() const;

  // Constructors.
  static Image source(SourcePixels pixels, std::uint32_t width, std::uint32_t height);
  // A decoded frame as a source of its own size.
  static Image decoded(DecodedFrame frame);
  // `values` must hold exactly width × height × 4 floats: anything else is a fault of the caller and stops
  // the program.
  static Image bitmap_f32(std::uint32_t width, std::uint32_t height, std::vector<float> values);
  static Image color(const RGBA& straight);
  static Image pixel(Op op, std::vector<Image> inputs, std::vector<Vec4> params, Roi roi, const Rect& extent);
  Image kernel(Op op, std::vector<Vec4> params) const;
  // A generator filter (see filter.h) applied to an empty image.
  static Image generate(const Filter& filter);

  // Combinators.
  Image cropped(const Rect& rect) const;
  Image transform(const Affine& t, std::optional<bool> halving = std::nullopt) const;
  Image clamped_to_extent() const;
  Image inserting_intermediate() const;
  // The same intermediate, drawn once at full float precision and then read back by later frames that draw
  // this very image over the same area (kept_blur.h): for a still shape, such as a pane's rounded mask, that an
  // image built once stands for in frame after frame.
  Image inserting_kept_intermediate() const;
  Image composited_over(const Image& under) const;
  Image blended_over(const Image& under, BlendMode mode) const;
  Image applying_gaussian_blur(double radius) const;
  // The same blur, drawn once and then read back by later frames that draw this very image over the same
  // area (kept_blur.h): for a still shape that an image built once stands for in frame after frame.
  Image applying_kept_gaussian_blur(double radius) const;
  // One of the named filters of filter.h.
  Image filter(const Filter& filter) const;

  // Kernel wrappers.
  Image vantle_opacity(double x) const;
  Image vantle_color_adjust(const Vec4d& a, const Vec4d& b, const Vec4d& c) const;
  Image vantle_hsl(const std::array<double, 8>& hue, const std::array<double, 8>& saturation,
                   const std::array<double, 8>& luminance) const;
  Image vantle_vignette(const Image& mask, double amount) const;
  Image engine_srgb_to_linear() const;
  static Image engine_ripple(const Rect& extent, const Vec4d& circle, const Vec4d& colour, double centre_x,
                             double centre_y, double ring_alpha);
  Image engine_motion_blur(const std::vector<Vec4d>& samples, const Rect& extent) const;

  // For the frame compiler, on an image whose node is a Transform: an equivalent image with the transform
  // moved below the child's node, keeping this image's extent, or nothing when it cannot move. `region` is
  // the area of the child's space the output needs; with only_drop_crop, only a crop that does not cut
  // into the region is removed.
  std::optional<Image> pushed_transform(const Rect& region, bool only_drop_crop) const;

 private:
  std::shared_ptr<const Node> node_;
  Rect extent_;
};

// What an image's pixels are. Never changed after construction, shared between images and threads; the one
// exception is a decoded picture written by the only frame that still reaches it (writable_picture.h).
struct Node {
  struct Empty {};
  struct Color {
    Vec4 rgba;  // premultiplied
  };
  struct Source {
    SourcePixels pixels;
    std::shared_ptr<TextureCell> textures;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
  };
  struct Crop {
    Rect rect;  // as asked, standardised, not intersected with anything
    Image child;
  };
  // The child kept where the output point, mapped through `map`, falls inside `rect`.
  struct Clip {
    Affine map;
    Rect rect;
    Image child;
  };
  struct Transform {
    // Whether a strong minification may read box-halved levels: absent and true allow it, false forbids.
    std::optional<bool> halving;
    Affine transform;
    Image child;
  };
  struct Clamp {  // the child's edge pixels repeated outwards for ever
    Image child;
  };
  struct Over {  // source-over compositing
    Image top;
    Image bottom;
  };
  struct Blur {  // Gaussian
    double radius = 0;
    Image child;
    std::shared_ptr<BlurCell> kept;  // set when later frames may reuse the drawn result
  };
  struct Kernel {
    std::vector<Image> inputs;
    std::vector<Vec4> params;
    Roi roi;
    std::uint32_t lut_size = 0;
    std::shared_ptr<const std::vector<float>> lut;  // a colour cube for Op::color_cube, else null
    Op op = Op::read;
  };
  struct Intermediate {  // the child drawn into a texture of its own before anything reads it
    Image child;
    std::shared_ptr<BlurCell> kept;  // set when later frames may reuse the drawn texture
  };

  using Kind = std::variant<Empty, Color, Source, Crop, Clip, Transform, Clamp, Over, Blur, Kernel, Intermediate>;
  Kind kind;
};

template <class K>
const K* Image::as() const {
  return std::get_if<K>(&node_->kind);
}

}  // namespace corvelin::image
