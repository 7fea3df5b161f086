/*
 * Checks the Colour mode rules without drawing: the limits of the split line, the width its labels
 * need, the default for showing the scopes, and the hand-over from a running computation to a
 * newer frame. No computation runs here; the test stands in for its end by resetting the busy
 * flag.
 */
#include "app/editor/viewer/colour_view.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "media/image/backend/backend.h"

namespace corvelin::app::editor {
namespace {

TEST(SplitLabels, EachSideNeeds56Pixels) {
  struct Case {
    double width, split;
    SplitLabels labels;
  };
  // At 112 px each side gets exactly 56, which is enough. At 900 px and 0.98 the right side keeps
  // 18 px, so only the before label fits.
  const Case cases[] = {
      {900, 0.02, {false, true}},                                                         // 18 px left of the line
      {100, 0.5, {false, false}},                                                         // 50 and 50
      {112, 0.5, {true, true}},   {900, 0.98, {true, false}}, {900, 0.0, {false, true}},  // clamped to 0.02 first
      {0, 0.5, {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.split);
    EXPECT_EQ(split_labels(c.width, c.split), c.labels);
  }
}

TEST(ClampSplit, KeepsTheLineOffTheEdgesAndNaNInTheMiddle) {
  EXPECT_DOUBLE_EQ(clamp_split(-1), 0.02);
  EXPECT_DOUBLE_EQ(clamp_split(1.5), 0.98);
  EXPECT_DOUBLE_EQ(clamp_split(0.3), 0.3);
  EXPECT_DOUBLE_EQ(clamp_split(std::numeric_limits<double>::quiet_NaN()), 0.5);
  EXPECT_DOUBLE_EQ(clamp_split(-std::numeric_limits<double>::infinity()), 0.02);
}

TEST(ScopesShown, AbsentCountsAsShown) {
  EXPECT_TRUE(scopes_shown(std::nullopt));
  EXPECT_TRUE(scopes_shown(true));
  EXPECT_FALSE(scopes_shown(false));
}

// Frames are told apart by texture; the pixels never matter here.
playback::FrameTexture texture() {
  struct Blank final : image::Texture {
    Blank() : image::Texture(2, 2, image::TextureFormat::rgba8) {}
    bool valid() const override { return true; }
  };
  // Each call allocates a new object, so frames alive at the same time differ by pointer although
  // their size and format match.
  return std::make_shared<Blank>();
}

TEST(OfferFrame, OneComputationAtATimeWithTheNewestWaiting) {
  ScopesUi scopes;
  const playback::FrameTexture a = texture(), b = texture(), c = texture();
  EXPECT_EQ(offer_frame(scopes, a), ScopesOffer::start);
  EXPECT_TRUE(scopes.busy->load());
  EXPECT_EQ(offer_frame(scopes, a), ScopesOffer::same);  // the same texture twice starts one computation
  EXPECT_EQ(offer_frame(scopes, b), ScopesOffer::wait);
  EXPECT_EQ(offer_frame(scopes, b), ScopesOffer::same);  // counted once
  EXPECT_EQ(offer_frame(scopes, c), ScopesOffer::wait);
  EXPECT_EQ(scopes.waiting, c);
  EXPECT_EQ(scopes.waiting_count, 2u);
  scopes.busy->store(false);  // the computation is done
  // The waiting slot still holds c, but the offer is compared with the last started frame, a, and
  // busy is now clear, so c starts instead of counting as the same.
  EXPECT_EQ(offer_frame(scopes, c), ScopesOffer::start);
  EXPECT_EQ(scopes.last, c);
}

}  // namespace
}  // namespace corvelin::app::editor
