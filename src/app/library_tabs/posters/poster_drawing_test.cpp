// A pack template's kit poster rendered for real by the confined browser, handed back to the cache and found
// as the tile's picture; skipped without a browser, failed under CI.

#include "app/library_tabs/posters/poster_drawing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include <fmt/format.h>

#include "core/graphic_templates/pack_templates.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/render/graphics/kit_style.h"
#include "media/web/testing/web_test_support.h"
#include "media/web/web_bridge.h"

namespace corvelin::app::library_tabs::posters {
namespace {

namespace fs = std::filesystem;

// The width and height in a PNG file's header.
std::pair<std::uint32_t, std::uint32_t> png_size(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // Zeroed first, so a file that is missing gives a size of 0 by 0 instead of stray bytes.
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  // PNG numbers are stored with the high byte first: the bytes 0, 0, 5, 0 make 5 * 256 = 1280.
  auto big = [&](int at) {
    return (std::uint32_t{header[at]} << 24) | (std::uint32_t{header[at + 1]} << 16) |
           (std::uint32_t{header[at + 2]} << 8) | header[at + 3];
  };
  // The 8-byte signature and the header chunk's 4-byte length and 4-byte type come before the
  // width at 16; the height follows at 20.
  return {big(16), big(20)};
}

TEST(PosterDrawing, AKitPosterRenderedOffTheMainThreadBecomesTheTilesPicture) {
  web::set_main_thread_serves(true);
  ASSERT_FALSE(packs::graphics().empty());
  const graphic_templates::GraphicTemplate& graphic = packs::graphics().front();
  corvelin::testing_support::ScratchFolder scratch("poster-drawing");
  PosterCache cache(scratch.path() / "graphic-posters", true);
  // The kit is set before the cache is asked, because the job carries the style that draw hands to
  // the renderer.
  cache.set_kit(kit_style::KitStyle::create("--brand-accent: #E5484D;\n--brand-primary: #0B5FFF;", {}));
  PosterAnswer asked = cache.picture(graphic);
  ASSERT_TRUE(asked.job);

  // The prepared inputs are checked before a browser is required, so these expectations run on
  // machines without one too.
  const PosterDrawing drawing = drawing_for(graphic, *asked.job);
  EXPECT_EQ(drawing.scratch, fs::temp_directory_path() / fmt::format("nimbrello-poster-{}-{}", ::getpid(), graphic.id));
  EXPECT_EQ(drawing.at, graphic.poster.at);
  EXPECT_EQ(drawing.composition, graphic.composition);
  EXPECT_TRUE(drawing.variables.starts_with("{")) << drawing.variables;

  CORVELIN_REQUIRE_BROWSER();
  // The lambda holds drawing by reference, which works because the result is waited for here while
  // drawing is still in scope.
  const Result<void, std::string> drawn = web::testing_support::off_main([&] { return draw(drawing); });
  ASSERT_TRUE(drawn.has_value()) << drawn.error();
  EXPECT_FALSE(fs::exists(drawing.scratch)) << "the scratch folder goes after the render";
  EXPECT_EQ(png_size(drawing.job.path).first, kPosterWidth);
  // Two checks catch two ways of naming a leftover: "a.png.tmp" fails on its extension, and
  // "a.tmp.png" passes that but has a stem, "a.tmp", with an extension of its own.
  for (const auto& entry : fs::directory_iterator(drawing.job.path.parent_path())) {
    EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
    EXPECT_EQ(entry.path().stem().extension(), "") << "no temporary file left: " << entry.path();
  }
  // The cache has to be told of the result before it is asked again; the second answer then names
  // the drawn file and carries no job.
  cache.finished(drawing.job, drawn);
  EXPECT_EQ(cache.picture(graphic), (PosterAnswer{drawing.job.path, true, false, std::nullopt}));
}

}  // namespace
}  // namespace corvelin::app::library_tabs::posters
