/*
 * Draws small element trees into bitmaps and checks that leaving out paint hidden by later boxes
 * does not alter the picture. A tree is built twice, once plain and once wrapped in Veiled as the
 * reference with everything painted, and the bitmaps must match pixel for pixel. Other tests read
 * the cover rectangles of a drawn root directly, or copy the target halfway through painting to
 * see what was drawn before a card. Bitmaps under comparison start from a stale pixel value, so an
 * area wrongly left unpainted shows up as a difference.
 */
#include "ui/elements/styled_element.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/elements/canvas.h"
#include "ui/elements/text_element.h"
#include "ui/image/asset_source.h"
#include "ui/image/image_element.h"
#include "ui/image/surface.h"
#include "ui/image/svg_icon.h"
#include "ui/paint/bitmap.h"
#include "ui/paint/painter.h"
#include "ui/paint/path.h"
#include "ui/style/colour.h"
#include "ui/testing/test_fonts.h"
#include "ui/testing/veiled.h"
#include "ui/widgets/animation.h"
#include "ui/window/frame.h"

namespace corvelin::ui {
namespace {

using testing::Veiled;

using CoverWrap = std::function<AnyElement(Div)>;
using CoverTree = std::function<AnyElement(const CoverWrap&)>;

// The two wraps a tree can be built with. A tree passes its boxes through the wrap it is given,
// root included, so one description yields both the drawing under test and its reference.
AnyElement plain_box(Div d) { return AnyElement(std::move(d)); }
AnyElement veiled_box(Div d) { return AnyElement(Veiled(AnyElement(std::move(d)))); }

constexpr Size<float> kCoverSize{60, 40};
constexpr std::uint32_t kStalePixel = 0x5533AA77;  // what the target held before the frame

// Lays the tree out at 60 x 40 units and paints it at the given scale, so a scale of 1.25 needs a
// bitmap of 75 x 50 pixels. The image starts filled with kStalePixel: a pixel that neither the
// clear nor a box paints keeps that value and gives itself away in the comparison.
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
         // The header takes 8 of the 40 units and leaves 32 for the row, whose panels are 15 and
         // 45 wide. The last panel's padding of 3 leaves 39 x 26 for its rounded child, so a rim
         // of the panel and its child's corners still need the panel's fill.
         return w(opaque_panel(0x0A0A0A)
                      .size_full()
                      .flex()
                      .flex_col()
                      .child(w(opaque_panel(0x111111).h(8).w_full()))
                      .child(w(div()
                                   .flex_1()
                                   .flex()
                                   .flex_row()
                                   .child(w(opaque_panel(0x222222).w(15).h_full()))
                                   .child(w(opaque_panel(0x070707).flex_1().h_full().padding(3).child(
                                       w(opaque_panel(0x336699).size_full().rounded(4))))))));
       }},
      {"a border and a see-through child over a fill",
       [](const CoverWrap& w) {
         // The border has alpha 0x80 and lets the fill under it show, so the fill may not stop at
         // the border. The green child is see-through as well: of everything inside, only the
         // opaque 10 x 10 box hides what lies below.
         return w(opaque_panel(0x0A0A0A)
                      .size_full()
                      .border(2)
                      .border_colour(rgba(0xFF000080))
                      .padding(2)
                      .child(w(div().size_full().bg(rgba(0x00FF0080)).child(w(opaque_panel(0x123456).w(10).h(10))))));
       }},
      {"below full opacity, in the child and in the parent",
       [](const CoverWrap& w) {
         // The two children take x 0 to 40 and leave the rest to the root's fill. The second holds
         // an opaque box that fills it, yet that box is painted at its parent's 0.6, so neither it
         // nor its parent may count as cover for the root.
         return w(opaque_panel(0x0A0A0A)
                      .size_full()
                      .flex()
                      .flex_row()
                      .child(w(opaque_panel(0x445566).w(20).h_full().opacity(0.5f)))
                      .child(w(opaque_panel(0x202020).w(20).h_full().opacity(0.6f).child(
                          w(opaque_panel(0xAA8800).size_full())))));
       }},
      {"a hidden child and a rounded one",
       [](const CoverWrap& w) {
         // If the hidden white child counted as cover, the root's fill would be left out where
         // nothing replaces it. The rounded child does cover the middle, but its corners of radius
         // 6 need the root's fill behind them.
         return w(opaque_panel(0x0A0A0A)
                      .size_full()
                      .relative()
                      .child(w(opaque_panel(0xFFFFFF).size_full().display_none()))
                      .child(w(opaque_panel(0x778899).size_full().rounded(6))));
       }},
      {"a clip around a child reaching past it",
       [](const CoverWrap& w) {
         // The clipping box sits at (5, 5), so its padding box starts at (6, 6) and the child
         // spans x -4 to 56 and y 1 to 41. Only the 28 x 18 inside the border may count as
         // covered; with the child's full size the root would lose its fill all around the box.
         return w(opaque_panel(0x0A0A0A).size_full().padding(5).child(
             w(opaque_panel(0x884422)
                   .w(30)
                   .h(20)
                   .relative()
                   .overflow_hidden()
                   .border(1)
                   .border_colour(rgb(0xFFFFFF))
                   .child(w(opaque_panel(0x2244AA).absolute().left(-10).top(-5).w(60).h(40))))));
       }},
      {"fractional edges",
       [](const CoverWrap& w) {
         // The first panel runs from x 1.3 to 14.6, so at scale 1 both its edges fall inside a
         // pixel. A pixel covered only in part blends with what is beneath, so a cover must not
         // claim it.
         return w(
             div()
                 .size_full()
                 .flex()
                 .flex_row()
                 .padding(1.3f)
                 .child(w(opaque_panel(0x303030).w(13.3f).h(27.7f).child(w(opaque_panel(0x606060).w(7.45f).h(11.6f)))))
                 .child(w(opaque_panel(0x909090).w(21.55f).h_full())));
       }},
      {"nothing covering",
       [](const CoverWrap& w) { return w(div().size_full().child(w(opaque_panel(0x101010).w(10).h(10)))); }},
      {"a rounded card laid over panels on a dimmed backdrop",
       [](const CoverWrap& w) {
         // The backdrop's alpha of 0xB8 is 184 of 255, about 72 percent, so the panels show
         // through it and must be painted wherever the card is not. The centred card spans x 9.35
         // to 50.65 and y 6.2 to 33.8, with a gradient and a shadow partly below it.
         return w(opaque_panel(0x0A0A0A)
                      .size_full()
                      .relative()
                      .flex()
                      .flex_row()
                      .gap(2)
                      .child(w(opaque_panel(0x334455).w(22).h_full().border(1).border_colour(rgb(0xFFFFFF))))
                      .child(w(div()
                                   .flex_1()
                                   .h(30)
                                   .rounded(5)
                                   .bg(linear_gradient(90, {rgb(0xFF0000), 0}, {rgb(0x00FF00), 1}))
                                   .shadow({BoxShadow{rgba(0x000000A0), {0, 2}, 4, 0, false}})))
                      .child(w(div()
                                   .absolute()
                                   .inset(0)
                                   .flex()
                                   .items_center()
                                   .justify_center()
                                   .bg(rgba(0x000000B8))
                                   .child(w(opaque_panel(0x111111).w(41.3f).h(27.6f).rounded(6).border(1).border_colour(
                                       rgb(0x262626)))))));
       }},
      {"a card over a popover over a list, placed at fractions of a pixel",
       [](const CoverWrap& w) {
         // Eight rows of 5 fill the height of 40 exactly. Neighbouring rows differ in colour, so a
         // row left out or cut at the wrong pixel cannot pass for the one beside it, and their
         // small radii leave notches where the root shows.
         Div list = div().size_full().flex().flex_col();
         for (int i = 0; i < 8; ++i) {
           list.child(
               w(opaque_panel(0x202020 + 0x101010 * static_cast<std::uint32_t>(i % 3)).h(5).w_full().rounded(1.5f)));
         }
         // The popover spans x 3.4 to 33.6 and y 2.7 to 23.2, the card x 17.7 to 51 and y 9.35 to
         // 30.45. They overlap in part, so each hides a different piece of the list and the card
         // also hides a corner of the popover with its shadow.
         return w(
             opaque_panel(0x0A0A0A)
                 .size_full()
                 .relative()
                 .child(w(std::move(list)))
                 .child(w(opaque_panel(0x443322).absolute().left(3.4f).top(2.7f).w(30.2f).h(20.5f).rounded(4).shadow(
                     {BoxShadow{rgba(0x00000080), {0, 1}, 3, 1, false}})))
                 .child(w(opaque_panel(0x8899AA).absolute().left(17.7f).top(9.35f).w(33.3f).h(21.1f).rounded(7.5f))));
       }},
      {"cards below full opacity, their own or their parent's",
       [](const CoverWrap& w) {
         // Opacity reaches a box in two ways here: the yellow card has its own 0.7, while the blue
         // and green boxes are opaque but stand in a parent at 0.5. In both cases the rounded
         // panel below shows through and has to be painted in full.
         return w(opaque_panel(0x0A0A0A)
                      .size_full()
                      .relative()
                      .child(w(opaque_panel(0x556677).size_full().rounded(3)))
                      .child(w(opaque_panel(0xCCBB00).absolute().left(4).top(4).w(20).h(20).rounded(2).opacity(0.7f)))
                      .child(w(div()
                                   .absolute()
                                   .inset(0)
                                   .opacity(0.5f)
                                   .child(w(opaque_panel(0x336699).size_full()))
                                   .child(w(opaque_panel(0x00AA55).absolute().left(30).top(10).w(20).h(20))))));
       }},
      {"a rounded card clipping the panels that fill it, laid over a list",
       [](const CoverWrap& w) {
         // Six rows of 7 ask for 42 units in a height of 40, so the list leaves no gap below the
         // card. Adding 0x080808 per row raises the channels alike without a carry from one to the
         // next, the last row being 0x485868.
         Div list = div().size_full().flex().flex_col();
         for (std::uint32_t i = 0; i < 6; ++i) list.child(w(opaque_panel(0x203040 + 0x080808 * i).h(7).w_full()));
         // Inside its border the card is 28.3 high: 8 and 6 go to the outer panels and 14.3 to the
         // middle one. The panels are square and fill the card, so only the card's clip keeps them
         // out of its rounded corners, where the list must stay visible.
         return w(opaque_panel(0x0A0A0A)
                      .size_full()
                      .relative()
                      .child(w(std::move(list)))
                      .child(w(opaque_panel(0x111111)
                                   .absolute()
                                   .left(5.5f)
                                   .top(4.2f)
                                   .w(44.6f)
                                   .h(30.3f)
                                   .rounded(7)
                                   .overflow_hidden()
                                   .border(1)
                                   .border_colour(rgb(0x262626))
                                   .flex()
                                   .flex_col()
                                   .child(w(opaque_panel(0x0F0F0F).h(8).w_full()))
                                   .child(w(opaque_panel(0x334455).flex_1().w_full()))
                                   .child(w(opaque_panel(0x0F0F0F).h(6).w_full())))));
       }},
      {"the same card on a dimmed backdrop",
       [](const CoverWrap& w) {
         // Centring puts the card at x 7.7 and y 4.85, so its edges fall between pixels at scale
         // 1. The panels stand side by side this time, 12 and 30.6 wide, and each meets two of the
         // card's rounded corners.
         return w(opaque_panel(0x556677).size_full().relative().child(
             w(div()
                   .absolute()
                   .inset(0)
                   .flex()
                   .items_center()
                   .justify_center()
                   .bg(rgba(0x000000B8))
                   .child(w(opaque_panel(0x111111)
                                .w(44.6f)
                                .h(30.3f)
                                .rounded(9)
                                .overflow_hidden()
                                .border(1)
                                .border_colour(rgb(0x262626))
                                .flex()
                                .flex_row()
                                .child(w(opaque_panel(0x0D0D0D).w(12).h_full()))
                                .child(w(opaque_panel(0x334455).flex_1().h_full())))))));
       }},
      {"a pill and a circle over a border",
       [](const CoverWrap& w) {
         // A radius of 9999 comes down to half the shorter side, 4.5 for the pill and 11.5 for the
         // circle. Offsets count from inside the border of 3, so the pill runs from x 4 to 62 over
         // the right border and the circle from y 15.5 to 38.5 over the bottom one.
         return w(div()
                      .size_full()
                      .relative()
                      .border(3)
                      .border_colour(rgba(0xFF8800C0))
                      .child(w(opaque_panel(0x777777).absolute().left(1).top(1).w(58).h(9).rounded(9999)))
                      .child(w(opaque_panel(0x999999)
                                   .absolute()
                                   .left(20.5f)
                                   .top(12.5f)
                                   .w(23)
                                   .h(23)
                                   .rounded(9999)
                                   .border(2)
                                   .border_colour(rgba(0x00000080)))));
       }},
  };
  for (const CoverCase& c : cases) {
    // Scale 0.5 puts several edges into one pixel and 1.25 moves whole units off the pixel grid,
    // for instance 5 to 6.25, so rounding of covers is tried in both directions.
    for (const float scale : {0.5f, 1.0f, 1.25f, 2.0f}) {
      // Without a background the stale pixels stand wherever the tree paints nothing. With one,
      // the clear is split around what the tree covers, and a gap between clear and cover would
      // show as kStalePixel.
      for (const std::optional<Hsla> background : {std::optional<Hsla>(), std::optional<Hsla>(rgb(0x000000))}) {
        const Bitmap full = draw_tree(c.tree, veiled_box, scale, background);
        const Bitmap left_out = draw_tree(c.tree, plain_box, scale, background);
        EXPECT_TRUE(full == left_out) << c.name << " at scale " << scale << (background ? ", cleared" : "");
      }
    }
  }
}

