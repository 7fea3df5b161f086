/*
 * Checks the web view renderer from the outside: whole renders are read back with ffprobe and
 * ffmpeg, and stills, measured boxes, cache keys, stages and the status line are compared with
 * exact values. The fixture writes a page into a scratch project, wraps it in a graphic job and
 * renders it off the main thread into a scratch cache. Tests that need a browser skip or fail
 * through macros at their start. The web view's switch and the main thread's role belong to the
 * whole process, so SetUp puts both into a known state before each test.
 */
#include "media/graphics_cache/web_view_graphic.h"

#include <gtest/gtest.h>

#include "media/graphics_cache/hyperframes_cli.h"

#include <png.h>
#include <signal.h>
#include <stdlib.h>
#include "core/testing/checkout.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "core/files/project_folder.h"
#include "core/graphic_templates/pack_templates.h"
#include "core/json/parse.h"
#include "core/time/time.h"
#include "media/graphics_cache/composition_prep.h"
#include "media/graphics_cache/graphic_store.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/io/testing/test_pictures.h"
#include "media/render/graphics/file_hash.h"
#include "media/render/graphics/kit_style.h"
#include "media/web/browser.h"
#include "media/web/testing/web_test_support.h"
#include "media/web/web_bridge.h"

namespace corvelin::graphics_cache {
namespace {

namespace fs = std::filesystem;
using corvelin::testing_support::ScratchFolder;
using web::testing_support::off_main;

using av::mux::command_output;

// A macro and not a function, because FAIL and GTEST_SKIP return from the function they stand in,
// which has to be the test itself. Where CI is set, a missing tool fails the test, so the renders
// can't go unchecked there unnoticed. The do-while makes the macro one statement that takes a
// semicolon.
#define REQUIRE_BROWSER_AND_FFPROBE()                                              \
  do {                                                                             \
    CORVELIN_REQUIRE_BROWSER();                                                    \
    if (std::system("ffprobe -version > /dev/null 2>&1") != 0) {                   \
      if (std::getenv("CI") != nullptr) FAIL() << "ffmpeg and ffprobe are needed"; \
      GTEST_SKIP() << "no ffmpeg";                                                 \
    }                                                                              \
  } while (false)

// The movie's width, height and frame count as ffprobe reads them.
std::string probed(const fs::path& movie) {
  // The codec's name comes first in the line, as in "prores,192,108,10". The frames are counted by
  // decoding them (-count_frames), not taken from the file's header. The path stands in single
  // quotes for the shell, so it must not contain one.
  return command_output(fmt::format(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=codec_name,width,height,nb_read_frames "
      "-of csv=p=0 '{}'",
      movie.string()));
}

// Straight RGBA of every frame, decoded by the ffmpeg command.
std::string movie_rgba(const fs::path& movie) {
  // Frames follow each other without headers, each width x height x 4 bytes, so pixel (x, y) of
  // the first frame starts at (y * width + x) * 4. Errors of ffmpeg are dropped here; the callers
  // check the size of the text before they index into it.
  return command_output(fmt::format("ffmpeg -v error -i '{}' -f rawvideo -pix_fmt rgba - 2>/dev/null", movie.string()));
}

// A 1920 x 1080 page filled with an opaque red card marked as a surface, whose blue panel shows only under the
// glass-mask class.
constexpr std::string_view kCardPage = R"(<!doctype html>
<html><head><style>
html, body { margin: 0; background: transparent; }
#card { position: absolute; left: 0; top: 0; width: 1920px; height: 1080px; background: rgb(255, 0, 0); }
#panel { position: absolute; left: 480px; top: 270px; width: 960px; height: 540px; background: rgb(0, 0, 255);
         visibility: hidden; }
.nimbrello-glass-mask #card { background: transparent; }
.nimbrello-glass-mask #panel { visibility: visible; }
</style></head>
<body><div data-composition-id="card" data-width="1920" data-height="1080">
<div id="card" data-surface="card"></div><div id="panel"></div></div></body></html>)";

