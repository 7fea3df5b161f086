#pragma once
// A tree of point-wise work that one fused pass draws: compositing, colour kernels, generators and clips
// over reads of inputs. The frame compiler builds it from an image tree, splits it when it would need more
// than one pass can hold, and emits it as a fused program (fused_program.h).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "media/image/geometry.h"
#include "media/image/kernels/op.h"
#include "media/image/kernels/vec4.h"
#include "media/image/view.h"

namespace corvelin::image {

struct Expr {
  struct Clear {};
  struct Read {
    View view;
  };
  struct Kernel {
    Op op = Op::read;
    std::vector<Vec4> params;
    std::vector<Expr> children;  // the op reads the first three
    std::uint32_t lut_size = 0;
    std::shared_ptr<const std::vector<float>> lut;  // a colour cube, else null
    Rect rect;                                      // the integral rectangle it is evaluated over
  };
  struct Generator {
    Op op = Op::rounded_rectangle;
    std::array<Vec4, 3> params{};
    std::optional<Affine> map;  // the point is mapped through it before the generator reads it
    Rect rect;
  };
  // The child times the coverage of the point (or of the mapped point) in `rect`.
  struct Clip {
    std::unique_ptr<Expr> child;
    Rect rect;
    std::optional<Affine> map;
  };

  std::variant<Clear, Read, Kernel, Generator, Clip> kind;
};

// What one fused pass holds at most.
struct ExprCounts {
  std::size_t samplers = 0;
  std::size_t params = 0;
  std::size_t luts = 0;

  friend auto operator<=>(const ExprCounts&, const ExprCounts&) = default;
};

inline constexpr ExprCounts kFusedLimits{8, 96, 1};

ExprCounts counts(const Expr& e);

// Following clips down from e: the kernel or generator reached, else null.
Expr* kernels_mut(Expr& e);

Expr clip_of(Expr child, const Rect& rect, std::optional<Affine> map = std::nullopt);

}  // namespace corvelin::image
