/*
 * These tests check the image operations at two levels. The pure helpers (sheet times, sizes,
 * columns) are called directly with tables of cases, while "frame", "frames" and "screenshot" go
 * in as JSON text and are judged by the reply. One fixture swaps in a renderer that records each
 * request, so tests can tell what was asked for and that refused requests never reached it. The
 * other keeps the engine's own renderer and compares real pictures, written and inline. Both
 * replace the project by opening it again, so a project must be complete before it is opened.
 */
#include "api/ops/image_ops.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "api/testing/engine_fixture.h"
#include "core/json/parse.h"
#include "core/text/base64.h"
#include "media/analysis/analysis_cache.h"
#include "media/analysis/media_analysis.h"
#include "media/io/stills/still_decoder.h"
#include "media/text/testing/test_font_config.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using test_timeline::sec;

// Leaves width, output and format unset, since the sheet's times don't depend on them. The
// trailing arguments default to none, so a case spells out only the fields it is about.
FramesRequest sheet_of(std::optional<std::vector<Time>> times, std::optional<Time> every = std::nullopt,
                       std::optional<Time> from = std::nullopt, std::optional<Time> to = std::nullopt) {
  FramesRequest request;
  request.times = std::move(times);
  request.every = every;
  request.from = from;
  request.to = to;
  return request;
}