// Project files and cache entries live in two scratch folders that are members, so every test
// starts with its own.
class WebViewGraphic : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test process has no app to serve web views, so the flag is set by hand; without it
    // unavailable_reason would stop at its first check.
    web::set_main_thread_serves(true);
    ::unsetenv("CORVELIN_WEBKIT_GRAPHICS");
  }
  void TearDown() override { ::unsetenv("CORVELIN_WEBKIT_GRAPHICS"); }

  // A clip of a composition file written into the project folder, as a graphic of the given size.
  graphics::GraphicJob job(std::string_view html, std::uint32_t width, std::uint32_t height, std::int64_t frames,
                           std::string name = "visual.html") {
    // The stream is a temporary that closes at the end of this statement, so the page is fully on
    // disk before anything reads it. Two jobs with the same name in one test would overwrite each
    // other's page.
    std::ofstream(project.path() / name, std::ios::binary) << html;
    GraphicContent graphic;
    graphic.template_name = "hyperframes";
    // The renderer entry is what makes own_visual accept the clip. The doubled braces are fmt's
    // way of writing single ones, and the name goes in unescaped, so it must be plain text.
    graphic.propsJSON = fmt::format(R"({{"composition":"{}","renderer":"webkit"}})", name);
    // Gives the composition one variable, which shows up in the key text as {"title":"Hello"}.
    graphic.props["title"] = ParamValue::string("Hello");
    SceneClip clip;
    clip.clip = Clip::create(ClipContent::graphic(graphic), Time{}, Time{Time::per_second});
    // The id follows the file name, so visual.html gives clip_visual. Notes and failures are kept
    // by clip id, and different names keep the jobs of one test apart.
    clip.clip.id = "clip_" + name.substr(0, name.find('.'));
    graphics::SceneGraphic made;
    made.width = width;
    made.height = height;
    // Ten frames a second, so frame i is drawn at i / 10 seconds.
    made.frame_duration = Time::per_second / 10;
    made.phase = Time::per_second / 20;  // frames are drawn at whole frame durations all the same
    made.frames = frames;
    auto scene = std::make_shared<RenderScene>();
    scene->folder =
        std::make_shared<const project_folder::ProjectFolder>(project_folder::ProjectFolder::create(project.path()));
    return graphics::GraphicJob{clip, made, scene};
  }

  Result<void, std::string> render(const graphics::GraphicJob& j, const fs::path& movie,
                                   graphics::Cancelled cancelled = {}, graphics::Progress progress = {}) {
    // Makes the entry folder for the movie first. The render then runs through off_main, because
    // web view work may not run on the process's main thread, where gtest runs its tests.
    fs::create_directories(movie.parent_path());
    return off_main([&] { return WebKitGraphic().render_file(j, movie, cancelled, progress); });
  }

  ScratchFolder project{"webkit-project"};
  ScratchFolder cache{"webkit-cache"};
};

TEST_F(WebViewGraphic, RendersABuiltInTemplateIntoACacheEntryAndNotesWhatItRefused) {
  REQUIRE_BROWSER_AND_FFPROBE();
  const graphic_templates::GraphicTemplate* chapter = packs::graphic("chapter-card");
  ASSERT_NE(chapter, nullptr);
  // The template asks for a web font, which the render refuses and names in the clip's note.
  std::string composition = chapter->composition;
  // The 7 is the length of "</head>", so the link goes in just before the head ends. A template
  // without that tag would make replace throw, since find would give npos.
  composition.replace(composition.find("</head>"), 7,
                      "<link rel=\"stylesheet\" href=\"https://fonts.example.com/title.css\"></head>");
  const graphics::GraphicJob made = job(composition, 192, 108, 10, "chapter.html");
  std::vector<std::int64_t> progress;
  const fs::path movie = cache.path() / "entry" / "frames.mov";
  const auto rendered = render(made, movie, {}, [&](std::int64_t done, std::int64_t total) {
    // The total has to stay the number of frames in every report, not only in the last.
    EXPECT_EQ(total, 10);
    progress.push_back(done);
  });
  ASSERT_TRUE(rendered.has_value()) << rendered.error();
  EXPECT_EQ(probed(movie), "prores,192,108,10\n");
  EXPECT_FALSE(fs::exists(cache.path() / "entry" / "work"));
  ASSERT_FALSE(progress.empty());
  // render_file reports the full count itself after writing. is_sorted allows equal neighbours, so
  // a repeated last value is fine while a step back is not.
  EXPECT_EQ(progress.back(), 10);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  // The note must name this one address and nothing else, which also shows that the template by
  // itself asks for no web address.
  EXPECT_EQ(note(made.clip.clip.id), refused_words({"https://fonts.example.com/title.css"}));
  EXPECT_EQ(WebKitGraphic().entry_note(made), note(made.clip.clip.id));
  // A refused address is only noted; the render still counts as a success.
  EXPECT_EQ(failure(made.clip.clip.id), std::nullopt);
}

