/*
 * Walks one cache from no kit, through a kit with one poster on disk, to a dropped and then a
 * failed render, comparing the read-out after each step. The steps build on each other: the second
 * job can be handed out since the late answer freed the turn without recording a failure.
 */
#include "app/library_tabs/posters/graphics_preview.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/graphic_templates/pack_templates.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/render/graphics/kit_style.h"

namespace corvelin::app::library_tabs::posters {
namespace {

TEST(GraphicsPreview, TheReadOutFollowsThePreviewPostersAndTheirRenders) {
  corvelin::testing_support::ScratchFolder scratch("graphics-preview");
  EXPECT_EQ(graphics_preview_dump(nullptr), "none");
  PosterCache cache(scratch.path(), true);
  EXPECT_EQ(graphics_preview_dump(&cache), "kit none [lower-third=plain stat=plain] busy false");

  cache.set_kit(kit_style::KitStyle::create("--brand-accent: #2A7BF0;", {}));
  const std::string key = cache.style()->digest.substr(0, 12);
  const auto* lower = packs::graphic("lower-third");
  const auto* stat = packs::graphic("stat");
  ASSERT_TRUE(lower && stat);
  // Existence is what the cache looks for, not content, so three letters will do as the finished
  // kit poster.
  std::ofstream(scratch.path() / kit_poster_name(*lower, cache.style()->css)) << "png";
  EXPECT_EQ(graphics_preview_dump(&cache), "kit " + key + " [lower-third=kit stat=plain-making] busy false");

  // The stat's render, handed out, comes back after the sheet closed: dropped, and the turn is free again.
  const std::optional<PosterJob> job = cache.picture(*stat).job;
  ASSERT_TRUE(job);
  // Handing out the job changes the busy flag but not the stat's state, which read plain-making
  // before it was asked for.
  EXPECT_EQ(graphics_preview_dump(&cache), "kit " + key + " [lower-third=kit stat=plain-making] busy true");
  preview_drawn(&cache, false, *job, std::string("late"));
  EXPECT_EQ(graphics_preview_dump(&cache), "kit " + key + " [lower-third=kit stat=plain-making] busy false");

  // With the sheet open a failure is recorded and logged; without a cache nothing happens.
  const std::optional<PosterJob> again = cache.picture(*stat).job;
  ASSERT_TRUE(again);
  ::testing::internal::CaptureStderr();
  preview_drawn(&cache, true, *again, std::string("the page did not load"));
  preview_drawn(nullptr, true, *again, std::string("ignored"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "corvelin-app: the " + stat->full_id() + " poster failed: the page did not load\n");
  // The state is failed and busy is false: `finished` clears the turn on an error too.
  EXPECT_EQ(graphics_preview_dump(&cache), "kit " + key + " [lower-third=kit stat=failed] busy false");
}

}  // namespace
}  // namespace corvelin::app::library_tabs::posters
