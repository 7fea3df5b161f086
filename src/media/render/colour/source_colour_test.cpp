/*
 * Checks which encodings add the conversion kernel, then runs that kernel directly on two pixels.
 */
#include "media/render/colour/source_colour.h"

#include <gtest/gtest.h>

#include <vector>

#include "media/image/kernels/point_ops.h"

namespace corvelin {
namespace {

using image::Image;
using image::Node;

TEST(SourceColour, OnlySrgbSourcesAreConverted) {
  const Image source = Image::color(RGBA{0.5, 0.5, 0.5, 1});
  for (const auto encoding : {std::optional<SourceEncoding>{}, std::optional{SourceEncoding::bt709}}) {
    const Image same = source_colour::converted(source, encoding);
    // The same node, not merely an equal one: nothing was wrapped around the source.
    EXPECT_EQ(same.shared_node(), source.shared_node());
  }
  const Image converted = source_colour::converted(source, SourceEncoding::srgb);
  const Node::Kernel* kernel = converted.as<Node::Kernel>();
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(kernel->op, image::Op::srgb_to_working);
  EXPECT_TRUE(kernel->params.empty());
  ASSERT_EQ(kernel->inputs.size(), 1u);
  EXPECT_EQ(kernel->inputs[0].shared_node(), source.shared_node());
}

TEST(SourceColour, SrgbKernelKeepsClearPixelsAndLiftsMidGrey) {
  image::Pixels in{};
  const float clear[4] = {0.1f, 0.2f, 0.3f, 0};
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
  for (int ch = 0; ch < 4; ++ch) {
    // Values are stored by channel, then pixel: the clear pixel is 0 and the grey one 1.
    in.c[ch][0] = clear[ch];
    in.c[ch][1] = grey[ch];
  }
  image::Pixels out{};
  const std::vector<image::Vec4> params(8);
  image::point_kernel(image::Op::srgb_to_working)(image::KernelArgs{&in, &in, &in, params.data(), nullptr, 2}, out);
  // At alpha 0 the colour must come back exactly, hence no tolerance.
  for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(out.c[ch][0], clear[ch]);
  // Decoding raises to 2.4 and the working encoding to 1/2.4, which cancel: 0.5 becomes about
  // 0.526.
  for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(out.c[ch][1], (0.5 + 0.055) / 1.055, 1e-6);
  EXPECT_EQ(out.c[3][1], 1);
}

}  // namespace
}  // namespace corvelin