// Each case runs against a timeline of 12 s and ends either in a list of times or in a badRequest
// with its exact sentence.
TEST(SheetTimes, FollowTheRulesOfTimesAndEvery) {
  struct Case {
    std::string name;
    FramesRequest request;
    // An empty list is a marker, not an expected result: it means "exactly 48 times", because a
    // successful answer has at least one.
    std::variant<std::vector<double>, std::string> want;  // seconds, or the refusal
  };
  // Wraps the time in an optional because "every", "from" and "to" are optional; the entries of
  // "times" are plain values and use `sec` directly.
  const auto s = [](double seconds) { return std::optional(sec(seconds)); };
  // One more than a sheet takes, and all different, so that dropping repeats can't bring the count
  // back to 48.
  std::vector<Time> distinct49;
  for (int i = 0; i < 49; ++i) distinct49.push_back(sec(i));
  // The sentence after the count. Given times are counted exactly ("49"), but generated ones are
  // cut off at 193, so the refusal can then only say "More than 192": every 0.01 s over 12 s would
  // be 1200 times.
  const std::string too_many =
      " frames; a sheet takes at most 48. Use a bigger --every, a shorter range or fewer times, or make more than one "
      "sheet.";
  // Every 4 s on 12 s gives 0, 4, 8 because the timeline's end is left out, yet with "to" at 8 the
  // 8 stays. A start at or past 12 leaves nothing to generate and is refused, unless a given time
  // remains to fill the sheet. In "a negative given time" both -1 and the generated -3 are wrong,
  // and the refusal names -1, so given times are checked first. The INT64_MAX end holds generation
  // to its count limit even when the range is practically endless.
  const Case cases[] = {
      {"repeats dropped, sorted", sheet_of(std::vector{sec(3), sec(1), sec(3)}), std::vector<double>{1, 3}},
      {"every to the end, end left out", sheet_of(std::nullopt, s(4)), std::vector<double>{0, 4, 8}},
      {"every to a given end, end kept", sheet_of(std::nullopt, s(4), s(0), s(8)), std::vector<double>{0, 4, 8}},
      {"every from a start", sheet_of(std::nullopt, s(5), s(2)), std::vector<double>{2, 7}},
      {"given times and every together", sheet_of(std::vector{sec(7.5)}, s(5)), std::vector<double>{0, 5, 7.5, 10}},
      {"given times survive an empty every", sheet_of(std::vector{sec(1)}, s(5), s(12)), std::vector<double>{1}},
      {"48 times fit", sheet_of(std::nullopt, s(0.25), std::nullopt, s(11.75)),
       std::vector<double>{}},  // size checked below
      {"from at the end", sheet_of(std::nullopt, s(5), s(12)), "There are no frames between 00:12.000 and 00:12.000."},
      {"from past the end", sheet_of(std::nullopt, s(5), s(20)),
       "There are no frames between 00:20.000 and 00:12.000."},
      {"to without every", sheet_of(std::vector{sec(1)}, std::nullopt, std::nullopt, s(5)),
       "--from and --to go with --every, like --every 5 --from 1:00 --to 2:00."},
      {"from without every", sheet_of(std::nullopt, std::nullopt, s(1)),
       "--from and --to go with --every, like --every 5 --from 1:00 --to 2:00."},
      {"nothing asked", sheet_of(std::nullopt),
       "Give some times, or --every <seconds> (with --from and --to for part of the timeline)."},
      {"every zero", sheet_of(std::nullopt, s(0)), "--every needs a positive number of seconds, not 0.0."},
      {"every negative", sheet_of(std::nullopt, s(-1.5)), "--every needs a positive number of seconds, not -1.5."},
      {"backwards", sheet_of(std::nullopt, s(1), s(10), s(5)), "The range is backwards (00:10.000 to 00:05.000)."},
      {"a range of one instant", sheet_of(std::nullopt, s(1), s(5), s(5)), std::vector<double>{5}},
      {"a negative given time", sheet_of(std::vector{sec(2), sec(-1)}, s(5), s(-3)),
       "The time can't be negative (-00:01.000)."},
      {"a negative generated time", sheet_of(std::nullopt, s(1), s(-2)), "The time can't be negative (-00:02.000)."},
      {"49 times", sheet_of(distinct49), "That's 49" + too_many},
      {"an every generating without end", sheet_of(std::nullopt, s(0.01)), "That's More than 192" + too_many},
      {"an every up to the end of time", sheet_of(std::nullopt, s(1), std::nullopt, Time{INT64_MAX}),
       "That's More than 192" + too_many},
  };
  for (const Case& c : cases) {
    const auto times = image_ops::sheet_times(c.request, sec(12));
    if (const auto* refusal = std::get_if<std::string>(&c.want)) {
      // Asserts rather than expects, because reading the error of a successful result isn't valid.
      ASSERT_FALSE(times.has_value()) << c.name;
      EXPECT_EQ(times.error().known_code(), ServiceErrorCode::badRequest) << c.name;
      EXPECT_EQ(times.error().message, *refusal) << c.name;
      continue;
    }
    ASSERT_TRUE(times.has_value()) << c.name << ": " << times.error().message;
    const auto& seconds = std::get<std::vector<double>>(c.want);
    // From 0 to 11.75 in steps of 0.25 is 47 steps, so 48 times with both ends kept: the largest
    // sheet allowed.
    if (seconds.empty()) {
      EXPECT_EQ(times->size(), 48u) << c.name;
      continue;
    }
    std::vector<double> got;
    for (const Time t : *times) got.push_back(t.seconds());
    EXPECT_EQ(got, seconds) << c.name;
  }
}

// Covers the arithmetic that fixes the size of stills and the shape of a sheet, without an engine
// or a project.
TEST(ImageSizes, EvenSidesLargestSizesAndColumns) {
  using Size = std::pair<double, double>;
  // Odd sides go up to the next even number (1919 to 1920, 1081 to 1082, 3 to 4). Sides that would
  // round to 0 or are negative become 2, so no side is ever empty.
  const std::pair<Size, Size> even[] = {
      {{1920, 1080}, {1920, 1080}}, {{1919, 1081}, {1920, 1082}}, {{1, 0.4}, {2, 2}}, {{-50, 3}, {2, 4}}};
  for (const auto& [size, want] : even) EXPECT_EQ(image_ops::even_size(size.first, size.second), want);

  // The missing side follows the canvas: 960 x 1080 / 1920 = 540, and 270 x 1920 / 1080 = 480.
  // With both sides given the proportions are left alone, so 100 x 900 comes back unchanged.
  const Size canvas{1920, 1080};
  EXPECT_EQ(image_ops::largest_size(canvas, 960, std::nullopt), (Size{960, 540}));
  EXPECT_EQ(image_ops::largest_size(canvas, std::nullopt, 270), (Size{480, 270}));
  EXPECT_EQ(image_ops::largest_size(canvas, 100, 900), (Size{100, 900}));  // both as given
  EXPECT_EQ(image_ops::largest_size(canvas, std::nullopt, std::nullopt), std::nullopt);

  // About as many columns as rows on a 16:9 canvas; a tall canvas gets more columns.
  const std::tuple<std::size_t, double, int> columns[] = {{1, 0.5625, 1}, {2, 0.5625, 2},  {4, 0.5625, 2},
                                                          {5, 0.5625, 3}, {48, 0.5625, 7}, {4, 16.0 / 9, 4},
                                                          {0, 0.5625, 1}};
  // On the 16:9 canvas the wanted numbers are the square root of the count rounded up: 5 stills
  // need 3 columns, 48 need 7. No stills still gives 1, so a caller can divide by the result.
  for (const auto& [count, aspect, want] : columns) EXPECT_EQ(image_ops::sheet_columns(count, aspect), want) << count;
}

