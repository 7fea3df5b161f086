/*
 * Checks the id lookup and the painting of single frames. The quads helper runs draw against a
 * Recorder and returns the recorded quads in paint order, so the tests pick shapes by index: the
 * five of the camera shot come first wherever a kind starts with it, and what the kind adds
 * follows. An index or count here therefore changes whenever a Frame method gains, loses or
 * reorders a quad.
 */
#include "app/motion_preview/motion_preview.h"

#include <gtest/gtest.h>

#include "app/drawing/recorder.h"

namespace corvelin::app::motion_preview {
namespace {

using drawing::Quad;
using drawing::Recorder;
using drawing::Rect;

// The origin is off zero and differs in x and y, so a shape that misses the origin or swaps the
// axes lands in the wrong place.
constexpr Rect kTile{10, 20, 160, 90};

// Besides the known ids, the cases pin the edges: a wrong case or an empty key falls back to
// OtherEffect within the effect group, but gives none for a transition in the wrong case, an
// unknown group or an id without a colon.
TEST(PreviewFor, MapsGroupAndKeyExactly) {
  struct Case {
    const char* id;
    std::optional<PreviewKind> kind;
  };
  const Case cases[] = {
      {"transition:dissolve", PreviewKind::Dissolve},
      {"transition:fadeToBlack", PreviewKind::FadeToBlack},
      {"transition:fadeFromBlack", PreviewKind::FadeFromBlack},
      {"transition:push", PreviewKind::Push},
      {"transition:slide", PreviewKind::Slide},
      {"transition:cutSlide", PreviewKind::CutSlide},
      {"transition:wipe", PreviewKind::Wipe},
      {"transition:zoom", PreviewKind::Zoom},
      {"effect:vignette", PreviewKind::Vignette},
      {"effect:sharpen", PreviewKind::Sharpen},
      {"effect:dropShadow", PreviewKind::DropShadow},
      {"effect:border", PreviewKind::Border},
      {"effect:roundedCorners", PreviewKind::RoundedCorners},
      {"effect:blur", PreviewKind::Blur},
      {"effect:pixelate", PreviewKind::Pixelate},
      {"light:glow", PreviewKind::Glow},
      {"light:spotlight", PreviewKind::Spotlight},
      {"camera-move:push", PreviewKind::CameraPush},
      {"camera-move:drift", PreviewKind::Drift},
      {"camera-move:whip", PreviewKind::Whip},
      {"camera-move:dollyZoom", PreviewKind::DollyZoom},
      {"effect:pitchShift", PreviewKind::PitchShift},
      {"effect:compressor", PreviewKind::Compressor},
      {"effect:sepia", PreviewKind::OtherEffect},
      {"effect:", PreviewKind::OtherEffect},
      {"effect:Blur", PreviewKind::OtherEffect},
      {"effect:blur:extra", PreviewKind::OtherEffect},
      {"camera-move:zoom", std::nullopt},
      {"Transition:dissolve", std::nullopt},
      {"light", std::nullopt},
      {"", std::nullopt},
      {"transition:Dissolve", std::nullopt},
      {"sound:compressor", std::nullopt},
      {":dissolve", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(preview_for(c.id), c.kind) << c.id;
}

// Every call also checks that draw popped each clip it pushed, so the tests using this helper
// cover clip balance for their kinds and phases.
std::vector<Quad> quads(PreviewKind kind, float t, Rect bounds = kTile) {
  Recorder r;
  draw(kind, bounds, r, t);
  EXPECT_EQ(r.clip_depth(), 0);
  return r.all<Quad>();
}

// Samples the loop's start, both ends of the ease and its middle. Fully transparent quads are
// counted too, which is why Dissolve has 5 + 7 = 12 at t = 0.
TEST(Draw, QuadCountsThroughTheLoop) {
  struct Case {
    PreviewKind kind;
    std::size_t at_0, at_03, at_05, at_07;
  };
  // The extra quads are passing ones: three streaks for CutSlide, five for Whip and one edge for
  // Wipe. Wipe's 12 at 0.3 and 0.7 also needs the ease to be exactly 0 and 1 there. Pixelate is 5
  // plus columns times rows: at 0.3, b is about 0.65, which gives 14 columns of 11.4 px and 8 rows
  // to cover 90 px.
  for (const Case& c : {Case{PreviewKind::Dissolve, 12, 12, 12, 12}, Case{PreviewKind::FadeToBlack, 6, 6, 6, 6},
                        Case{PreviewKind::CutSlide, 12, 12, 15, 12}, Case{PreviewKind::Wipe, 12, 12, 13, 12},
                        Case{PreviewKind::Vignette, 11, 11, 11, 11}, Case{PreviewKind::Sharpen, 7, 7, 7, 7},
                        Case{PreviewKind::DropShadow, 8, 8, 8, 8}, Case{PreviewKind::Border, 5, 5, 5, 5},
                        Case{PreviewKind::RoundedCorners, 4, 4, 4, 4}, Case{PreviewKind::Blur, 35, 35, 35, 35},
                        Case{PreviewKind::Pixelate, 5 + 26 * 15, 5 + 14 * 8, 5 + 8 * 5, 5 + 14 * 8},
                        Case{PreviewKind::Glow, 9, 9, 9, 9}, Case{PreviewKind::Spotlight, 8, 8, 8, 8},
                        Case{PreviewKind::Whip, 5, 5, 10, 5}, Case{PreviewKind::DollyZoom, 5, 5, 5, 5},
                        Case{PreviewKind::Compressor, 19, 19, 19, 19}}) {
    EXPECT_EQ(quads(c.kind, 0).size(), c.at_0) << static_cast<int>(c.kind);
    EXPECT_EQ(quads(c.kind, 0.3f).size(), c.at_03) << static_cast<int>(c.kind);
    EXPECT_EQ(quads(c.kind, 0.5f).size(), c.at_05) << static_cast<int>(c.kind);
    EXPECT_EQ(quads(c.kind, 0.7f).size(), c.at_07) << static_cast<int>(c.kind);
  }
}

TEST(Draw, TheStillShowsHalfTheTransitionAndTheCoarsestMosaic) {
  // Dissolve at t 0.5: the app window at half opacity over the shot.
  const auto dissolve = quads(PreviewKind::Dissolve, 0.5f);
  // Index 5 is the first quad after the camera's five: the app window's ground.
  EXPECT_EQ(dissolve[5].rect, kTile);
  // (The ease runs in f32, so its half way is half within a float's precision.)
  EXPECT_NEAR(dissolve[5].fill.colour.a, 0.5f, 1e-6);
  EXPECT_EQ(drawing::with_alpha(dissolve[5].fill.colour, 1), drawing::hex(0x26232F));
  // The last text line has half the window's opacity, so half of 0.5.
  EXPECT_NEAR(dissolve[11].fill.colour.a, 0.25f, 1e-6);
  // Wipe: the white edge in the middle.
  const auto wipe = quads(PreviewKind::Wipe, 0.5f);
  // The edge is 2 px wide and centred on the boundary at 80, so it starts 1 px before it.
  EXPECT_NEAR(wipe.back().rect.x, 10 + 80 - 1, 1e-4);
  EXPECT_EQ(wipe.back().rect.w, 2);
  EXPECT_EQ(wipe.back().rect.h, 90);
  EXPECT_EQ(wipe.back().fill.colour, drawing::hex(0xFFFFFF, 0.8f));
  // Pixelate: 8 columns of 20 px squares with a 1 px seam, fully opaque.
  const auto mosaic = quads(PreviewKind::Pixelate, 0.5f);
  EXPECT_EQ(mosaic[5].rect, (Rect{10, 20, 19, 19}));
  EXPECT_EQ(mosaic[5].fill.colour, drawing::hex(0x2A1E17));
  // Squares are indexed as 5 + row * 8 + column.
  EXPECT_EQ(mosaic[5 + 4].rect.x, 10 + 80);  // column 4, at the middle: in the person band, above the head
  EXPECT_EQ(mosaic[5 + 4].fill.colour, drawing::hex(0x2A1E17));
  // One row down, v is 20, past 0.2 * 90 = 18, so the same column is now the head.
  EXPECT_EQ(mosaic[5 + 8 + 4].fill.colour, drawing::hex(0x17110D));
  EXPECT_EQ(mosaic[5 + 6].fill.colour, drawing::hex(0x5C3A26));  // right of the band, upper rows
  // Up to e = 0: only the shot; from e = 1, FadeToBlack is black.
  EXPECT_EQ(quads(PreviewKind::FadeToBlack, 0.3f).back().fill.colour.a, 0);
  EXPECT_EQ(quads(PreviewKind::FadeToBlack, 0.7f).back().fill.colour.a, 1);
  EXPECT_EQ(quads(PreviewKind::FadeFromBlack, 0.3f).back().fill.colour.a, 1);
}

// At b = 1 the room is 1.45 times the tile, 232 px wide, and starts at x = -26, outside the tile.
// The person's scale cancels the zoom, so the head and body are expected at the sizes of an
// unzoomed shot.
TEST(Draw, TheDollyZoomGrowsTheRoomAndKeepsThePerson) {
  const auto q = quads(PreviewKind::DollyZoom, 0.5f);  // b = 1
  // Stops here on a wrong count, since the lines below index up to 4.
  ASSERT_EQ(q.size(), 5u);
  EXPECT_NEAR(q[0].rect.w, 1.45 * 160, 1e-9);
  EXPECT_NEAR(q[0].rect.h, 1.45 * 90, 1e-9);
  EXPECT_NEAR(q[0].rect.x, 10 + (160 - 1.45 * 160) / 2, 1e-9);
  // Head and body at the tile's own proportions, standing on the bottom edge.
  EXPECT_NEAR(q[3].rect.w, 0.16 * 160, 1e-9);
  EXPECT_NEAR(q[3].rect.h, 0.3 * 90, 1e-9);
  EXPECT_NEAR(q[3].rect.x, 10 + 0.43 * 160, 1e-9);
  EXPECT_NEAR(q[3].rect.y, 20 + 0.18 * 90, 1e-9);
  EXPECT_NEAR(q[4].radius, 0.16 * 160, 1e-9);
}

// On this tile the tops must lie between y = 29 and 101. The bars' feet are at 0.92 of the height,
// so the heights run from 0.02 to 0.82 of it.
TEST(Draw, SoundBarsStayBetweenATenthAndNineTenths) {
  for (const PreviewKind kind : {PreviewKind::PitchShift, PreviewKind::Compressor, PreviewKind::OtherEffect}) {
    for (const float t : {0.0f, 0.13f, 0.3f, 0.5f, 0.77f, 0.99f}) {
      const auto q = quads(kind, t);
      ASSERT_EQ(q.size(), 19u);
      // Starts at 1 because quad 0 is the dark ground behind the bars.
      for (std::size_t i = 1; i < q.size(); ++i) {
        EXPECT_GE(q[i].rect.y, 20 + 0.1 * 90 - 1e-9);
        EXPECT_LE(q[i].rect.y, 20 + 0.9 * 90 + 1e-9);
        EXPECT_GE(q[i].rect.h, 0.02 * 90 - 1e-9);
        EXPECT_LE(q[i].rect.h, 0.82 * 90 + 1e-9);
      }
    }
  }
}

TEST(Draw, TilesUnderTwoPixelsPaintNothing) {
  for (const PreviewKind kind : {PreviewKind::Pixelate, PreviewKind::Glow, PreviewKind::PitchShift}) {
    EXPECT_TRUE(quads(kind, 0.5f, {0, 0, 1.9, 50}).empty());
    EXPECT_TRUE(quads(kind, 0.5f, {0, 0, 50, 1.9}).empty());
    // Exactly 2 px is still painted, so the limit itself is inside the allowed range.
    EXPECT_FALSE(quads(kind, 0.5f, {0, 0, 2, 2}).empty());
  }
  // Phases outside the loop still paint within the tile's clip.
  Recorder r;
  // At 7.5 the ease is clamped to 1, so the shot is drawn at the end of its move, without streaks.
  draw(PreviewKind::Whip, kTile, r, 7.5f);
  EXPECT_EQ(r.clip_depth(), 0);
  EXPECT_FALSE(r.all<Quad>().empty());
}

}  // namespace
}  // namespace corvelin::app::motion_preview
