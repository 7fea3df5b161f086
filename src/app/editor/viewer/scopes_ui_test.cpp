/*
 * Builds scope buffers of chosen byte lengths to check that the three images are made together or
 * not at all, and that the viewer's scope state gives them up and is empty afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/canvas/viewer_ui.h"
#include "app/seeing/scopes.h"
#include "ui/image/image.h"

namespace corvelin::app::editor {
namespace {

seeing::ScopeImage plotted(std::uint32_t w, std::uint32_t h, std::size_t bytes) {
  seeing::ScopeImage image;
  image.width = w;
  image.height = h;
  image.pixels.assign(bytes, 0x80);
  return image;
}

seeing::Scopes scopes_of(std::size_t parade_bytes) {
  seeing::Scopes s;
  s.waveform = plotted(4, 2, 4 * 2 * 4);
  s.parade = plotted(4, 2, parade_bytes);
  s.vectorscope = plotted(2, 2, 2 * 2 * 4 + 3);  // trailing bytes are not a pixel and do no harm
  s.luma = 0.25;
  s.fingerprint = 42;
  return s;
}

TEST(ScopeImagesOf, AShortBufferGivesNoImagesAtAll) {
  // 31 bytes hold 7 whole pixels where 4 x 2 needs 8, so the parade fails and takes the two good
  // images with it.
  EXPECT_EQ(ScopeImages::of(scopes_of(4 * 2 * 4 - 1)), nullptr);
  EXPECT_EQ(ScopeImages::of(scopes_of(0)), nullptr);
  const std::shared_ptr<const ScopeImages> made = ScopeImages::of(scopes_of(4 * 2 * 4));
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->waveform && made->parade && made->vectorscope);
  EXPECT_EQ(made->luma, 0.25);
  EXPECT_EQ(made->fingerprint, 42u);
}

TEST(ScopesUiState, HandsBackAllThreeImagesAndSummarisesTheReadsShown) {
  ScopesUi empty;
  EXPECT_EQ(empty.summary(), std::nullopt);
  EXPECT_TRUE(std::move(empty).into_images().empty());

  ScopesUi scopes;
  scopes.images = ScopeImages::of(scopes_of(4 * 2 * 4));
  // With two samples the expected p50 is the upper one, 3.0, not the average of 2.0.
  scopes.reading_ms = {1.f, 3.f};
  scopes.maths_ms = {0.5f, 0.5f};
  scopes.waiting_count = 3;
  EXPECT_EQ(scopes.summary(),
            "2 scopes drawn, 3 frames passed over, reading p50 3.0 / p95 3.0 ms, the maths p50 0.5 / p95 0.5 ms");
  const auto images = std::move(scopes).into_images();
  ASSERT_EQ(images.size(), 3u);
  // Reading the moved-from object is meaningful here because into_images assigns it a fresh
  // ScopesUi before returning.
  EXPECT_FALSE(scopes.images);
  EXPECT_TRUE(scopes.reading_ms.empty());
}

}  // namespace
}  // namespace corvelin::app::editor