// A stand-in renderer that records what it is asked for: each still's bytes name its time, and its warnings
// are whatever the test hands it.
class RecordingBackend final : public seams::UnavailableRenderBackend {
 public:
  // One call to `frame`. The format is the one the context carries after it was resolved, not the
  // word typed in the request.
  struct Asked {
    Time time;
    std::optional<std::pair<double, double>> bound;
    std::optional<std::string> format;
  };
  // Calls in order, for as long as the fixture lives; it isn't cleared between requests, so tests
  // read `back()` or count what came before.
  std::vector<Asked> asked;
  std::vector<std::tuple<std::size_t, int, int, int>> sheets;  // stills, columns, cell width, cell height
  std::vector<std::string> warnings;
  // While set, each `frame` call returns this error instead of a picture; the call is still
  // recorded.
  std::optional<ServiceError> failure;

  Result<seams::RenderedFrame, ServiceError> frame(const seams::RenderContext& context, Time time,
                                                   std::optional<std::pair<double, double>> bound) override {
    asked.push_back({time, bound, context.format});
    if (failure) return unexpected(*failure);
    // Makes the picture traceable to its time: 5 s gives "still 00:05.000", which is 15 bytes, the
    // number the answers below must report.
    const std::string bytes = "still " + display_text(time);
    return seams::RenderedFrame{{bytes.begin(), bytes.end()}, warnings};
  }
  // Returns fixed bytes whatever the stills hold; the layout is checked through `sheets` instead.
  Result<std::vector<std::uint8_t>, ServiceError> compose_contact_sheet(const std::vector<seams::SheetFrame>& frames,
                                                                        int columns, int width, int height) override {
    sheets.emplace_back(frames.size(), columns, width, height);
    return std::vector<std::uint8_t>{'s', 'h', 'e', 'e', 't'};
  }
};

// A text that isn't JSON, such as a refusal, fails the test here but lets it go on with a default
// value.
Json parsed(const std::string& text) {
  auto json = parse(text);
  EXPECT_TRUE(json.has_value()) << text;
  return json ? std::move(*json) : Json();
}

// The member of an answer, or null.
const Json* at(const Json& json, std::string_view key) {
  // An answer that isn't an object gives null as well, so a null proves that a member is absent
  // only when the answer itself parsed as an object.
  const Object* object = json.as_object();
  return object ? object->find(key) : nullptr;
}

// A missing member gives an empty list. A member that is there must be an array of strings, since
// neither is checked before it is read.
std::vector<std::string> texts(const Json& json, std::string_view key) {
  std::vector<std::string> out;
  if (const Json* list = at(json, key))
    for (const Json& item : *list->as_array()) out.push_back(*item.as_string());
  return out;
}

