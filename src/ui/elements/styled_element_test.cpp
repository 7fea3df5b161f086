#include "ui/elements/styled_element.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/paint/bitmap.h"
#include "ui/paint/painter.h"
#include "ui/style/colour.h"
#include "ui/testing/veiled.h"
#include "ui/window/frame.h"

namespace corvelin::ui {
namespace {

using testing::Veiled;

using CoverWrap = std::function<AnyElement(Div)>;
using CoverTree = std::function<AnyElement(const CoverWrap&)>;

AnyElement plain_box(Div d) { return AnyElement(std::move(d)); }
AnyElement veiled_box(Div d) { return AnyElement(Veiled(AnyElement(std::move(d)))); }

constexpr Size<float> kCoverSize{60, 40};
constexpr std::uint32_t kStalePixel = 0x5533AA77;  // what the target held before the frame

Bitmap draw_tree(const CoverTree& tree, const CoverWrap& wrap, float scale, std::optional<Hsla> background) {
  Bitmap image(Bitmap::side_for(kCoverSize.width, scale), Bitmap::side_for(kCoverSize.height, scale), kStalePixel);
  Painter painter(image.target(), scale);
  AnyElement root = tree(wrap);
  Frame frame;
  frame.draw(root, kCoverSize, painter, nullptr, nullptr, background);
  return image;
}

Div opaque_panel(std::uint32_t colour) { return div().bg(rgb(colour)); }

// Boxes beneath what their children cover leave their fill out there, and the frame leaves out clearing
// what the tree covers: the pixels come out as when every fill and the whole clear are painted.
TEST(DivCover, TreesPaintAsWithEveryFillInFull) {
  struct CoverCase {
    std::string name;
    CoverTree tree;
  };
  const std::vector<CoverCase> cases = {
      {"panels in a column and a row",
       [](const CoverWrap& w) {
         return w(opaque_panel(0x0A0A0A).size_full().flex().flex_col()
                      .child(w(opaque_panel(0x111111).h(8).w_full()))
                      .child(w(div().flex_1().flex().flex_row()
                                   .child(w(opaque_panel(0x222222).w(15).h_full()))
                                   .child(w(opaque_panel(0x070707).flex_1().h_full().padding(3).child(
                                       w(opaque_panel(0x336699).size_full().rounded(4))))))));
       }},
      {"a border and a see-through child over a fill",
       [](const CoverWrap& w) {
         return w(opaque_panel(0x0A0A0A).size_full().border(2).border_colour(rgba(0xFF000080)).padding(2)
                      .child(w(div().size_full().bg(rgba(0x00FF0080)).child(w(opaque_panel(0x123456).w(10).h(10))))));
       }},
      {"below full opacity, in the child and in the parent",
       [](const CoverWrap& w) {
         return w(opaque_panel(0x0A0A0A).size_full().flex().flex_row()
                      .child(w(opaque_panel(0x445566).w(20).h_full().opacity(0.5f)))
                      .child(w(opaque_panel(0x202020).w(20).h_full().opacity(0.6f).child(w(opaque_panel(0xAA8800).size_full())))));
       }},
      {"a hidden child and a rounded one",
       [](const CoverWrap& w) {
         return w(opaque_panel(0x0A0A0A).size_full().relative()
                      .child(w(opaque_panel(0xFFFFFF).size_full().display_none()))
                      .child(w(opaque_panel(0x778899).size_full().rounded(6))));
       }},
      {"a clip around a child reaching past it",
       [](const CoverWrap& w) {
         return w(opaque_panel(0x0A0A0A).size_full().padding(5).child(
             w(opaque_panel(0x884422).w(30).h(20).relative().overflow_hidden().border(1).border_colour(rgb(0xFFFFFF))
                   .child(w(opaque_panel(0x2244AA).absolute().left(-10).top(-5).w(60).h(40))))));
       }},
      {"fractional edges",
       [](const CoverWrap& w) {
         return w(div().size_full().flex().flex_row().padding(1.3f)
                      .child(w(opaque_panel(0x303030).w(13.3f).h(27.7f).child(w(opaque_panel(0x606060).w(7.45f).h(11.6f)))))
                      .child(w(opaque_panel(0x909090).w(21.55f).h_full())));
       }},
      {"nothing covering", [](const CoverWrap& w) { return w(div().size_full().child(w(opaque_panel(0x101010).w(10).h(10)))); }},
  };
  for (const CoverCase& c : cases) {
    for (const float scale : {1.0f, 1.25f, 2.0f}) {
      for (const std::optional<Hsla> background : {std::optional<Hsla>(), std::optional<Hsla>(rgb(0x000000))}) {
        const Bitmap full = draw_tree(c.tree, veiled_box, scale, background);
        const Bitmap left_out = draw_tree(c.tree, plain_box, scale, background);
        EXPECT_TRUE(full == left_out) << c.name << " at scale " << scale << (background ? ", cleared" : "");
      }
    }
  }
}

// What a box says it covers, once prepainted: its own opaque square fill and what its children cover,
// cut to its clip; nothing below full opacity.
TEST(DivCover, WhatABoxCovers) {
  struct CoverBoxCase {
    std::string name;
    std::function<Div()> tree;
    std::vector<CoverRect> expected;
  };
  const std::vector<CoverBoxCase> cases = {
      {"an opaque fill", [] { return opaque_panel(0x101010).w(30).h(20); }, {{0, 0, 30, 20}}},
      {"a see-through fill", [] { return div().w(30).h(20).bg(rgba(0x101010F0)); }, {}},
      {"rounded corners", [] { return opaque_panel(0x101010).w(30).h(20).rounded(2); }, {}},
      {"an opaque child in a box without a fill",
       [] { return div().size_full().padding(4).child(opaque_panel(0x101010).w(10).h(6)); }, {{4, 4, 14, 10}}},
      {"children side by side", [] { return div().flex().flex_row().child(opaque_panel(1).w(10).h(8)).child(opaque_panel(2).w(5).h(8)); },
       {{0, 0, 15, 8}}},
      {"below full opacity", [] { return opaque_panel(0x101010).w(30).h(20).opacity(0.99f).child(opaque_panel(1).w(5).h(5)); }, {}},
      {"hidden", [] { return opaque_panel(0x101010).w(30).h(20).display_none(); }, {}},
      {"a child cut by the clip",
       [] {
         return div().w(30).h(20).relative().overflow_hidden().border(2).child(
             opaque_panel(1).absolute().left(-5).top(-5).w(50).h(50));
       },
       {{2, 2, 28, 18}}},
  };
  for (const CoverBoxCase& c : cases) {
    Bitmap image(60, 40);
    Painter painter(image.target(), 1);
    AnyElement root(c.tree());
    Frame frame;
    frame.draw(root, kCoverSize, painter, nullptr);
    const OpaqueCover* cover = root.opaque_cover();
    const std::vector<CoverRect> got =
        cover != nullptr ? std::vector<CoverRect>(cover->rects().begin(), cover->rects().end()) : std::vector<CoverRect>{};
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace corvelin::ui