TEST_F(WebViewGraphic, LetterboxesAWidePageIntoATallGraphicAndDoublesTheHeightForGlassPanels) {
  REQUIRE_BROWSER_AND_FFPROBE();
  // A wide page in a tall graphic, so the width sets the scale and the height is left over.
  graphics::GraphicJob tall = job(kCardPage, 108, 192, 2);
  const fs::path movie = cache.path() / "tall" / "frames.mov";
  const auto rendered = render(tall, movie);
  ASSERT_TRUE(rendered.has_value()) << rendered.error();
  EXPECT_EQ(probed(movie), "prores,108,192,2\n");
  const std::string rgba = movie_rgba(movie);
  // Two frames of 108 x 192 RGBA are 165888 bytes. It is an ASSERT because the lambda below
  // indexes into the text without a check.
  ASSERT_EQ(rgba.size(), 108u * 192 * 4 * 2);
  const auto alpha = [&](std::uint32_t x, std::uint32_t y) {
    return static_cast<unsigned char>(rgba[(y * 108 + x) * 4 + 3]);
  };
  // 1920 x 1080 fits as 108 x 61 at y = 65: clear bands above and below.
  EXPECT_EQ(alpha(54, 10), 0);
  // The picture covers rows 65 to 125, so row 96 lies near its middle, while rows 10 and 180 fall
  // into the clear bands.
  EXPECT_EQ(alpha(54, 96), 255);
  EXPECT_EQ(alpha(54, 180), 0);
  // ProRes loses a little colour, so red is held to a bound and not to exactly 255.
  EXPECT_GT(static_cast<unsigned char>(rgba[(96 * 108 + 54) * 4]), 240);  // red

  graphics::GraphicJob glassy = job(kCardPage, 64, 36, 2, "glassy.html");
  // A glass on the graphic is what makes this render take the second snapshot; the page and its
  // size stay ordinary.
  glassy.graphic.glass = graphics::GraphicGlass{};
  const fs::path glass_movie = cache.path() / "glass" / "frames.mov";
  const auto with_glass = render(glassy, glass_movie);
  ASSERT_TRUE(with_glass.has_value()) << with_glass.error();
  // 72 is twice the graphic's height of 36: the picture in rows 0 to 35, the mask in rows 36 to
  // 71.
  EXPECT_EQ(probed(glass_movie), "prores,64,72,2\n");
  EXPECT_TRUE(fs::exists(cache.path() / "glass" / "glass.json"));
  const std::string doubled = movie_rgba(glass_movie);
  ASSERT_EQ(doubled.size(), 64u * 72 * 4 * 2);
  const auto doubled_alpha = [&](std::uint32_t x, std::uint32_t y) {
    return static_cast<unsigned char>(doubled[(y * 64 + x) * 4 + 3]);
  };
  // The page is scaled by 1/30, so the panel covers x 16 to 47 and y 9 to 26. Point (2, 2) lies
  // outside it and (32, 18) inside; adding 36 to y gives the same points in the mask.
  EXPECT_EQ(doubled_alpha(2, 2), 255);     // the picture: the whole red card
  EXPECT_EQ(doubled_alpha(2, 36 + 2), 0);  // the mask: only the panel
  EXPECT_EQ(doubled_alpha(32, 36 + 18), 255);
}