// Runs requests against the recording renderer, so results depend on the request and the project
// and not on decoding or drawing.
class ImageOps : public EngineFixture {
 protected:
  // A 1920 x 1080 canvas at 30 fps: "clip_early" (0-2 s) of med_a, "clip_late" (4-6 s) of med_b.
  static Project image_project() {
    // The last clip ends at 6 s, which is the timeline's end that the refusals below quote.
    // Nothing is on screen from 2 to 4 s.
    Project project = Project::create("P");
    project.settings.width = 1920;
    project.settings.height = 1080;
    project.media = {MediaItem::with_id("med_a", "clips/a.mov", MediaKind::video, MediaRole::screen),
                     MediaItem::with_id("med_b", "clips/b.mov", MediaKind::video, MediaRole::screen)};
    project.videoTracks.push_back(test_timeline::video("trk_v", "Screen", RippleMode::off,
                                                       {test_timeline::media_clip("clip_early", 0, 2, "med_a"),
                                                        test_timeline::media_clip("clip_late", 4, 2, "med_b")}));
    return project;
  }

  // The base fixture opens the project and makes a service; that service is shut down and replaced
  // by one on the same session that renders through `backend_`. Call it again to change the
  // project: the backend is kept, with its records and warnings.
  void open_with(Project project) {
    open(true, std::move(project));
    service_->shutdown();
    service_ = EngineService::create(session_, true, nullptr, backend_);
  }
  void SetUp() override {
    EngineFixture::SetUp();
    open_with(image_project());
  }

  // Shared with the service, so a test can set warnings or a failure after opening and read the
  // records after a reply.
  std::shared_ptr<RecordingBackend> backend_ = std::make_shared<RecordingBackend>();
};

// Follows one request from JSON to renderer and back: the text "0:05" and the number 5 name the
// same time, and a width of 960 on 1920 x 1080 brings a height of 540.
TEST_F(ImageOps, AFrameIsAskedAtItsTimeWithinItsLargestSize) {
  const Json inline_answer = parsed(reply(ServiceOperation::frame, R"({"time":"0:05","maxWidth":960})"));
  ASSERT_EQ(backend_->asked.size(), 1u);
  EXPECT_EQ(backend_->asked[0].time, sec(5));
  EXPECT_EQ(backend_->asked[0].bound, (std::pair{960.0, 540.0}));
  EXPECT_EQ(backend_->asked[0].format, std::nullopt);
  EXPECT_EQ(*at(inline_answer, "png")->as_string(), base64("still 00:05.000"));
  EXPECT_EQ(at(inline_answer, "path"), nullptr);
  // Counts the bytes of the picture, not of its longer base64 text.
  EXPECT_EQ(at(inline_answer, "bytes")->as_num()->as_i64(), 15);
  EXPECT_EQ(at(inline_answer, "time")->as_num()->as_f64(), 5.0);

  // Written instead: the same bytes in the file, its path and no inline copy.
  const Json written = parsed(reply(ServiceOperation::frame, R"({"time":5,"output":"stills/five.png"})"));
  // A relative output is placed in the project folder, and the test never makes "stills" itself,
  // so saving has to create it.
  const fs::path file = dir_ / "stills" / "five.png";
  EXPECT_EQ(*at(written, "path")->as_string(), file.string());
  EXPECT_EQ(at(written, "png"), nullptr);
  EXPECT_EQ(at(written, "bytes")->as_num()->as_i64(), 15);
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "still 00:05.000");
  EXPECT_EQ(backend_->asked.back().bound, std::nullopt);  // no bound: the format's full size

  // Time 0 and a time past the end go to the renderer, which decides.
  for (const char* body : {R"({"time":0})", R"({"time":600})"})
    EXPECT_NE(reply(ServiceOperation::frame, body).find("\"png\""), std::string::npos) << body;
}

