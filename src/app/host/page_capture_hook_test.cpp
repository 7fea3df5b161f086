// The editor's open project captures web pages through the engine's page-capturer hook: a still and a movie of
// a loopback site, made by the real browser, relay and gate.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "api/ops/graphics/page_capture_op.h"
#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "app/host/engine_host.h"
#include "app/host/testing/host_package.h"
#include "app/host/testing/opened_host.h"
#include "core/coordinator/project_coordinator.h"
#include "media/web/testing/loopback_site.h"
#include "media/web/testing/web_test_support.h"
#include "media/web/web_bridge.h"

namespace corvelin::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::HostPackage;

// The person has allowed page loading once: the settings the capturer reads say so.
std::filesystem::path allowed_pages(const HostPackage& package) {
  const std::filesystem::path folder = package.folder() / "support";
  // Without the folder the stream would fail to open without a word, and the permission would
  // never reach the capturer.
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "settings.json") << "{\"pageCaptureAllowed\": true}";
  return folder;
}
using testing::opened_host;

// Gives codec, width, height and frame count of the first video stream as one line, such as
// "prores,1600,900,90". The frames are counted by reading the stream, not taken from the header.
// Error output is dropped, so a movie that can't be read shows up as text that doesn't match.
std::string probe(const fs::path& movie) {
  const std::string command = fmt::format(
      "ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=codec_name,width,height,nb_read_frames "
      "-of csv=p=0 '{}' 2>/dev/null",
      movie.string());
  // The deleter closes the pipe on every way out, and isn't called when popen gave null.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string out;
  char block[256];
  while (pipe && std::fgets(block, sizeof block, pipe.get())) out += block;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST(PageCaptureHook, TheOpenProjectCapturesStillsAndMoviesThroughTheEngine) {
  CORVELIN_REQUIRE_BROWSER();
  web::set_main_thread_serves(true);
  web::testing_support::LoopbackSite site;
  // The tall blocks put the quoted sentence more than 1200 px down and leave as much room below
  // it, so a picture of the top of the page wouldn't show it.
  site.add("/article",
           R"(<!doctype html><title>An article</title><style>body{margin:0;font:20px/30px sans-serif}</style>
    <h1>The article</h1><div style="height:1200px"></div><p>The sentence worth quoting sits here.</p>
    <div style="height:1200px"></div>)");
  HostPackage package;
  package.record({1});
  HostOptions options = HostPackage::options();
  // The policy and the settings folder must be in the options before they are moved into open.
  options.page_capture.policy = site.policy();
  options.settings_folder = allowed_pages(package);
  auto host = opened_host(EngineHost::open(package.path(), std::move(options)));
  ASSERT_TRUE(host);
  const auto capturer = host->service()->page_capturer();
  // Two things can be empty here, the holder and the function inside it, and the calls below go
  // through both.
  ASSERT_TRUE(capturer && *capturer) << "the editor installs the page capturer when it opens a project";

  page_capture::PageAsk still;
  still.url = site.url("/article");
  still.path = package.folder() / "pages" / "article.png";
  still.width = 800;
  still.quote = "sentence worth quoting";
  // The lambda borrows the capturer and the ask by reference; both outlive the call, whose result
  // is back here before they go.
  auto shot = web::testing_support::off_main([&] { return (*capturer)(still); });
  ASSERT_TRUE(shot) << shot.error();
  EXPECT_EQ(shot->title, "An article");
  // The page was asked for at a width of 800, so the picture has two pixels for each page pixel,
  // and its height of 900 covers 450 of the page.
  EXPECT_EQ(shot->width, 1600);
  EXPECT_EQ(shot->height, 900);
  // The quote occurs once in the page and gets one box.
  EXPECT_EQ(shot->boxes.size(), 1u);
  FILE* file = std::fopen(still.path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  // Reads only as far as the image data, so the text entries checked below must come before it in
  // the file.
  png_read_info(png, info);
  EXPECT_EQ(png_get_image_width(png, info), 1600u);
  EXPECT_EQ(png_get_image_height(png, info), 900u);
  png_textp text = nullptr;
  int count = 0;
  png_get_text(png, info, &text, &count);
  // Has to hold before index 3 is used: the description is the fourth of five entries.
  ASSERT_EQ(count, 5);
  EXPECT_STREQ(text[3].key, "Description");
  // The text belongs to the info struct, so it must be compared before the structs are destroyed.
  EXPECT_EQ(std::string(text[3].text), "sentence worth quoting");
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);

  // Copied from the still, so address, width and quote are the same; that is why the movie is
  // expected at 1600 by 900 as well.
  page_capture::PageAsk movie = still;
  movie.path = package.folder() / "pages" / "article.mov";
  page_capture::ScrollAsk scroll;
  // The division leaves no remainder: 705'600'000 / 30 is 23'520'000.
  scroll.frame = Time{705'600'000 / 30};
  scroll.pace.travel = 1;
  scroll.pace.hold = 1;
  movie.scroll = scroll;
  auto moved = web::testing_support::off_main([&] { return (*capturer)(movie); });
  ASSERT_TRUE(moved) << moved.error();
  ASSERT_TRUE(moved->scroll);
  // The capturer's own frame count is checked against the frames counted in the file, so a dropped
  // or an extra frame fails.
  EXPECT_EQ(probe(movie.path), fmt::format("prores,1600,900,{}", moved->scroll->timing.frames));
}

TEST(PageCaptureHook, ThePageCaptureOperationPlacesWhatTheRealBrowserCaptured) {
  CORVELIN_REQUIRE_BROWSER();
  web::set_main_thread_serves(true);
  web::testing_support::LoopbackSite site;
  site.add("/note", R"(<!doctype html><title>A short note</title><p>Plain words worth a look.</p>)");
  HostPackage package;
  package.record({1});
  HostOptions options = HostPackage::options();
  options.page_capture.policy = site.policy();
  options.settings_folder = allowed_pages(package);
  auto host = opened_host(EngineHost::open(package.path(), std::move(options)));
  ASSERT_TRUE(host);
  // Names neither a target file nor a width, unlike the direct asks in the test above; the path is
  // read from the result.
  PageCaptureRequest request;
  request.url = site.url("/note");
  request.quote = "worth a look";
  auto placed = web::testing_support::off_main(
      [&] { return PageCaptureRequest::run(request, *host->service(), CallContext::create("user")); });
  ASSERT_TRUE(placed) << placed.error().message;
  EXPECT_EQ(placed->page.title, "A short note");
  EXPECT_EQ(placed->found, 1u);
  EXPECT_TRUE(placed->highlightClipID) << "a highlight over the quoted words";
  // The still went into the project's b-roll folder under the name the media item gives.
  bool copied = false;
  for (const auto& entry : fs::recursive_directory_iterator(package.path())) {
    // Only the file name is compared, together with the name of the folder directly around it.
    // Once a match is found it stays, whatever entries follow.
    copied = copied || (entry.is_regular_file() && entry.path().filename() == fs::path(placed->path).filename() &&
                        entry.path().parent_path().filename() == "broll");
  }
  EXPECT_TRUE(copied) << placed->path;
  const auto snapshot = host->service()->coordinator()->snapshot();
  // The project still stands at the revision the operation reported, so nothing was committed
  // after it.
  EXPECT_EQ(snapshot.revision, placed->applied.revision);
}

}  // namespace
}  // namespace corvelin::app