TEST_F(WebViewGraphic, ABrowserKilledDuringARenderFailsItClearlyAndTheNextRenderWorks) {
  REQUIRE_BROWSER_AND_FFPROBE();
  // Thirty frames leave enough of the render to go when the browser is killed.
  const graphics::GraphicJob made = job(kCardPage, 64, 36, 30);
  const fs::path entry = cache.path() / "killed";
  int asked = 0;
  // The cancel question serves as a hook into the running render: its third call kills the
  // browser, and it answers false each time, so the render ends by the loss and not by a
  // cancellation.
  const auto killed = render(made, entry / "frames.mov", [&] {
    if (++asked == 3)
      for (const fs::directory_entry& process : fs::directory_iterator("/proc")) {
        // cmdline holds a process's arguments, beginning with the program's path. Entries that
        // can't be opened give empty text and don't match.
        std::ifstream in(process.path() / "cmdline", std::ios::binary);
        std::stringstream line;
        line << in.rdbuf();
        // Looking for this entry's work folder among the arguments limits the kill to this
        // render's browser, so other confined browsers on the machine are left alone. The process
        // id is read from the folder's name only after the match, so names that aren't numbers
        // never reach stoi.
        if (line.str().starts_with(std::string(web::kBubblewrap)) &&
            line.str().find((entry / "work").string()) != std::string::npos)
          ::kill(std::stoi(process.path().filename().string()), SIGKILL);
      }
    return false;
  });
  // A failed render has to leave the same error in the answer and under the clip's id, with
  // neither the work folder nor a movie behind it.
  ASSERT_FALSE(killed.has_value());
  EXPECT_TRUE(killed.error().starts_with("the web view's browser ended (")) << killed.error();
  EXPECT_EQ(failure(made.clip.clip.id), killed.error());
  EXPECT_FALSE(fs::exists(entry / "work"));
  EXPECT_FALSE(fs::exists(entry / "frames.mov"));

  // The same job goes into a fresh entry and needs a new browser. Its success must also clear the
  // failure remembered for the clip.
  const auto again = render(made, cache.path() / "again" / "frames.mov");
  EXPECT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ(failure(made.clip.clip.id), std::nullopt);
}

TEST_F(WebViewGraphic, StillsKeepTheCompositionsProportionsAndAreWrittenUnderATemporaryName) {
  CORVELIN_REQUIRE_BROWSER();
  const fs::path png = cache.path() / "posters" / "still.png";
  // A square of 960 x 960 is asked for, but only the width counts: 960 * 1080 / 1920 gives the
  // height of 540 checked below.
  const auto written =
      off_main([&] { return still_png(kCardPage, "{}", nullptr, 960, 960, 0, cache.path() / "scratch", png); });
  ASSERT_TRUE(written.has_value()) << written.error();
  // Neither the scratch folder nor the temporary picture, named after the process id, may remain.
  EXPECT_FALSE(fs::exists(cache.path() / "scratch"));
  EXPECT_FALSE(fs::exists(cache.path() / "posters" / fmt::format("still.{}.png", ::getpid())));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str()));
  EXPECT_EQ(image.width, 960u);
  EXPECT_EQ(image.height, 540u);
  png_image_free(&image);

  // The lint stops a still that the web view would draw wrong; the poster does not lint.
  std::string flat = std::string(kCardPage);
  // The 8 is the length of "</style>". The added rule gives the card a turn in depth, which the
  // lint reports by its name, rotateY().
  flat.replace(flat.find("</style>"), 8, "#card { transform: rotateY(20deg); }</style>");
  // The finding comes back as the error only where no outside renderer is found; with one,
  // still_linted would pass the page on to outside_still.
  const auto linted = off_main([&] { return still_linted(flat, "{}", nullptr, 64, 64, 0, cache.path() / "s2", true); });
  ASSERT_FALSE(linted.has_value());
  EXPECT_NE(linted.error().find("rotateY()"), std::string::npos) << linted.error();
  // The same page with the lint off goes straight to the web view. A width of 64 gives a height of
  // 36, again not the 64 asked for.
  const auto unlinted =
      off_main([&] { return still_linted(flat, "{}", nullptr, 64, 64, 0, cache.path() / "s3", false); });
  ASSERT_TRUE(unlinted.has_value()) << unlinted.error();
  EXPECT_EQ(unlinted->width, 64u);
  EXPECT_EQ(unlinted->height, 36u);
}