// Refusals must come while the frame is being prepared, before the renderer is asked for anything.
TEST_F(ImageOps, ARefusedFrameRendersNothing) {
  const fs::path media = dir_ / "clips" / "a.mov";
  fs::create_directories(media.parent_path());
  std::ofstream(media) << "movie";
  fs::create_directories(dir_ / "out");
  // The link has a harmless name outside "clips", so only following it shows that saving there
  // would overwrite the media.
  fs::create_symlink(media, dir_ / "out" / "link.png");
  const std::pair<std::string, std::string> cases[] = {
      {R"({"time":-1})", "badRequest: The time can't be negative."},
      {R"({"maxWidth":10})", "badRequest: missing \"time\""},
      {R"({"time":"soon"})", "badRequest: time: \"soon\" isn't a time. Use seconds (83.5) or mm:ss.mmm (01:23.500)."},
      {R"({"time":1,"format":"square"})", "notFound: No output format \"square\". This project has: main."},
      {R"({"time":1,"output":"out/link.png"})",
       "invalid: link.png is media in this project; save the frame somewhere else."},
      {R"({"time":1,"output":"p.VANTLE"})", "invalid: p.VANTLE is a project file; save the frame somewhere else."},
  };
  for (const auto& [body, want] : cases) EXPECT_EQ(reply(ServiceOperation::frame, body), want) << body;
  // None of the cases above may have reached the renderer, including those whose time was fine and
  // only the output or format was refused.
  EXPECT_TRUE(backend_->asked.empty());

  // A renderer's failure is the answer, and nothing is written.
  backend_->failure = ServiceError::create(ServiceErrorCode::internalError, "no picture");
  // "out" already exists and the name is allowed, so only the failed render can explain why no
  // file appears.
  EXPECT_EQ(reply(ServiceOperation::frame, R"({"time":1,"output":"out/one.png"})"), "internalError: no picture");
  EXPECT_FALSE(fs::exists(dir_ / "out" / "one.png"));
}

// The bound is worked out from the chosen format's proportions, not always from the main canvas.
TEST_F(ImageOps, FormatsRenderTheirOwnCanvas) {
  Project tall = image_project();
  tall.settings.width = 1080;
  tall.settings.height = 1920;
  tall.settings.alternateFormats.push_back(OutputFormat{"square", "Square", 1080, 1080});
  open_with(tall);
  // On this 1080 x 1920 canvas "portrait" resolves to the canvas itself, just as "main" does, so
  // the context carries no format and a height of 960 gives a width of 540.
  for (const char* format : {"main", "portrait"}) {
    ASSERT_NE(reply(ServiceOperation::frame, fmt::format(R"({{"time":1,"maxHeight":960,"format":"{}"}})", format))
                  .find("\"png\""),
              std::string::npos);
    EXPECT_EQ(backend_->asked.back().format, std::nullopt) << format;
    EXPECT_EQ(backend_->asked.back().bound, (std::pair{540.0, 960.0})) << format;
  }
  ASSERT_NE(reply(ServiceOperation::frame, R"({"time":1,"maxHeight":100,"format":"square"})").find("\"png\""),
            std::string::npos);
  EXPECT_EQ(backend_->asked.back().format, "square");
  EXPECT_EQ(backend_->asked.back().bound, (std::pair{100.0, 100.0}));
}

// The renderer hands back the same four warnings for every still; the operation keeps those that
// concern what the still shows and drops repeats. At 1 s this removes the missing clips/b.mov and
// clip_late's matte, while the font warning, which names no clip, stays once.
TEST_F(ImageOps, FramesKeepTheWarningsOfWhatEachStillShows) {
  backend_->warnings = {"The look names a font this machine lacks", "Couldn't open clips/b.mov: the file is missing",
                        "clip_late's matte isn't made yet", "The look names a font this machine lacks"};
  // At 1 s only clip_early is on screen; at 5 s clip_late is.
  const Json early = parsed(reply(ServiceOperation::frame, R"({"time":1})"));
  EXPECT_EQ(texts(early, "warnings"), (std::vector<std::string>{"The look names a font this machine lacks"}));

  // The 5 s still brings back the warnings on clip_late and its file. They are merged over both
  // stills without repeats, and the repeated 5 is rendered just once.
  const Json sheet = parsed(reply(ServiceOperation::frames, R"({"times":[5,1,5]})"));
  EXPECT_EQ(texts(sheet, "warnings"), (std::vector<std::string>{"The look names a font this machine lacks",
                                                                "Couldn't open clips/b.mov: the file is missing",
                                                                "clip_late's matte isn't made yet"}));
  std::vector<double> times;
  for (const Json& t : *at(sheet, "times")->as_array()) times.push_back(*t.as_num()->as_f64());
  EXPECT_EQ(times, (std::vector<double>{1, 5}));
  EXPECT_EQ(at(sheet, "time"), nullptr);
  EXPECT_EQ(*at(sheet, "png")->as_string(), base64("sheet"));
  // Every still is rendered at its cell's size: 480 wide by default, 270 high on this canvas; two columns.
  ASSERT_EQ(backend_->asked.size(), 3u);
  // Index 0 is the single frame asked for earlier; the sheet's stills start at 1, in ascending
  // order although 5 was typed first.
  EXPECT_EQ(backend_->asked[1].time, sec(1));
  EXPECT_EQ(backend_->asked[1].bound, (std::pair{480.0, 270.0}));
  EXPECT_EQ(backend_->sheets, (std::vector<std::tuple<std::size_t, int, int, int>>{{2, 2, 480, 270}}));
}

