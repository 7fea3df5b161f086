/*
 * Checks still captures in two ways: the pixel and message helpers are called directly, while the
 * other tests serve small pages from a loopback site and capture them. Each capture runs through
 * `off_main` with the main thread marked as serving, because it refuses to run otherwise.
 * `capture` is used where the privacy switch matters and `session_capture` where it doesn't. The
 * finished PNG is read back with libpng, so its size, text entries and first pixel are judged from
 * the file as well as from the returned PageShot.
 */
#include "media/web_capture/page_capture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "core/online/privacy_switches.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/web/testing/loopback_site.h"
#include "media/web/testing/web_test_support.h"
#include "media/web/web_bridge.h"

namespace corvelin::web {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using corvelin::testing_support::ScratchFolder;
using testing_support::LoopbackSite;
using testing_support::off_main;

// The policy comes from the site itself, since a capture may reach a loopback address only when
// its options say so.
CaptureOptions options_for(const LoopbackSite& site) {
  CaptureOptions o;
  o.policy = site.policy();
  o.times.load = 5s;
  o.times.first_settle = 10s;
  return o;
}

// The text entries and size of a PNG, read back with libpng.
struct PngFacts {
  std::uint32_t width = 0, height = 0;
  std::vector<std::pair<std::string, std::string>> texts;
  // Red, green and blue of the top left pixel, without alpha.
  std::vector<std::uint8_t> first_pixel;
};
// Gives nullopt when the file can't be opened or libpng reports an error, so callers assert on the
// result before they look at the facts.
std::optional<PngFacts> read_png(const fs::path& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  PngFacts facts;
  // libpng doesn't return errors, it jumps back to this point. The structs and the file are
  // therefore released here as well as at the normal end.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return std::nullopt;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  facts.width = png_get_image_width(png, info);
  facts.height = png_get_image_height(png, info);
  png_textp text = nullptr;
  int count = 0;
  png_get_text(png, info, &text, &count);
  // An international text entry has its length in `itxt_length` and leaves `text_length` at zero;
  // the other kinds do the reverse. Taking whichever is set reads both.
  for (int i = 0; i < count; ++i)
    facts.texts.emplace_back(
        text[i].key, std::string(text[i].text, text[i].itxt_length ? text[i].itxt_length : text[i].text_length));
  // Rows are decoded from the top, so one row is enough for the top left pixel and the rest of the
  // picture is left unread.
  std::vector<std::uint8_t> row(png_get_rowbytes(png, info));
  png_read_row(png, row.data(), nullptr);
  facts.first_pixel.assign(row.begin(), row.begin() + 3);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return facts;
}

// With premultiplied colour, laying over white adds 255 - alpha to each channel. The first pixel
// has alpha 128, so 127 is added: 128 becomes 255 and each 0 becomes 127. The second has alpha 0
// and turns white, the third has alpha 255 and stays as it is. The last two bytes, 7 and 7, make
// no whole pixel and are dropped.
TEST(PageCapturePixels, PremultipliedColoursLandOnWhite) {
  const std::vector<std::uint8_t> rgba = {128, 0, 0, 128, 0, 0, 0, 0, 10, 20, 30, 255, 7, 7};
  EXPECT_EQ(rgb_over_white(rgba), (std::vector<std::uint8_t>{255, 127, 127, 255, 255, 255, 10, 20, 30}));
  EXPECT_EQ(rgba_over_white(rgba),
            (std::vector<std::uint8_t>{255, 127, 127, 255, 255, 255, 255, 255, 10, 20, 30, 255}));
  EXPECT_EQ(not_on_page("the words", std::nullopt),
            "\u201cthe words\u201d isn't on the page (its visible words were searched, ignoring spaces, case and "
            "curly quotes). Check the words, or capture without a quote.");
  // The note comes after the whole message, with one space between them.
  EXPECT_TRUE(not_on_page("x", std::string("Sign in first.")).ends_with("without a quote. Sign in first."));
}

// The same bad address is used for the first two calls. The first answer is about the app and the
// second about the address, which shows that the main thread is asked about before the address is
// checked.
TEST(PageCapture, RefusesBeforeLoadingAnything) {
  LoopbackSite site;
  site.add("/", "<title>x</title>");
  ScratchFolder scratch("page-refusals");
  PageAsk ask;
  ask.url = "not an address";
  ask.path = scratch.path() / "shot.png";
  set_main_thread_serves(false);
  auto outside = off_main([&] { return capture(ask, options_for(site)); });
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error(), "Capturing a page runs in the app.");
  set_main_thread_serves(true);
  auto bad = off_main([&] { return capture(ask, options_for(site)); });
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), page_capture::check_url("not an address").error());

  // The switches are pointed at a file in the scratch folder before one of them is changed.
  online::follow_file(online::file_in(scratch.path()));
  ASSERT_TRUE(online::set(online::Online::page_capture, false).has_value());
  ask.url = site.url("/");
  auto off = off_main([&] { return capture(ask, options_for(site)); });
  // Switched on again before the result is checked: a failing ASSERT leaves the test at once, and
  // page capture would stay off for the tests that run after it.
  ASSERT_TRUE(online::set(online::Online::page_capture, true).has_value());
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error(), online::off_line(online::Online::page_capture));
  EXPECT_EQ(site.requests_for("/"), 0u);
  EXPECT_FALSE(fs::exists(ask.path));
}