TEST_F(WebViewGraphic, FieldBoxesMeasureEachSelectorsVisibleMatches) {
  CORVELIN_REQUIRE_BROWSER();
  constexpr std::string_view page = R"(<html><head><style>body { margin: 0; } div { position: absolute; }</style></head>
<body><div data-composition-id="m" data-width="400" data-height="200">
<div id="a" style="left: 10px; top: 20px; width: 30px; height: 40px"></div>
<div class="b" style="display: none; width: 5px; height: 5px"></div>
<div class="b" style="left: 100px; top: 50px; width: 60px; height: 10px; animation: go 1s"></div>
</div><style>@keyframes go { from { transform: translateX(500px); } }</style></body></html>)";
  // The three selectors are a plain match, text that isn't valid CSS, and a class with one hidden
  // and one animated element.
  const auto measured = off_main([&] {
    return field_boxes(page, "{}", nullptr, {"#a", "!!not css((", ".b"}, cache.path() / "measure");
  });
  ASSERT_TRUE(measured.has_value()) << measured.error();
  // The size is the one the page declares, not the small width the measuring session is opened
  // with.
  EXPECT_EQ(measured->width, 400);
  EXPECT_EQ(measured->height, 200);
  // The expected list has nothing for selector 1. For selector 2 it has only element 1, since the
  // hidden first match keeps its position 0. The left edge of 100 is the element's place without
  // its animation, which starts 500 pixels further right.
  EXPECT_EQ(measured->boxes, (std::vector<MeasuredBox>{{0, 0, 10, 20, 30, 40}, {2, 1, 100, 50, 60, 10}}));
  EXPECT_FALSE(fs::exists(cache.path() / "measure"));
}

TEST_F(WebViewGraphic, KeyTextStageAndGlassFollowTheClipAndItsKit) {
  const graphics::GraphicJob made = job(kCardPage, 64, 36, 2);
  const SceneClip& clip = made.clip;
  // A copy, because the kit style is set on it further down while the job's own scene stays
  // without one.
  RenderScene scene = *made.scene;
  const std::string hash = *kit_style::file_hash(project.path() / "visual.html");
  // The full key contains the browser's version, and a stage needs a working browser. The checks
  // after this block look only at parts that depend on neither.
  if (!web::browser_missing()) {
    EXPECT_EQ(WebKitGraphic().key_text(clip, scene),
              fmt::format("webkit 1 {}|composition {}|variables {}|kit none", engine_key(web::engine_version()), hash,
                          R"({"title":"Hello"})"));
    EXPECT_EQ(WebKitGraphic().stage(clip, scene), graphics::GraphicStage::source);
  }
  // A composition that isn't there still gets a key, with a word in place of its hash.
  SceneClip missing = clip;
  std::get<GraphicContent>(missing.clip.content.value).propsJSON = R"({"composition":"gone.html","renderer":"webkit"})";
  EXPECT_NE(WebKitGraphic().key_text(missing, scene).find("|composition missing|"), std::string::npos);
  // Without a renderer entry the clip isn't this renderer's: its key is empty and both stage
  // questions give nothing.
  SceneClip addon = clip;
  std::get<GraphicContent>(addon.clip.content.value).propsJSON = R"({"composition":"visual.html"})";
  EXPECT_EQ(WebKitGraphic().key_text(addon, scene), "");
  EXPECT_EQ(WebKitGraphic().stage(addon, scene), std::nullopt);
  EXPECT_EQ(WebKitGraphic().alternate_stage(addon, scene), std::nullopt);
  EXPECT_EQ(WebKitGraphic().draw(made, 0).error(), "built-in templates are rendered in the web view, not drawn");

  EXPECT_EQ(WebKitGraphic().glass(clip, scene), std::nullopt);  // no kit style
  // The kit's 18px arrives as blur 18. It names no shadow, which is expected to come out as 1, the
  // value for AsDesigned. The shade and edge expected below are fixed in glass() and don't come
  // from the kit.
  auto kit = kit_style::KitStyle::create("--graphics-surface: glass;\n--graphics-glass-blur: 18px;", {});
  ASSERT_TRUE(kit && kit->glass);
  scene.kit_style = std::make_shared<const kit_style::KitStyle>(*kit);
  graphics::GraphicGlass expected;
  expected.blur = 18;
  expected.shade = 0.5;
  expected.edge = 0.6;
  expected.shadow = 1;
  EXPECT_EQ(WebKitGraphic().glass(clip, scene), expected);
  // The kit stays the same here, so only the page's lack of marked surfaces can be what leaves it
  // without glass.
  const graphics::GraphicJob plain =
      job("<html><body><div data-composition-id=\"p\"></div></body></html>", 8, 8, 1, "plain.html");
  EXPECT_EQ(WebKitGraphic().glass(plain.clip, scene), std::nullopt);  // marks no surfaces
  EXPECT_NE(WebKitGraphic().key_text(clip, scene).find("|kit " + kit->digest), std::string::npos);
}