// A frame rate of 0 must not upset the choice of warnings: 1 s still shows only clip_early, and a
// sheet of 1 and 5 s shows both clips.
TEST_F(ImageOps, AFrameRateLeftOpenKeepsTheWarningsOfTheInstant) {
  Project open_rate = image_project();
  open_rate.settings.frameRate = FrameRate{0, 1};
  open_with(open_rate);
  backend_->warnings = {"clip_early's matte isn't made yet", "clip_late's matte isn't made yet"};
  EXPECT_EQ(texts(parsed(reply(ServiceOperation::frame, R"({"time":1})")), "warnings"),
            (std::vector<std::string>{"clip_early's matte isn't made yet"}));
  EXPECT_EQ(texts(parsed(reply(ServiceOperation::frames, R"({"times":[5,1]})")), "warnings"), backend_->warnings);
}

TEST_F(ImageOps, SheetsTakeCellsFrom64To1920PixelsWide) {
  // Just outside each limit, then zero and a negative number, which must be refused rather than
  // taken as "use the default".
  for (const int width : {63, 1921, 0, -5}) {
    EXPECT_EQ(reply(ServiceOperation::frames, fmt::format(R"({{"times":[1],"width":{}}})", width)),
              fmt::format("badRequest: Each frame's width is 64 to 1920 pixels, not {}.", width));
  }
  EXPECT_TRUE(backend_->asked.empty());
  for (const int width : {64, 1920}) {
    ASSERT_NE(reply(ServiceOperation::frames, fmt::format(R"({{"times":[1],"width":{}}})", width)).find("\"png\""),
              std::string::npos);
    // The cell's height follows the canvas: 64 x 0.5625 = 36 and 1920 x 0.5625 = 1080.
    EXPECT_EQ(backend_->asked.back().bound, (std::pair{double(width), width * 0.5625}));
  }
  // "1:00" is 60 s, far past the end at 6 s, so nothing can be generated; the refusal names the
  // timeline's end because no "to" was given.
  EXPECT_EQ(reply(ServiceOperation::frames, R"({"every":1,"from":"1:00"})"),
            "badRequest: There are no frames between 01:00.000 and 00:06.000.");
  EXPECT_EQ(reply(ServiceOperation::frames, R"({"times":"1, 2"})"), "badRequest: times: expected an array");
  EXPECT_EQ(reply(ServiceOperation::frames, R"({"times":[1],"output":"clips/b.mov"})"),
            "invalid: b.mov is media in this project; save the contact sheet somewhere else.");
  // Only the two accepted widths were rendered; the three refusals after them added nothing.
  EXPECT_EQ(backend_->asked.size(), 2u);
}