// Serves one page for each case: one far taller than the full-page limit and with a transparent
// background, one shorter than a view, one with a quote near its end, and one with a password
// field.
class StillCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    set_main_thread_serves(true);
    site.add("/tall",
             R"(<!doctype html><title>  Tall page </title><style>html,body{margin:0;background:transparent}</style>
      <div style="height:10000px"></div>)");
    site.add("/short",
             R"(<!doctype html><title>Short</title><style>body{margin:0}</style><div style="height:600px"></div>)");
    // Only 120 points follow the quote, less than half of the 450-point view used below, so the
    // page runs out before the quote can reach the middle.
    site.add("/quote", R"(<!doctype html><title>Quote</title><style>body{margin:0;font:20px/30px sans-serif}</style>
      <div style="height:3000px"></div><p id=q>The passage we came to see.</p><div style="height:120px"></div>)");
    site.add("/login", R"(<!doctype html><title>Sign in</title><form><input type=password></form>)");
  }
  // Nothing here makes the `out` folder; that is left to the capture.
  PageAsk ask_for(std::string path, std::int64_t width, bool full) {
    PageAsk ask;
    ask.url = site.url(path);
    ask.path = scratch.path() / "out" / "shot.png";
    ask.width = width;
    ask.full_page = full;
    return ask;
  }
  LoopbackSite site;
  ScratchFolder scratch{"still-capture"};
};

// Pictures have two pixels a point and a view is 16:9. A width of 100 is raised to 320 points and
// 5000 is lowered to 2560. The short page is 600 points high, but a 1440-point view is 810 high,
// so even the full page gives 810 × 2 = 1620 pixels.
TEST_F(StillCapture, SizesFollowTheWidthAndTheFullPageLimit) {
  CORVELIN_REQUIRE_BROWSER();
  const struct {
    const char* path;
    std::int64_t width;
    bool full;
    std::int64_t pixel_width, pixel_height;
    bool capped;
  } cases[] = {
      {"/tall", 100, true, 640, 8000, true},      // 320 points wide, 4000 tall
      {"/short", 1440, true, 2880, 1620, false},  // the page is shorter than the view
      {"/tall", 5000, false, 5120, 2880, false},  // 2560 × 1440 points
  };
  // Each case writes to the same path, so the file left after the loop is that of the last one,
  // `/tall` without the full page.
  for (const auto& c : cases) {
    auto shot = off_main([&] { return session_capture(ask_for(c.path, c.width, c.full), options_for(site)); });
    ASSERT_TRUE(shot) << c.path << ": " << shot.error();
    EXPECT_EQ(shot->width, c.pixel_width) << c.path;
    EXPECT_EQ(shot->height, c.pixel_height) << c.path;
    EXPECT_EQ(shot->capped, c.capped) << c.path;
    EXPECT_TRUE(shot->settled);
    EXPECT_EQ(shot->final_url, site.url(c.path));
    auto png = read_png(scratch.path() / "out" / "shot.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, static_cast<std::uint32_t>(c.pixel_width));
    EXPECT_EQ(png->height, static_cast<std::uint32_t>(c.pixel_height));
  }
  // The last one: the text entries in order, and a transparent page on white.
  auto png = read_png(scratch.path() / "out" / "shot.png");
  ASSERT_TRUE(png);
  ASSERT_EQ(png->texts.size(), 4u) << "an empty description is left out";
  EXPECT_EQ(png->texts[0], (std::pair<std::string, std::string>("Title", "Tall page")));
  EXPECT_EQ(png->texts[1], (std::pair<std::string, std::string>("Source", site.url("/tall"))));
  EXPECT_EQ(png->texts[2].first, "Creation Time");
  EXPECT_TRUE(png->texts[2].second.ends_with("Z"));
  EXPECT_EQ(png->texts[3], (std::pair<std::string, std::string>("Software", "Nimbrello")));
  EXPECT_EQ(png->first_pixel, (std::vector<std::uint8_t>{255, 255, 255}));
}

TEST_F(StillCapture, CentresTheQuoteAndNamesASignInWallWhenItIsMissing) {
  CORVELIN_REQUIRE_BROWSER();
  PageAsk ask = ask_for("/quote", 800, false);
  ask.quote = "  passage we came ";
  auto shot = off_main([&] { return session_capture(ask, options_for(site)); });
  ASSERT_TRUE(shot) << shot.error();
  EXPECT_EQ(shot->matches, 1);
  EXPECT_EQ(shot->fold, 1);
  ASSERT_EQ(shot->boxes.size(), 1u);
  // The page ends 120 points below the quote, so the window stops at the end instead of centring it.
  EXPECT_EQ(shot->top, shot->page_height - 450);
  // Boxes are measured in pixels from the top of the picture. The view is 800 × 450 points, so the
  // picture is 1600 × 900 pixels and its middle lies at 450.
  EXPECT_GT(shot->boxes[0].y, 450.0) << "below the middle of the 900-pixel picture";
  EXPECT_LT(shot->boxes[0].y + shot->boxes[0].height, 900.0);
  auto png = read_png(ask.path);
  ASSERT_TRUE(png);
  // A quote adds a Description entry before Software, with the spaces around the quote removed,
  // which makes five entries instead of four.
  ASSERT_EQ(png->texts.size(), 5u);
  EXPECT_EQ(png->texts[3], (std::pair<std::string, std::string>("Description", "passage we came")));

  PageAsk walled = ask_for("/login", 800, false);
  walled.quote = "members only";
  auto missing = off_main([&] { return session_capture(walled, options_for(site)); });
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("\u201cmembers only\u201d isn't on the page")) << missing.error();
  // Without a note the message ends in "without a quote.", so a different ending shows that a note
  // was added, whatever its wording.
  EXPECT_FALSE(missing.error().ends_with("without a quote.")) << "the sign-in note follows: " << missing.error();
}

}  // namespace
}  // namespace corvelin::web
