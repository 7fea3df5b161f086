#pragma once
// The named filters: a fixed set of picture operations, each a case of Filter with its own parameters
// (numbers in f64, colours straight RGBA, other pictures as images). Image::filter only builds nodes:
// most cases become one kernel with an extent computed here, the Gaussian blur a blur node and the motion
// blur a chain of kernels. The generators (the first three cases) ignore the image they are applied to;
// Image::generate applies them to an empty image. Nothing here fails: parameters that cannot make a
// picture give an empty image.

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "core/colour/rgba.h"
#include "core/geometry/point.h"
#include "media/image/image.h"

namespace corvelin::image {

struct Filter {
  struct RoundedRectangle {
    double radius = 0;
    Rect rect;
    RGBA color;
  };
  struct RadialGradient {
    double radius0 = 0;
    double radius1 = 0;
    Point center;
    RGBA color0;
    RGBA color1;
  };
  struct LinearGradient {
    Point point0;
    Point point1;
    RGBA color0;
    RGBA color1;
  };
  struct GaussianBlur {
    double radius = 0;
  };
  struct SourceIn {
    Image background;
  };
  struct SourceOut {
    Image background;
  };
  struct BlendWithMask {
    Image background;
    Image mask;
  };
  struct BlendWithAlphaMask {
    Image background;
    Image mask;
  };
  struct Dissolve {
    double time = 0;
    Image target;
  };
  struct Multiply {
    Image background;
  };
  struct Maximum {
    Image background;
  };
  struct MorphologyMaximum {
    double radius = 0;
  };
  struct MorphologyMinimum {
    double radius = 0;
  };
  struct ColorMatrix {
    Vec4d red{1, 0, 0, 0};
    Vec4d green{0, 1, 0, 0};
    Vec4d blue{0, 0, 1, 0};
    Vec4d alpha{0, 0, 0, 1};
    Vec4d offset{0, 0, 0, 0};
  };
  struct ColorInvert {};
  struct ColorCube {
    std::uint32_t dimension = 0;
    // dimension³ entries of RGBA, red fastest, then green, then blue
    std::shared_ptr<const std::vector<float>> data;
  };
  struct ZoomBlur {
    double amount = 0;
    Point center;
  };
  struct MotionBlur {
    double radius = 0;
    double angle = 0;  // radians
  };
  struct Sharpen {
    double amount = 0;
    double radius = 0;
  };
  struct Pixellate {
    double scale = 0;
    Point center;
  };

  using Kind =
      std::variant<RoundedRectangle, RadialGradient, LinearGradient, GaussianBlur, SourceIn, SourceOut, BlendWithMask,
                   BlendWithAlphaMask, Dissolve, Multiply, Maximum, MorphologyMaximum, MorphologyMinimum, ColorMatrix,
                   ColorInvert, ColorCube, ZoomBlur, MotionBlur, Sharpen, Pixellate>;
  Kind kind;
};

// One pass of the motion-blur cascade: its step along the direction and its weight.
struct MotionBlurPass {
  double step = 0;
  double weight = 0;

  friend bool operator==(const MotionBlurPass&, const MotionBlurPass&) = default;
};

// The passes that blur by a box of the given radius: variance radius² − 1/12, made of passes of doubling
// steps that each add their step² at weight 1/4, and a last pass for what remains.
std::vector<MotionBlurPass> motion_blur_cascade(double radius);

}  // namespace corvelin::image