TEST_F(WebViewGraphic, ATemplateTheWebViewDrawsWrongGoesToTheOutsideRendererWhenThereIsOne) {
  // Without a browser stage gives nothing for any clip, and an empty stage would no longer show
  // that the lint was the reason.
  if (web::browser_missing()) {
    if (std::getenv("CI") != nullptr) FAIL() << *web::browser_missing();
    GTEST_SKIP() << *web::browser_missing();
  }
  const graphics::GraphicJob flat = job(kCardPage, 64, 36, 2);
  // It gets its own file name because both pages lie in one project folder at the same time.
  const graphics::GraphicJob deep =
      job("<html><head><style>#c { transform: rotateY(20deg); }</style></head><body><div data-composition-id=\"c\" "
          "id=\"c\"></div></body></html>",
          64, 36, 2, "deep.html");
  const auto stages = [&] {
    // Drops what was found before, so that the lookup follows the environment variables as they
    // are set now.
    hyperframes_graphic::forget_cli();
    return std::pair{WebKitGraphic().stage(flat.clip, *flat.scene), WebKitGraphic().stage(deep.clip, *deep.scene)};
  };
  ::setenv("CORVELIN_HYPERFRAMES", (project.path() / "nowhere").c_str(), 1);
  // The path leads nowhere, so no outside renderer is found and stage doesn't lint at all.
  EXPECT_EQ(stages(),
            std::pair(std::optional(graphics::GraphicStage::source), std::optional(graphics::GraphicStage::source)))
      << "without an outside renderer the web view keeps both (and its render says what it gets wrong)";
  ::setenv("CORVELIN_HYPERFRAMES", (checkout::testdata() / "hyperframes-fake").c_str(), 1);
  ::setenv("CORVELIN_NODE", "/usr/bin/node", 1);
  // Only the page with the turn in depth is given up; the flat one stays here although an outside
  // renderer is now found.
  EXPECT_EQ(stages(),
            std::pair(std::optional(graphics::GraphicStage::source), std::optional<graphics::GraphicStage>()));
  ::unsetenv("CORVELIN_HYPERFRAMES");
  ::unsetenv("CORVELIN_NODE");
  hyperframes_graphic::forget_cli();
}