// Fixes the order of the checks: a capturer must exist, then the output must be allowed, and only
// then is the window captured.
TEST_F(ImageOps, ScreenshotsNeedTheAppsWindowFirst) {
  // Refused for want of a capturer before the output is looked at, even an output that would be refused too.
  EXPECT_EQ(reply(ServiceOperation::screenshot, R"({"output":"p.vantle"})"),
            "unavailable: Screenshots capture the app's window, so they need the app open. Use `frame` for a rendered "
            "frame.");
  int captures = 0;
  service_->set_screen_capturer([&]() -> Result<std::string, ServiceError> {
    ++captures;
    return std::string("window");
  });
  EXPECT_EQ(reply(ServiceOperation::screenshot, R"({"output":"p.vantle"})"),
            "invalid: p.vantle is a project file; save the screenshot somewhere else.");
  // The output was refused before the window was captured, so a forbidden path costs no capture.
  EXPECT_EQ(captures, 0);
  // Inline, "window" is 6 bytes and becomes "d2luZG93". The whole reply is compared, so a
  // screenshot carries no "time" member.
  EXPECT_EQ(reply(ServiceOperation::screenshot, "{}"), R"({"bytes":6,"png":"d2luZG93","warnings":[]})");
  // The ".." is resolved before saving, so the path in the answer is the plain one and "shots"
  // never has to exist.
  const Json written = parsed(reply(ServiceOperation::screenshot, R"({"output":"shots/../shot.png"})"));
  EXPECT_EQ(at(written, "png"), nullptr);
  EXPECT_EQ(*at(written, "path")->as_string(), (dir_ / "shot.png").string());
  EXPECT_EQ(fs::file_size(dir_ / "shot.png"), 6u);
  // Replaces the earlier capturer; its error code and message must reach the caller unchanged.
  service_->set_screen_capturer([]() -> Result<std::string, ServiceError> {
    return unexpected(ServiceError::create(ServiceErrorCode::interrupted, "closed"));
  });
  EXPECT_EQ(reply(ServiceOperation::screenshot, "{}"), "interrupted: closed");
}

// The real renderer on a small canvas of a solid and a title.
class RenderedImageOps : public EngineFixture {
 protected:
  void SetUp() override {
    // Comes before anything is opened, so the title is drawn with the test fonts and not with
    // whatever the machine has installed.
    text::test_fonts::use_test_font_config();
    EngineFixture::SetUp();
    Project project = Project::create("P");
    project.settings.width = 160;
    project.settings.height = 90;
    // The fill lasts from 0 to 6 s and the title from 2 to 4 s, so a still at 3 s shows both and
    // one at 1 s only the fill.
    project.videoTracks.push_back(
        test_timeline::video("trk_bg", "Background", RippleMode::off,
                             {test_timeline::clip_of("clip_fill", 0, 6, ClipContent::solid(RGBA{0.2, 0.4, 0.8, 1}))}));
    project.videoTracks.push_back(test_timeline::video("trk_title", "Titles", RippleMode::off,
                                                       {test_timeline::text_clip("clip_title", 2, 2, "Hello")}));
    open(true, std::move(project));
  }