// A rounded box that hides its overflow clips what it holds to the inner edge of its border: beyond that
// edge it comes out as when empty (the very corner is the backdrop's, the border's arcs are whole), within
// it as its content paints, and along it the two mix by how much of each pixel the edge covers.
TEST(DivClip, ARoundedBoxClipsWhatItHoldsToItsCorners) {
  struct CornerCase {
    std::string name;
    std::function<Div()> card;  // placed at (5, 4), 40 x 30
    // The card's box less its border: with a border of 1, (5, 4) and 40 x 30 become (6, 5) and 38
    // x 28.
    Bounds inner;               // its padding box
    // The outer radii less the border, from the top left clockwise. In the last case 10 - 3 gives
    // 7 and the bottom left corner's 4 - 3 gives 1.
    Corners<float> inner_radii;
  };
  const std::vector<CornerCase> cases = {
      {"a bordered card",
       [] { return div().rounded(8).border(1).border_colour(rgb(0x8899AA)).bg(rgb(0x111111)); },
       {{6, 5}, {38, 28}},
       {7, 7, 7, 7}},
      {"rounded at the top only, without a border",
       [] { return div().rounded_top(6).bg(rgb(0x111111)); },
       {{5, 4}, {40, 30}},
       {6, 6, 0, 0}},
      {"a thick border and a corner of its own",
       [] { return div().rounded(10).rounded_bottom_left(4).border(3).border_colour(rgb(0x8899AA)); },
       {{8, 7}, {34, 24}},
       {7, 7, 7, 1}},
  };
  constexpr std::uint32_t kBackdrop = 0xFF0A0A0Au;
  for (const CornerCase& c : cases) {
    for (const float scale : {1.0f, 2.0f}) {
      // Draws the card with its content or empty, everything else being equal, so the two images
      // may differ only where the content shows.
      const auto draw = [&](bool held) {
        Div card = c.card().absolute().left(5).top(4).w(40).h(30).overflow_hidden();
        // Larger than the window on every side, so its own edges never appear and whatever bounds
        // it in the picture is the card's clip.
        if (held) card.child(opaque_panel(0xE34611).absolute().left(-10).top(-10).w(100).h(100));
        Bitmap image(Bitmap::side_for(kCoverSize.width, scale), Bitmap::side_for(kCoverSize.height, scale),
                     kStalePixel);
        Painter painter(image.target(), scale);
        AnyElement root(opaque_panel(0x0A0A0A).size_full().relative().child(std::move(card)));
        Frame frame;
        frame.draw(root, kCoverSize, painter, nullptr);
        return image;
      };
      const Bitmap held = draw(true);
      const Bitmap empty = draw(false);
      // How much of each pixel the inner edge covers: a quad of that shape, drawn opaque on nothing.
      Bitmap edge(held.width, held.height);
      {
        Painter painter(edge.target(), scale);
        Quad quad;
        // The quad is given the inner shape directly instead of being drawn through a clip, so the
        // expected edge does not depend on the clipping that is being tested.
        quad.bounds = c.inner;
        quad.background = solid(rgb(0xFFFFFF));
        quad.corner_radii = c.inner_radii;
        painter.paint_quad(quad);
      }
      const std::string where = c.name + " at scale " + std::to_string(scale);
      // The outermost pixels of the card's box, which spans x 5 to 45 and y 4 to 34: at scale 1
      // the last column is 44 and the last row 33, at scale 2 they are 89 and 67.
      const int right = static_cast<int>(45 * scale) - 1;
      const int bottom = static_cast<int>(34 * scale) - 1;
      const int left = static_cast<int>(5 * scale);
      const int top = static_cast<int>(4 * scale);
      // A corner pixel lies wholly outside the arc even for the smallest outer radius, 4: at scale
      // 1 its nearest point to the arc's centre is 3 units off both ways, a distance of 4.24. So
      // neither fill, border nor content may touch it.
      EXPECT_EQ(held.at(left, top), kBackdrop) << where;
      EXPECT_EQ(held.at(right, top), kBackdrop) << where;
      // A square corner has no arc to keep clear: the card without a border is painted right into
      // its bottom corners, so the backdrop is expected there only where the radius is above zero.
      if (c.inner_radii.bottom_left > 0) {
        EXPECT_EQ(held.at(left, bottom), kBackdrop) << where;
      }
      if (c.inner_radii.bottom_right > 0) {
        EXPECT_EQ(held.at(right, bottom), kBackdrop) << where;
      }
      for (int y = 0; y < held.height; ++y) {
        for (int x = 0; x < held.width; ++x) {
          // The white quad is opaque on an empty bitmap, so its alpha in the top byte is the share
          // of the pixel inside the inner edge, from 0 to 255.
          const std::uint32_t covered = edge.at(x, y) >> 24;
          const std::uint32_t pixel = held.at(x, y);
          if (covered == 0) {
            ASSERT_EQ(pixel, empty.at(x, y)) << where << " at " << x << ", " << y;
          } else if (covered == 255) {
            ASSERT_EQ(pixel, 0xFFE34611u) << where << " at " << x << ", " << y;
          } else {
            // Blue, green and red in turn. A mixed pixel must lie between the empty card and the
            // content, with one step of slack for rounding. Where the empty card is 0x111111, red
            // may be anything from 16 to 228, but blue is 17 on both sides and must come out at 16
            // to 18.
            for (const int shift : {0, 8, 16}) {
              const int a = static_cast<int>((empty.at(x, y) >> shift) & 0xFF);
              const int b = static_cast<int>((0xFFE34611u >> shift) & 0xFF);
              const int v = static_cast<int>((pixel >> shift) & 0xFF);
              ASSERT_GE(v, std::min(a, b) - 1) << where << " at " << x << ", " << y;
              ASSERT_LE(v, std::max(a, b) + 1) << where << " at " << x << ", " << y;
            }
          }
        }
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
    // Left, top, right and bottom in pixels, equal to units as the scale is 1. The order of the
    // rectangles counts, since whole vectors are compared.
    std::vector<CoverRect> expected;
  };
  // Rounded boxes keep two units more than their radius clear: radius 2 gives 4 to 26 across the
  // full height and 4 to 16 across the full width. Square bottom corners need no such margin, so
  // the lower edge stays at 20. The pill's radius is 10, half its height, which leaves x 12 to 18
  // and no band across the width.
  const std::vector<CoverBoxCase> cases = {
      {"an opaque fill", [] { return opaque_panel(0x101010).w(30).h(20); }, {{0, 0, 30, 20}}},
      {"a see-through fill", [] { return div().w(30).h(20).bg(rgba(0x101010F0)); }, {}},
      {"rounded corners: the cross clear of them",
       [] { return opaque_panel(0x101010).w(30).h(20).rounded(2); },
       {{4, 0, 26, 20}, {0, 4, 30, 16}}},
      {"rounded at the top only",
       [] { return opaque_panel(0x101010).w(30).h(20).rounded_top(3); },
       {{5, 0, 25, 20}, {0, 5, 30, 20}}},
      {"a pill: its middle", [] { return opaque_panel(0x101010).w(30).h(20).rounded(9999); }, {{12, 0, 18, 20}}},
      {"a see-through rounded fill", [] { return div().w(30).h(20).rounded(2).bg(rgba(0x101010F0)); }, {}},
      {"an opaque child in a box without a fill",
       [] { return div().size_full().padding(4).child(opaque_panel(0x101010).w(10).h(6)); },
       {{4, 4, 14, 10}}},
      {"children side by side",
       [] { return div().flex().flex_row().child(opaque_panel(1).w(10).h(8)).child(opaque_panel(2).w(5).h(8)); },
       {{0, 0, 15, 8}}},
      {"below full opacity",
       [] { return opaque_panel(0x101010).w(30).h(20).opacity(0.99f).child(opaque_panel(1).w(5).h(5)); },
       {}},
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
    // Asked for after the draw, as a cover is known only once the tree has been prepainted. Null
    // and a cover without rectangles both count as covering nothing.
    const OpaqueCover* cover = root.opaque_cover();
    const std::vector<CoverRect> got = cover != nullptr
                                           ? std::vector<CoverRect>(cover->rects().begin(), cover->rects().end())
                                           : std::vector<CoverRect>{};
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// A finished animation, or one that leaves the opacity alone, covers what its element covers; one fading
// the element in covers nothing until it ends.
TEST(DivCover, AnAnimatedBoxCoversAsItsElement) {
  // Draws a single frame and returns a copy of the cover's rectangles, so the result does not
  // refer to the local root. On that first frame the fading box is not yet at full opacity, while
  // the other is in the middle of its animation too but keeps its opacity.
  const auto covered = [](bool fading) {
    Bitmap image(60, 40);
    Painter painter(image.target(), 1);
    AnyElement root(
        with_animation(ElementId("rise"), opaque_panel(0x101010).w(30).h(20), Animation(0.2),
                       [fading](Div&& d, float p) { return fading ? std::move(d).opacity(p) : std::move(d); }));
    Frame frame;
    frame.draw(root, kCoverSize, painter, nullptr);
    const OpaqueCover* cover = root.opaque_cover();
    return cover != nullptr ? std::vector<CoverRect>(cover->rects().begin(), cover->rects().end())
                            : std::vector<CoverRect>{};
  };
  EXPECT_EQ(covered(false), (std::vector<CoverRect>{{0, 0, 30, 20}}));
  EXPECT_EQ(covered(true), std::vector<CoverRect>{});
}

// Answers any path with the same plus sign, so the icon case needs no files. Its strokes run from
// 5 to 19 in a 24 unit view box; at size 16 and placed at (30, 22) that is x 33.3 to 42.7 and y
// 25.3 to 34.7, well beneath the card.
struct PlusIcon final : AssetSource {
  std::optional<std::string> load(std::string_view) const override {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"black\" "
           "stroke-width=\"2\"><path d=\"M12 5v14M5 12h14\"/></svg>";
  }
  std::vector<std::string> list(std::string_view) const override { return {}; }
};

// Beneath a card placed over them, what paints before it draws nothing the card hides, whatever kind of
// drawing it is (a quad reaching past the card draws only where it shows), and the picture comes out as
// when everything is drawn in full. A canvas between them and the card sees what was drawn so far.
TEST(DivCover, WhatACardHidesIsNotDrawnBeneathIt) {
  ASSERT_TRUE(testing::register_test_fonts());
  set_asset_source(std::make_shared<PlusIcon>());
  // Icons cached by an earlier test could stand in for the ones this source supplies, so the cache
  // is emptied whenever the source changes, here and at the end.
  clear_icon_cache();
  std::vector<std::uint32_t> bands;
  // Row by row, i % 16 is the column: the left eight pixels of each row are one colour and the
  // right eight the other.
  for (int i = 0; i < 16 * 8; ++i) bands.push_back((i % 16) < 8 ? 0xFFE34611u : 0xFF3A6EA5u);
  const SharedImage picture = *Image::from_pixels(16, 8, std::move(bands));
  // Four rows of four pixels at four bytes each, hence 64 bytes and a stride of 16. The plane
  // holds a bare pointer into this vector, so the vector must stay alive and keep its size while
  // the frame is in use.
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(4 * 4 * 4, std::uint8_t{0x7A});
  const SharedPixelBuffer frame =
      std::make_shared<PixelBuffer>(kPixelFormatBgra, 4, 4, std::vector<PixelPlane>{{bytes->data(), 16}}, bytes);

  struct HiddenCase {
    std::string name;
    std::function<AnyElement()> beneath;
  };
  // Apart from the last, these drawings lie wholly beneath the card, so none of their paint is
  // needed. The last quad runs from x 0 to 100 while the card spans 10.4 to 90.4, so it must still
  // be painted at both sides.
  const std::vector<HiddenCase> cases = {
      {"a bordered box with an inset shadow",
       [] {
         return AnyElement(div()
                               .absolute()
                               .left(24)
                               .top(20)
                               .w(40)
                               .h(20)
                               .rounded(4)
                               .bg(rgb(0x2A5D8F))
                               .border(1)
                               .border_colour(rgb(0xFFFFFF))
                               .shadow({BoxShadow{rgba(0x000000C0), {0, 2}, 3, 0, true}}));
       }},
      {"a blurred shadow",
       [] {
         return AnyElement(
             div().absolute().left(30).top(24).w(20).h(10).shadow({BoxShadow{rgba(0x000000C0), {0, 1}, 3, 1, false}}));
       }},
      {"a line of text",
       [] { return AnyElement(text("Beneath").absolute().left(24).top(20).text_colour(rgb(0xFFFFFF))); }},
      {"an icon",
       [] {
         return AnyElement(svg("icons/plus.svg").absolute().left(30).top(22).size(16).text_colour(rgb(0xFFFFFF)));
       }},
      {"a picture", [&picture] { return AnyElement(img(picture).absolute().left(24).top(20).w(32).h(16)); }},
      {"a video frame", [&frame] { return AnyElement(surface(frame).absolute().left(24).top(20).w(32).h(16)); }},
      {"a path",
       [] {
         return AnyElement(canvas([](const Bounds& b, PaintContext& cx) {
                             Path triangle;
                             triangle.move_to({b.origin.x, b.bottom()});
                             triangle.line_to({b.origin.x + b.size.width / 2, b.origin.y});
                             triangle.line_to({b.right(), b.bottom()});
                             triangle.close();
                             cx.painter().fill_path(triangle, solid(rgb(0xE0C040)));
                             cx.painter().stroke_path(triangle, 1.5f, rgb(0xFFFFFF));
                           })
                               .absolute()
                               .left(28)
                               .top(20)
                               .w(30)
                               .h(20));
       }},
      {"a quad reaching past the card",
       [] { return AnyElement(div().absolute().left(0).top(26).w(100).h(10).bg(rgba(0x40C08080))); }},
  };
  constexpr Size<float> kWindow{100, 70};
  // The card's rows clear of its rounded corners: from 6.3 + 8 down to 56.3 - 8.
  const Bounds band{{10.4f, 14.3f}, {80, 34}};
  // Paints the drawing, then a canvas that copies the target, then the card. The children's order
  // is what makes the copy show the drawing before the card goes over it. Only the card is veiled
  // for the reference, and no background is passed, as the count below relies on untouched pixels
  // keeping kStalePixel.
  const auto draw = [&](const HiddenCase& c, bool veiled, float scale, Bitmap& seen) {
    Bitmap image(Bitmap::side_for(kWindow.width, scale), Bitmap::side_for(kWindow.height, scale), kStalePixel);
    Painter painter(image.target(), scale);
    AnyElement card(
        opaque_panel(0x111111).absolute().left(10.4f).top(6.3f).w(80).h(50).rounded(6).border(1).border_colour(
            rgb(0x262626)));
    AnyElement root(div()
                        .size_full()
                        .relative()
                        .child(c.beneath())
                        .child(canvas([&seen](const Bounds&, PaintContext& cx) {
                                 const PixelTarget& t = cx.painter().target();
                                 // A copy is needed because the card is painted into the same
                                 // target right afterwards. It goes row by row through row(),
                                 // without assuming that the target's rows follow each other in
                                 // memory.
                                 seen = Bitmap(t.width, t.height);
                                 for (int y = 0; y < t.height; ++y) {
                                   std::copy_n(t.row(y), t.width,
                                               seen.pixels.begin() + static_cast<std::ptrdiff_t>(y) * t.width);
                                 }
                               })
                                   .absolute()
                                   .inset(0))
                        .child(veiled ? AnyElement(Veiled(std::move(card))) : std::move(card)));
    Frame f;
    f.draw(root, kWindow, painter, nullptr);
    return image;
  };
  // How many pixels of the band the drawing so far has changed.
  const auto drawn_in_band = [&](const Bitmap& seen, float scale) {
    const PixelRect rows = snap_to_pixels(band, scale);
    int changed = 0;
    for (int y = rows.y0; y < rows.y1; ++y) {
      for (int x = rows.x0; x < rows.x1; ++x)
        changed += seen.pixels[static_cast<std::size_t>(y * seen.width + x)] != kStalePixel;
    }
    return changed;
  };
  for (const HiddenCase& c : cases) {
    for (const float scale : {1.0f, 1.5f, 2.0f}) {
      Bitmap seen_in_full;
      Bitmap seen;
      const Bitmap full = draw(c, true, scale, seen_in_full);
      const Bitmap hidden = draw(c, false, scale, seen);
      // Guards the next check: a missing glyph or an icon that failed to load would leave the band
      // untouched in both runs and pass without testing anything.
      EXPECT_GT(drawn_in_band(seen_in_full, scale), 0) << c.name << " at scale " << scale << ": draws nothing at all";
      EXPECT_EQ(drawn_in_band(seen, scale), 0) << c.name << " at scale " << scale;
      EXPECT_TRUE(full == hidden) << c.name << " at scale " << scale;
    }
  }
  // The source and the icon cache outlive this test, so both are reset to keep later tests from
  // being handed the plus sign.
  set_asset_source(nullptr);
  clear_icon_cache();
}

}  // namespace
}  // namespace corvelin::ui