TEST_F(WebViewGraphic, TheSwitchAndTheMainThreadDecideAvailability) {
  const graphics::GraphicJob made = job(kCardPage, 64, 36, 2);
  // Lets the table run on machines without a browser too: the cases that are on then expect the
  // web view to be unavailable.
  const bool browser = !web::browser_missing();
  struct Case {
    const char* value;  // CORVELIN_WEBKIT_GRAPHICS, or none
    bool serves;
    bool on;
    const char* off_reason = "";  // why, in the status line, when off
  };
  // Only the exact text 0 turns the web view off; "00" and "false" don't. The last case leaves the
  // variable unset and takes away the main thread's service, so each off case has its own reason.
  for (const Case& c :
       std::vector<Case>{{nullptr, true, true},
                         {"0", true, false, "CORVELIN_WEBKIT_GRAPHICS is 0, which turns the system's web view off"},
                         {"00", true, true},
                         {"false", true, true},
                         {nullptr, false, false, "only the app serves the system's web view"}}) {
    const std::string label = fmt::format("{} serves={}", c.value ? c.value : "unset", c.serves);
    if (c.value)
      ::setenv("CORVELIN_WEBKIT_GRAPHICS", c.value, 1);
    else
      ::unsetenv("CORVELIN_WEBKIT_GRAPHICS");
    web::set_main_thread_serves(c.serves);
    EXPECT_EQ(available(), c.on && browser) << label;
    EXPECT_EQ(WebKitGraphic().stage(made.clip, *made.scene).has_value(), c.on && browser) << label;
    // The alternate stage is the same in every case, since it asks only whose the visual is.
    EXPECT_EQ(WebKitGraphic().alternate_stage(made.clip, *made.scene), graphics::GraphicStage::source) << label;
    if (!c.on) {
      // The outside renderer takes it here, so the line ends with what its lookup says.
      EXPECT_EQ(summary(), fmt::format("The system's web view can't draw it here ({}). In this process the graphics "
                                       "renderer add-on would: {}",
                                       c.off_reason, hyperframes_graphic::cli().summary()))
          << label;
      // The card page has no lint finding, so still_png gets as far as the availability check and
      // stops there, before it makes a folder.
      EXPECT_EQ(off_main([&] {
                  return still_png(kCardPage, "{}", nullptr, 8, 8, 0, cache.path() / "s", cache.path() / "p.png");
                }).error(),
                "the system's web view can't draw here (not in the app, or the runtime missing)")
          << label;
      EXPECT_EQ(off_main([&] { return field_boxes(kCardPage, "{}", nullptr, {"#card"}, cache.path() / "m"); }).error(),
                "the system's web view can't measure here (not in the app, or the runtime missing)")
          << label;
    } else if (browser) {
      EXPECT_EQ(summary(), "The system's web view renders it (built in, offline).") << label;
    }
  }
}

TEST(WebViewPixels, UnpremultiplyLeavesClearAndOpaquePixelsAndRoundsTheRest) {
  // Five whole pixels and two leftover bytes. The first two, clear and opaque, must stay. At alpha
  // 128, 64 and 32 become 128 and 64; at alpha 1, 1 becomes 255. At alpha 100, 200 would give 510
  // and is capped at 255, 100 gives 255 and 50 gives 128. The final 7, 7 make no pixel and aren't
  // touched.
  std::vector<std::uint8_t> rgba = {10,  20, 30, 0, 10, 20,  30,  255, 64,  32, 0,
                                    128, 1,  1,  1, 1,  200, 100, 50,  100, 7,  7};
  unpremultiply(rgba);
  EXPECT_EQ(rgba, (std::vector<std::uint8_t>{10,  20,  30,  0,   10, 20,  30,  255, 128, 64, 0,
                                             128, 255, 255, 255, 1,  255, 255, 128, 100, 7,  7}));
}

TEST(WebViewPng, WritesStraightRgbaAndRefusesAShortBuffer) {
  const ScratchFolder folder("webkit-png");
  // Two pixels, a half-clear red and an opaque green. Full red at alpha 128 is possible only in
  // straight alpha, so the exact comparison below would show any premultiplying on the way.
  const std::vector<std::uint8_t> rgba = {255, 0, 0, 128, 0, 255, 0, 255};
  const fs::path png = folder.path() / "deep" / "two.png";
  // The folder "deep" doesn't exist yet; write_png has to make it.
  ASSERT_TRUE(write_png(rgba, 2, 1, png).has_value());
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str()));
  // The format is set between the two read steps, so libpng converts to RGBA whatever layout the
  // file has.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> back(8);
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr));
  EXPECT_EQ(back, rgba);
  // Three pixels need 12 bytes and the buffer has 8, so the call is refused before a file is
  // opened.
  EXPECT_FALSE(write_png(rgba, 3, 1, folder.path() / "three.png").has_value());
  EXPECT_FALSE(fs::exists(folder.path() / "three.png"));
}

}  // namespace
}  // namespace corvelin::graphics_cache