  // A file that can't be decoded gives 0 x 0, so the size check fails with readable numbers
  // instead of reading a missing still.
  std::pair<std::uint32_t, std::uint32_t> size_of(const fs::path& file) {
    const auto still = av::platform::decode_still(file);
    return still ? std::pair{still->width, still->height} : std::pair{0u, 0u};
  }
  std::string bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// Written and inline answers come from separate renders, so equal bytes also show that rendering
// and encoding give the same result twice. The first still is 80 x 45, half of the 160 x 90
// canvas.
TEST_F(RenderedImageOps, AStillAndASheetInlineAndWrittenAreTheSamePictures) {
  const std::string written = reply(ServiceOperation::frame, R"({"time":3,"maxWidth":80,"output":"out/still.png"})");
  const Json still = parsed(written);
  ASSERT_NE(at(still, "path"), nullptr) << written;
  EXPECT_EQ(size_of(dir_ / "out" / "still.png"), (std::pair{80u, 45u}));
  const Json inline_still = parsed(reply(ServiceOperation::frame, R"({"time":3,"maxWidth":80})"));
  EXPECT_EQ(*at(inline_still, "png")->as_string(), base64(bytes_of(dir_ / "out" / "still.png")));
  EXPECT_EQ(at(inline_still, "bytes")->as_num()->as_i64(), at(still, "bytes")->as_num()->as_i64());
  EXPECT_TRUE(texts(inline_still, "warnings").empty());

  const Json sheet =
      parsed(reply(ServiceOperation::frames, R"({"times":[3,1,3],"width":64,"output":"out/sheet.png"})"));
  ASSERT_NE(at(sheet, "path"), nullptr);
  // Two 64 x 36 cells side by side, each with its label band.
  EXPECT_EQ(size_of(dir_ / "out" / "sheet.png"), (std::pair{152u, 80u}));
  // Asks for 1, 3 where the written sheet asked for 3, 1, 3: sorting and dropping repeats must
  // make them the same sheet, byte for byte.
  const Json inline_sheet = parsed(reply(ServiceOperation::frames, R"({"times":[1,3],"width":64})"));
  EXPECT_EQ(*at(inline_sheet, "png")->as_string(), base64(bytes_of(dir_ / "out" / "sheet.png")));
}

// A video this computer can't decode is left out of the engine's pictures until the analysis has converted it;
// from then on the picture takes the converted copy, as the application's own viewer does.
TEST_F(RenderedImageOps, AnUndecodableVideoShowsOnceItsConvertedCopyIsMade) {
  // The file holds plain text, so the media item's fields are filled in by hand below instead of
  // being read from the movie.
  const fs::path movie = dir_ / "clips" / "prores.mov";
  fs::create_directories(movie.parent_path());
  std::ofstream(movie, std::ios::binary) << "not a movie this computer decodes";
  MediaItem item = MediaItem::with_id("med_p", "clips/prores.mov", MediaKind::video, MediaRole::screen);
  item.hasVideo = true;
  item.undecodableCodec = "apcn";
  item.duration = sec(6);
  Project project = Project::create("P");
  project.settings.width = 160;
  project.settings.height = 90;
  project.media.push_back(item);
  project.videoTracks.push_back(
      test_timeline::video("trk_v", "Screen", RippleMode::off, {test_timeline::media_clip("clip_p", 0, 6, "med_p")}));
  open(true, std::move(project));
  // Looks only for the "isn't converted yet" warning. A picture must come back either way, because
  // a video that is left out doesn't fail the frame.
  const auto left_out = [&] {
    const std::string answer = reply(ServiceOperation::frame, R"({"time":1,"maxWidth":80})");
    EXPECT_NE(answer.find("\"png\""), std::string::npos) << answer;
    for (const std::string& warning : texts(parsed(answer), "warnings"))
      if (warning.find("isn't converted yet") != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(left_out());

  const std::shared_ptr<MediaAnalysis>& analysis = session_->media_analysis();
  // The key and the fingerprint come from the session's own analysis, so the entry made below is
  // one that the analysis will accept for this item.
  const std::optional<std::string> key = analysis->cache_key(AnalysisKind::converted, item);
  const std::optional<std::string> print = analysis->fingerprint(item);
  ASSERT_TRUE(key && print);
  // A second cache over the session's cache folder: what is committed here is found by the engine
  // through the files on disk.
  AnalysisCache cache(session_->folder().cache_folder(), AnalysisCache::kStandardLimit);
  // An entry is made in steps: begin gives a folder to fill, and commit publishes it. The video
  // has to be written in between.
  const auto pending = cache.begin(AnalysisKind::converted, *key);
  ASSERT_TRUE(pending);
  std::ofstream(pending->folder / "video.mov", std::ios::binary) << "the converted copy";
  ASSERT_TRUE(cache.commit(*pending, *print, 1, "{}", item.path));
  // Makes sure the analysis finds the copy before the frame is asked for again, so a failure after
  // this point lies in the rendering side. The copy is only text as well, so what is tested is
  // that the engine picks it, not how it looks.
  ASSERT_TRUE(analysis->converted_url(item));
  EXPECT_FALSE(left_out());
}

}  // namespace
}  // namespace corvelin
