/*
 * Checks how a web composition is made ready for rendering: placing a picture inside a target
 * size, the words kept about a clip's last render, the filtering of progress counts, and the page
 * written to disk. The outcome test depends on the order of its calls, because what is remembered
 * for a clip id carries over from one call to the next. The last test writes a composition into a
 * scratch folder, prepares it plain and then styled, and reads the results back.
 */
#include "media/graphics_cache/composition_prep.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <thread>

#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/time/time.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/render/graphics/kit_style.h"

namespace corvelin::graphics_cache {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;

// The smaller of the two scale factors wins, the other side is rounded, and the spare space is
// halved, rounding down. 1920 x 1080 into 1000 x 1000 scales by 1000/1920, so the height is 562.5,
// taken as 563, and the top gap is 437 / 2 = 218. A smaller picture is scaled up too, as 3 x 3
// into 4 x 4 shows.
TEST(CompositionFit, FitsInsideTheTargetAndCentres) {
  struct Case {
    std::uint32_t w, h, tw, th;
    Fit expected;
  };
  const std::vector<Case> cases = {
      {1920, 1080, 1000, 1000, {1000, 563, 0, 218}},
      {1080, 1920, 1920, 1080, {608, 1080, 656, 0}},
      {1920, 1080, 1080, 1920, {1080, 608, 0, 656}},
      {640, 360, 640, 360, {640, 360, 0, 0}},  // already the size
      {0, 360, 640, 360, {640, 360, 0, 0}},    // no picture
      {10000, 1, 100, 100, {100, 1, 0, 49}},   // never below one pixel
      {3, 3, 4, 4, {4, 4, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(fit(c.w, c.h, c.tw, c.th), c.expected) << c.w << "x" << c.h;
}

TEST(CompositionPlaced, LeavesATargetSizedPictureAloneAndLetterboxesTheRest) {
  std::vector<std::uint8_t> red(4 * 2 * 4);
  for (std::size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = 255;
  EXPECT_EQ(*placed(red, 4, 2, 4, 2), red);
  // One byte short of 4 x 2 x 4 = 32, so the call answers an error instead of a picture.
  EXPECT_EQ(placed(std::span(red).first(31), 4, 2, 4, 2).error(), "a frame's size doesn't match its pixels");

  // 4 x 2 into 4 x 4: the picture in rows 1 and 2, clear rows above and below.
  const auto boxed = placed(red, 4, 2, 4, 4);
  ASSERT_TRUE(boxed.has_value());
  ASSERT_EQ(boxed->size(), 4u * 4 * 4);
  for (std::uint32_t y = 0; y < 4; ++y)
    for (std::uint32_t x = 0; x < 4; ++x)
      EXPECT_EQ((*boxed)[(y * 4 + x) * 4 + 3], (y == 1 || y == 2) ? 255 : 0) << x << "," << y;

  // 8 x 4 into 4 x 4: resampled to 4 x 2, still opaque red with no colour above its alpha.
  std::vector<std::uint8_t> wide(8 * 4 * 4);
  for (std::size_t i = 0; i < wide.size(); i += 4) wide[i] = wide[i + 3] = 255;
  const auto shrunk = placed(wide, 8, 4, 4, 4);
  ASSERT_TRUE(shrunk.has_value());
  // Row 1 is the first picture row, since the 4 - 2 = 2 spare rows are split evenly.
  EXPECT_EQ((*shrunk)[(1 * 4 + 1) * 4 + 0], 255);
  EXPECT_EQ((*shrunk)[(1 * 4 + 1) * 4 + 3], 255);
  EXPECT_EQ((*shrunk)[(0 * 4 + 1) * 4 + 3], 0);
}

TEST(CompositionOutcomes, RefusedAddressesBecomeTheNoteAndCancelledChangesNothing) {
  EXPECT_EQ(refused_words({}), std::nullopt);
  EXPECT_EQ(refused_words({"https://a.example/1", "https://b.example/2", "http://c.example/3"}),
            "Rendered offline: it asks for https://a.example/1, https://b.example/2, http://c.example/3, which the "
            "render refused (graphics render with the network shut). Embed what it needs in the composition.");
  // Three addresses are named and the rest counted, so five give three names and "2 more".
  EXPECT_EQ(refused_words({"https://a/1", "https://a/2", "https://a/3", "https://a/4", "https://a/5"}),
            "Rendered offline: it asks for https://a/1, https://a/2, https://a/3 and 2 more, which the render refused "
            "(graphics render with the network shut). Embed what it needs in the composition.");

  const std::string clip = "clip_outcome";
  remember(clip, std::vector<std::string>{"https://a/1"});
  EXPECT_EQ(note(clip), refused_words({"https://a/1"}));
  remember(clip, unexpected(std::string("the page broke")));
  EXPECT_EQ(failure(clip), "the page broke");
  EXPECT_EQ(note(clip), refused_words({"https://a/1"}));  // a failure leaves the note
  // Cancelling is told apart by its text alone, and the earlier failure stays.
  remember(clip, unexpected(std::string("cancelled")));
  EXPECT_EQ(failure(clip), "the page broke");
  // A success with nothing refused clears both the failure and the note.
  remember(clip, std::vector<std::string>{});
  EXPECT_EQ(failure(clip), std::nullopt);
  EXPECT_EQ(note(clip), std::nullopt);
}

TEST(CompositionProgress, OnlyRisingCountsPassFromAnyNumberOfThreads) {
  std::mutex lock;
  std::vector<std::int64_t> seen;
  // The lock guards the vector but not the order: if the passer compared a count and called on
  // without holding other threads back, 8 could be stored before 7 and the rising check below
  // would fail.
  const graphics::Progress passer = onward([&](std::int64_t done, std::int64_t total) {
    EXPECT_EQ(total, 2000);
    const std::lock_guard hold(lock);
    seen.push_back(done);
  });
  // 5 goes through; 3 is lower and the second 5 is equal, so both are dropped.
  passer(5, 2000);
  passer(3, 2000);
  passer(5, 2000);
  std::thread a([&] {
    for (std::int64_t i = 0; i < 2000; i += 2) passer(i, 2000);
  });
  std::thread b([&] {
    for (std::int64_t i = 1; i < 2000; i += 2) passer(i, 2000);
  });
  a.join();
  b.join();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 5);
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  // 1999 is the highest count sent, so nothing can have overtaken it, whichever thread ends last.
  EXPECT_EQ(seen.back(), 1999);
}

// A visual clip of a composition file in a project folder.
graphics::GraphicJob visual_job(const fs::path& project, std::string_view stored, std::int64_t frames) {
  GraphicContent graphic;
  graphic.template_name = "hyperframes";
  graphic.propsJSON = fmt::format(R"({{"composition":"{}","renderer":"webkit"}})", stored);
  SceneClip clip;
  // The clip's times are zero and one second, so a page duration of 2.5 seconds can't come from
  // them.
  clip.clip = Clip::create(ClipContent::graphic(graphic), Time{}, Time{Time::per_second});
  clip.clip.id = "clip_prepared";
  graphics::SceneGraphic made;
  made.width = 320;
  made.height = 180;
  // A tenth of a second per frame, so 25 frames last 2.5 seconds.
  made.frame_duration = Time::per_second / 10;
  made.frames = frames;
  auto scene = std::make_shared<RenderScene>();
  scene->folder = std::make_shared<const project_folder::ProjectFolder>(project_folder::ProjectFolder::create(project));
  return graphics::GraphicJob{clip, made, scene};
}

TEST(CompositionPrepare, WritesThePageWithItsDurationGlassAndKitStyle) {
  const ScratchFolder folder("prepare");
  fs::create_directories(folder.path() / "visuals");
  // The unnamed stream closes at the end of the statement, so the file is complete before prepare
  // reads it.
  std::ofstream(folder.path() / "visuals" / "a.html")
      << R"(<html><head></head><body><div data-composition-id="a"><p>Hi https://x.example/a.png</p>)"
      << R"(<img src="https://x.example/a.png"></div></body></html>)";
  graphics::GraphicJob job = visual_job(folder.path(), "visuals/a.html", 25);
  const auto prepared = prepare(job, folder.path() / "out");
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  EXPECT_EQ(prepared->index, folder.path() / "out" / "index.html");
  EXPECT_EQ(prepared->width, 1920);  // declares no size
  EXPECT_EQ(prepared->height, 1080);
  // The address stands twice in the page, as text and as an image source, and is listed once.
  EXPECT_EQ(prepared->remote_urls, (std::vector<std::string>{"https://x.example/a.png"}));
  const std::string page = *read_whole_file(prepared->index);
  EXPECT_NE(page.find(R"(data-duration="2.5")"), std::string::npos) << page;
  EXPECT_NE(page.find("data-no-timeline"), std::string::npos);
  EXPECT_EQ(page.find("data-nimbrello-glass"), std::string::npos);

  job.graphic.glass = graphics::GraphicGlass{};
  auto kit = kit_style::KitStyle::create("--brand-accent: #ff0000;", {});
  ASSERT_TRUE(kit.has_value());
  // The kit style goes on a copy of the scene, which then replaces the job's.
  auto scene = std::make_shared<RenderScene>(*job.scene);
  scene->kit_style = std::make_shared<const kit_style::KitStyle>(*kit);
  job.scene = scene;
  const auto styled = prepare(job, folder.path() / "styled");
  ASSERT_TRUE(styled.has_value()) << styled.error();
  const std::string styled_page = *read_whole_file(styled->index);
  EXPECT_NE(styled_page.find(kGlassBlock), std::string::npos);
  EXPECT_NE(styled_page.find("--brand-accent: #ff0000;"), std::string::npos);

  EXPECT_EQ(prepare(visual_job(folder.path(), "visuals/none.html", 1), folder.path() / "x").error(),
            "the composition visuals/none.html can't be read (No such file or directory)");
  // Only the template name differs from the job that just succeeded, so the refusal rests on it.
  graphics::GraphicJob card = job;
  std::get<GraphicContent>(card.clip.clip.content.value).template_name = "sectionCard";
  EXPECT_EQ(prepare(card, folder.path() / "x").error(), "not a HyperFrames visual");
}

}  // namespace
}  // namespace corvelin::graphics_cache
