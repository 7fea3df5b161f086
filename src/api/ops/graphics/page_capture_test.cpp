/*
 * Drives the page capture operation through its JSON replies with a fake capturer in place of a
 * browser, and calls the naming and track-choosing helpers directly. The fixture opens a project
 * at 30 frames a second with one Screen track and gives the fake a plain still to answer with.
 * Each operation test then sets what the fake writes, answers or refuses, sends a request, and
 * checks the reply against the project, the files on disk and what the fake recorded. Tests that
 * open another project install the fake again afterwards. One test holds a capture open on a
 * second thread, which is why the fake has a mutex and a condition variable.
 */
#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "api/ops/graphics/page_capture_op.h"
#include "api/ops/graphics/page_placing.h"
#include "api/testing/engine_fixture.h"
#include "api/testing/json_at.h"
#include "core/commands/edit_command.h"
#include "core/json/parse.h"
#include "core/json/utf8.h"
#include "core/json/writer.h"
#include "core/look/layout_presets.h"
#include "core/model/project.h"
#include "core/page_capture/page_shot.h"
#include "core/testing/checkout.h"
#include "media/io/png/png_writer.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using namespace test_timeline;
using page_capture::PageAsk;
using page_capture::PageShot;
using testing_support::json_at;

// A picture the capturer "shoots": plain grey, as our PNG writer writes captured pages.
std::vector<std::uint8_t> page_picture(std::uint32_t width, std::uint32_t height) {
  // Three bytes a pixel, each 0x80. The product starts from a size_t, so it isn't computed in 32
  // bits.
  const std::vector<std::uint8_t> pixels(std::size_t{width} * height * 3, 0x80);
  return *png::page_png(width, height, pixels, {{"Title", "Fixture"}});
}

// Stands in for the application's headless browser: writes the chosen file into the asked path, answers the
// chosen shot, counts its calls and, when asked to, waits inside the call until released.
class FakeCapturer {
 public:
  // Chooses the file only, not the answer: with nothing or garbage the fake still reports a
  // successful shot, so the operation has to find the problem in the file itself.
  enum class Writes { picture, nothing, garbage, movie };

  // Tests write these public members without the mutex, so they have to be set before a request
  // starts, not while one is running.
  PageShot shot;
  Writes writes = Writes::picture;
  std::optional<std::string> refusal;
  std::function<void(const PageAsk&)> after_writing;  // runs once the file is written

  // The returned function keeps a pointer to this fake, so the fake must outlive any service that
  // may call it. The mutex is held for the whole call except while waiting.
  EngineService::PageCapturer function() {
    return [this](const PageAsk& ask) -> Result<PageShot, std::string> {
      std::unique_lock lock(mutex_);
      // Recorded before the wait and before any refusal, so refused calls are counted, their asks
      // can be inspected, and a blocked call can be seen by wait_until_called.
      ++calls_;
      asks_.push_back(ask);
      entered_ = true;
      changed_.notify_all();
      // Passes at once unless block() was called. Waiting gives up the mutex, which is what lets
      // release() and the getters take it meanwhile.
      changed_.wait(lock, [&] { return !blocking_ || released_; });
      // Path and mode are noted now because the operation deletes the folder before it replies.
      work_folder_ = ask.path.parent_path();
      struct stat info {};
      // The mask keeps the permission bits and drops the file type. A failed stat gives 0, which
      // can't be mistaken for 0700.
      work_folder_mode_ = ::stat(work_folder_.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
      // Refuses before anything is written, so the work folder is still empty at this point.
      if (refusal) return unexpected(*refusal);
      switch (writes) {
        case Writes::picture: {
          // Drawn at the size the shot reports, so the file agrees with the answer that goes with
          // it.
          const std::vector<std::uint8_t> png =
              page_picture(static_cast<std::uint32_t>(shot.width), static_cast<std::uint32_t>(shot.height));
          // The temporary stream closes at the end of the statement, so the picture is complete on
          // disk before the fake answers.
          std::ofstream(ask.path, std::ios::binary)
              .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
          break;
        }
        case Writes::garbage: std::ofstream(ask.path) << "not a picture"; break;
        case Writes::movie: fs::copy_file(checkout::testdata() / "media/frame_index_prores.mov", ask.path); break;
        case Writes::nothing: break;
      }
      // Runs with the mutex held: a callback that used calls() or last_ask() would deadlock.
      if (after_writing) after_writing(ask);
      return shot;
    };
  }
  // Call it before the request starts; a call that has already passed the wait isn't stopped.
  void block() {
    std::lock_guard lock(mutex_);
    blocking_ = true;
  }
  // Returns at once if a call has already come in, since entered_ is never set back to false. That
  // avoids missing a call that began before the wait.
  void wait_until_called() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return entered_; });
  }
  // Lets the waiting call go on, and later ones too: released_ stays true, so a fake can block
  // only once.
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  int calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // Gives a copy, so the caller can read it without the lock; a default ask when nothing was asked
  // yet.
  PageAsk last_ask() {
    std::lock_guard lock(mutex_);
    return asks_.empty() ? PageAsk{} : asks_.back();
  }
  fs::path work_folder() {
    std::lock_guard lock(mutex_);
    return work_folder_;
  }
  unsigned work_folder_mode() {
    std::lock_guard lock(mutex_);
    return work_folder_mode_;
  }

 private:
  // Guards the private state below, which the capture thread and the test thread may both touch.
  std::mutex mutex_;
  std::condition_variable changed_;
  int calls_ = 0;
  std::vector<PageAsk> asks_;
  fs::path work_folder_;
  unsigned work_folder_mode_ = 0;
  // These three flags only ever go from false to true, so the waits that read them need no
  // resetting.
  bool blocking_ = false;
  bool entered_ = false;
  bool released_ = false;
};

// A settled page with a title and a picture size. Tests change only the fields they are about.
PageShot still_shot() {
  PageShot shot;
  shot.final_url = "https://example.com/post";
  shot.title = "A post";
  shot.width = 400;
  shot.height = 300;
  shot.settled = true;
  shot.page_height = 150;
  return shot;
}

// Files below a folder, relative to it, sorted.
std::vector<std::string> files_below(const fs::path& folder) {
  // A folder that doesn't exist sets the error, so the loop never starts and the list is empty.
  // Directory order isn't specified, hence the sort.
  std::vector<std::string> out;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file()) out.push_back(fs::relative(it->path(), folder).string());
  std::sort(out.begin(), out.end());
  return out;
}

class PageCaptureTest : public EngineFixture {
 protected:
  // The clip "a" covers seconds 0 to 60 on the only track, and one frame at this rate is
  // 23,520,000 Time units. The project opens at revision 1, which the tests count from.
  void SetUp() override {
    EngineFixture::SetUp();
    Project p = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 60)})});
    p.media[0].hasVideo = true;
    p.settings.frameRate = FrameRate{30, 1};
    open(true, p);
    fake_.shot = still_shot();
  }
  void install() { service_->set_page_capturer(fake_.function()); }
  // Only for requests that should succeed: a refusal is plain text such as "badRequest: ...",
  // which doesn't parse, so it fails here with the body and the reply printed.
  Json answer(const std::string& body) {
    const std::string text = reply(ServiceOperation::pageCapture, body);
    auto parsed = parse(text);
    EXPECT_TRUE(parsed.has_value()) << body << "\n" << text;
    return parsed ? *parsed : Json();
  }
  // The project folder's files outside the session's own state, which saves and the journal touch.
  std::vector<std::string> project_files() {
    std::vector<std::string> out;
    for (std::string& f : files_below(dir_))
      if (f.find(".vantle") == std::string::npos && f.rfind(".", 0) != 0) out.push_back(std::move(f));
    return out;
  }

  FakeCapturer fake_;
};

// Each body breaks one rule, and the fake is installed for nearly all of them, so a call count of
// 0 shows that the refusal came first.
TEST_F(PageCaptureTest, RefusesBadRequestsBeforeAskingTheCapturer) {
  struct Case {
    std::string body;
    std::string expected;  // the start of "{code}: {message}"
    bool installed = true;
  };
  // No case here applies an edit, so the project's revision never reaches this number.
  const std::string stale = std::to_string(revision() + 2);
  // Two cases run without a capturer. The ftp address is still refused for its address, which
  // shows that check comes first; the well-formed request is then told the capturer is
  // unavailable. The last four are refused by the timing on the nominal page.
  const std::vector<Case> cases = {
      {R"({"url":""})", "badRequest: Give the page's address (url)."},
      {R"({"url":"file:///etc/passwd"})",
       "badRequest: file:///etc/passwd isn't a web address: give one starting with https:// (or http://)."},
      {R"j({"url":"javascript:alert(1)"})j", "badRequest: javascript:alert(1) isn't a web address: give one"},
      {R"({"url":"example.com"})", "badRequest: example.com isn't a web address: give one"},
      {R"({"url":"https:///x"})", "badRequest: https:///x isn't a web address a page loads from."},
      {R"({"url":"ftp://x"})", "badRequest: ftp://x isn't a web address", false},
      {R"({"url":"https://x.org","highlight":"yes"})", "badRequest: The JSON couldn't be read: highlight: expected"},
      {R"({"url":"https://x.org","highlight":{"colour":3}})", "badRequest: highlight.colour: expected "},
      {R"({"url":"https://x.org","scroll":3})", "badRequest: The JSON couldn't be read: scroll: expected"},
      {R"({"url":"https://x.org","scroll":{"hold":"soon"}})", "badRequest: scroll.hold: "},
      {R"({"url":"https://x.org","highlight":{"colour":"purple"}})",
       "badRequest: highlight colour \"purple\" isn't one of kit, yellow, green, pink, blue, orange."},
      {R"({"url":"https://x.org","scroll":true})",
       "badRequest: A scroll needs a quote (quote): it scrolls to the words and holds there while they're marked."},
      {R"({"url":"https://x.org","scroll":true,"quote":"  "})", "badRequest: A scroll needs a quote"},
      {R"({"url":"https://x.org","scroll":{},"quote":"q","fullPage":true})",
       "badRequest: fullPage is for a still; a scroll moves through the page itself. Give one or the other."},
      {R"({"url":"https://x.org","expectedRevision":)" + stale + "}", "staleRevision: "},
      {R"({"url":"https://x.org","layout":"nope"})", "badRequest: layout: there's no preset \"nope\""},
      {R"({"url":"https://x.org"})",
       "unavailable: page_capture loads the page in Nimbrello's own web view, and the app isn't hosting this "
       "project. Ask the person to open it in Nimbrello, then try again.",
       false},
      {R"({"url":"https://x.org","scroll":{"travel":0},"quote":"q"})",
       "badRequest: scroll travel must be more than 0."},
      {R"({"url":"https://x.org","scroll":{"speed":-2},"quote":"q"})", "badRequest: scroll speed must be more than 0."},
      {R"({"url":"https://x.org","scroll":{"hold":-1},"quote":"q"})", "badRequest: scroll hold must be more than 0."},
      {R"({"url":"https://x.org","scroll":true,"quote":"q","length":0})",
       "badRequest: scroll length must be more than 0."},
  };
  for (const Case& c : cases) {
    // An empty function plays the part of an application that isn't hosting the project.
    service_->set_page_capturer(c.installed ? fake_.function() : EngineService::PageCapturer{});
    const std::string got = reply(ServiceOperation::pageCapture, c.body);
    // Compares only the start of the reply. A reply shorter than the expected text gives a shorter
    // substr and fails.
    EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.body << "\n" << got;
  }
  EXPECT_EQ(fake_.calls(), 0);
  EXPECT_EQ(revision(), 1);
}

// The fake refuses each call, so the ask can be inspected while nothing is placed and the revision
// stays at 1.
TEST_F(PageCaptureTest, AsksForWhatTheRequestMeans) {
  install();
  fake_.refusal = "Loading web pages is off in the settings.";
  struct Case {
    std::string rest;
    std::int64_t width;
    std::optional<std::string> quote;
    bool full_page;
    bool scroll;
  };
  // Covers the width limits 320 and 2560, the default 1440, and a blank quote that must reach the
  // capturer as no quote.
  const std::vector<Case> cases = {
      {R"("width":100)", 320, std::nullopt, false, false},
      {R"("width":5000,"fullPage":true)", 2560, std::nullopt, true, false},
      {R"("quote":"  ","scroll":false)", 1440, std::nullopt, false, false},
      {R"("quote":"the words","scroll":true)", 1440, "the words", false, true},
  };
  for (const Case& c : cases) {
    const std::string got =
        reply(ServiceOperation::pageCapture, R"({"url":"  https://www.Example.COM/a?b  ",)" + c.rest + "}");
    // The capturer's own words come back unchanged behind the badRequest code.
    EXPECT_EQ(got, "badRequest: Loading web pages is off in the settings.") << c.rest;
    const PageAsk ask = fake_.last_ask();
    // The spaces around the address are gone, while the capitals in the host are kept.
    EXPECT_EQ(ask.url, "https://www.Example.COM/a?b") << c.rest;
    EXPECT_EQ(ask.width, c.width) << c.rest;
    EXPECT_EQ(ask.quote, c.quote) << c.rest;
    EXPECT_EQ(ask.full_page, c.full_page) << c.rest;
    EXPECT_EQ(ask.scroll.has_value(), c.scroll) << c.rest;
    const std::string name = ask.path.filename().string();
    EXPECT_EQ(name.substr(0, 17), "page-example-com-") << c.rest;
    EXPECT_EQ(name.substr(name.size() - 4), c.scroll ? ".mov" : ".png") << c.rest;
    // The work folder was the engine's own, private, and is gone again.
    EXPECT_EQ(ask.path.parent_path().filename().string().substr(0, 15), "nimbrello-page-");
    EXPECT_EQ(fake_.work_folder_mode(), 0700u) << c.rest;
    // The fake refused, so this shows the folder is removed on a failing path too.
    EXPECT_FALSE(fs::exists(ask.path.parent_path())) << c.rest;
  }

  // A scroll's ask: its pace as given, where it starts, the mark colour as hex and the frame.
  const struct {
    std::string rest;
    std::string colour;
  } colours[] = {
      {R"("highlight":{"colour":"pink","color":"blue"})", "#FF8AD8"},
      {R"("highlight":{"color":" Blue "})", "#7CC4FF"},
      {R"("highlight":true)", "#E34611"},
  };
  for (const auto& c : colours) {
    (void)reply(
        ServiceOperation::pageCapture,
        R"({"url":"https://x.org","quote":"q","scroll":{"from":" Heading ","hold":3,"speed":400},"length":"00:09.000",)" +
            c.rest + "}");
    const PageAsk ask = fake_.last_ask();
    ASSERT_TRUE(ask.scroll) << c.rest;
    // "colour" beats "color", " Blue " is accepted despite its spaces and capital, and with no
    // colour named the mark takes the project's accent.
    EXPECT_EQ(ask.scroll->colour, c.colour) << c.rest;
    // " Heading " is read as the keyword, not as the text of a heading to look for.
    EXPECT_EQ(ask.scroll->from, page_capture::ScrollFrom{page_capture::ScrollFrom::HeadingAbove{}});
    // Travel wasn't given and stays unset; "00:09.000" arrives as 9 seconds.
    EXPECT_EQ(ask.scroll->pace, (page_capture::ScrollPace{std::nullopt, 400.0, 3.0, 9.0}));
    EXPECT_EQ(ask.scroll->frame, Time{23'520'000});
  }
  // Four asks from the first loop and three from the second.
  EXPECT_EQ(fake_.calls(), 7);
  EXPECT_EQ(revision(), 1);
}

TEST_F(PageCaptureTest, AProjectWithoutAFrameRateIsRefusedNotDividedBy) {
  install();
  // A zero rate, a zero denominator and a negative rate: none of them gives a frame length that
  // can be used.
  for (const FrameRate rate : {FrameRate{0, 1}, FrameRate{30, 0}, FrameRate{-30, 1}}) {
    Project p = project();
    p.settings.frameRate = rate;
    open(true, p);
    // The project was opened anew, so the capturer is installed again; without one the reply would
    // be "unavailable".
    install();
    EXPECT_EQ(reply(ServiceOperation::pageCapture, R"({"url":"https://x.org"})"),
              "invalid: The project has no frame rate, so the page can't be placed.");
    // The scroll's refusal has another code than the still's, though the cause is the same.
    EXPECT_EQ(reply(ServiceOperation::pageCapture, R"({"url":"https://x.org","quote":"q","scroll":true})"),
              "badRequest: The project has no frame rate to scroll at.");
  }
  EXPECT_EQ(fake_.calls(), 0);
}

TEST(PagePlacing, NamesTheStillAfterTheHostAndTheTime) {
  struct Case {
    std::string address;
    std::string date;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"https://www.www.Example.COM:8080/a?b", "2026-12-18T11:05:09Z", "page-example-com-20261218-110509.png"},
      {"example.org/path", "2026-12-18T11:05:09Z", "page-example-org-20261218-110509.png"},
      {"https://#?!/x", "2026-12-18T11:05:09Z", "page-page-20261218-110509.png"},
      {"https://--a_b--.org", "2026-12-18T11:05:09Z", "page-a-b---org-20261218-110509.png"},
      {"https://bücher.de", "2026-12-18T11:05:09Z", "page-b-cher-de-20261218-110509.png"},
      {"https://x.org", "2026-12-18", "page-x-org-20261218.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(page_placing::still_name(c.address, c.date), c.name) << c.address;

  const std::string accented(70 * 2, '\0');
  std::string seventy;
  // Each "é" takes two bytes, so cutting 70 of them to 60 shows that the limit counts characters:
  // 120 bytes remain, not 60.
  for (int i = 0; i < 70; ++i) seventy += "é";
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += "é";
  EXPECT_EQ(page_placing::clip_name(seventy), sixty);
  EXPECT_EQ(page_placing::clip_name(""), "Page");
  // Control characters alone count as no title, the same as an empty one.
  EXPECT_EQ(page_placing::clip_name("\n\t"), "Page");
  // Tab, DEL and escape each become a space. The literal is split because "\x7FC" would be read as
  // one longer hex escape.
  EXPECT_EQ(page_placing::clip_name("A\tB\x7F"
                                    "C\x1b[31m"),
            "A B C [31m");
}

// The tracks fail in different ways: b1 is locked, b2 is busy from 2 to 6 s, b3's name differs in
// case, and b4 is busy from 0 to 2 s.
TEST(PagePlacing, ATrackOfTheNameIsTakenOnlyWhenOpenOverTheSpan) {
  Track locked = video("b1", "B-roll", RippleMode::follow);
  locked.locked = true;
  const Project project = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 60)}), locked,
                                    video("b2", "B-roll", RippleMode::follow, {media_clip("x", 2, 4)}),
                                    video("b3", "b-roll", RippleMode::follow),
                                    video("b4", "B-roll", RippleMode::follow, {media_clip("y", 0, 2)})});
  std::vector<EditCommand> commands;
  // The span runs from 2 to 5 s: b2 overlaps it, while b4 ends exactly where it starts and is
  // taken.
  EXPECT_EQ(page_placing::track_named(project, "B-roll", sec(2), sec(3), commands), "b4");
  // From 6 to 7 s both b2 and b4 are free, and the earlier track wins.
  EXPECT_EQ(page_placing::track_named(project, "B-roll", sec(6), sec(1), commands), "b2");  // touching is free
  EXPECT_TRUE(commands.empty());
  // From 1 to 3 s both b2 and b4 overlap, so a track has to be added. The list was empty until
  // now, so the one command in it comes from this call.
  const std::string added = page_placing::track_named(project, "B-roll", sec(1), sec(2), commands);
  EXPECT_EQ(added.substr(0, 4), "trk_");
  ASSERT_EQ(commands.size(), 1u);
  const auto* add = std::get_if<AddTrackArgs>(&commands[0].value);
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->name, "B-roll");
  // The returned id is the one in the command, so later commands of the same batch can name the
  // track before it exists.
  EXPECT_EQ(add->id, added);
  EXPECT_EQ(add->kind, TrackKind::video);
}

TEST_F(PageCaptureTest, PlacesAStillWithItsFactsHighlightAndPushIn) {
  Project p = project();
  // Three tracks share the name: this one is locked, b2 is busy for the first 10 s and b3 is
  // empty, so a page placed at 0 has to land on b3.
  Track locked = video("b1", "B-roll", RippleMode::follow);
  locked.locked = true;
  p.videoTracks.push_back(locked);
  p.videoTracks.push_back(video("b2", "B-roll", RippleMode::follow, {media_clip("x", 0, 10)}));
  p.videoTracks.push_back(video("b3", "B-roll", RippleMode::follow));
  open(true, p);
  install();
  // Two boxes for one match, as for a quote that wraps: the second starts at 124, where the first
  // ends (100 + 24).
  fake_.shot.boxes = {Rect{40, 100, 200, 24}, Rect{40, 124, 120, 24}};
  fake_.shot.matches = 1;
  fake_.shot.fold = 1;

  // A start before 0 and a length of 0 are both accepted and corrected rather than refused.
  const Json placed = answer(R"({"url":"https://example.com/post","quote":"the words","at":-3,"length":0})");
  const Project after = project();
  const std::string clip_id = json_at(placed, "clipID");
  // json_at gives the value as JSON text, so the quotation marks at both ends are cut off to get
  // the bare id.
  const Clip* clip = after.clip(clip_id.substr(1, clip_id.size() - 2));
  ASSERT_NE(clip, nullptr) << to_compact(placed);
  EXPECT_EQ(after.track_containing_clip(clip->id)->id, "b3");
  EXPECT_EQ(json_at(placed, "track"), R"("B-roll")");
  EXPECT_EQ(clip->start, Time{0});
  EXPECT_EQ(clip->duration, Time{23'520'000});  // a length of 0 is one frame
  EXPECT_EQ(clip->name, "A post");
  ASSERT_TRUE(clip->video && clip->video->cameraMove) << "a still gets a push-in";
  EXPECT_EQ(json_at(placed, "applied.label"), R"("Add Page Capture")");
  // One step up from revision 1, although a page clip, a highlight and metadata were all added:
  // they went in as one batch.
  EXPECT_EQ(json_at(placed, "applied.revision"), "2");

  // The file went into the broll folder; the facts into the metadata under the media id.
  const std::string path = json_at(placed, "path");
  EXPECT_EQ(path.substr(0, 31), R"("assets/broll/page-example-com-)");
  EXPECT_TRUE(fs::exists(dir_ / path.substr(1, path.size() - 2)));
  const std::string media_id = json_at(placed, "mediaID");
  const auto stored = after.metadata.find("pageCapture." + media_id.substr(1, media_id.size() - 2));
  ASSERT_NE(stored, after.metadata.end());
  const Json facts = *parse(stored->second);
  EXPECT_EQ(json_at(facts, "url"), R"("https://example.com/post")");
  EXPECT_EQ(json_at(facts, "finalURL"), "<none>");  // the same address
  EXPECT_EQ(json_at(facts, "quote"), R"("the words")");
  EXPECT_EQ(json_at(facts, "width"), "400");
  // The page was laid out at the default width of 1440, which is kept apart from the picture's own
  // width of 400.
  EXPECT_EQ(json_at(facts, "pageWidth"), "1440");
  // The reply carries the same facts as the metadata, so a caller needn't read them back from the
  // project.
  EXPECT_EQ(json_at(placed, "page"), to_compact(facts));
  EXPECT_EQ(json_at(placed, "found"), "1");
  EXPECT_EQ(json_at(placed, "loose"), "false");
  EXPECT_EQ(json_at(placed, "notes"), "[]");

  // The highlight sits over the quote on a Highlights track, linked to the page, its composition stored.
  const std::string highlight_id = json_at(placed, "highlightClipID");
  const Clip* highlight = after.clip(highlight_id.substr(1, highlight_id.size() - 2));
  ASSERT_NE(highlight, nullptr);
  EXPECT_EQ(after.track_containing_clip(highlight->id)->name, "Highlights");
  EXPECT_EQ(highlight->start, clip->start);
  EXPECT_EQ(highlight->duration, clip->duration);
  // Tests for a group first, because two clips without one would also compare equal.
  EXPECT_TRUE(highlight->linkGroup && highlight->linkGroup == clip->linkGroup);
  EXPECT_EQ(files_below(dir_ / "assets/hyperframes").size(), 1u);
}

TEST_F(PageCaptureTest, PlacingChoicesAndNotes) {
  install();
  // No B-roll track yet: one is added in the same batch; a redirect keeps the final address; the title's first
  // 60 characters name the clip and the metadata keeps it whole; highlight false leaves the quote unmarked.
  std::string long_title;
  // 70 characters, ten more than a clip name keeps.
  for (int i = 0; i < 70; ++i) long_title += "é";
  fake_.shot.title = long_title;
  fake_.shot.final_url = "https://example.com/moved";
  fake_.shot.boxes = {Rect{40, 100, 200, 24}};
  fake_.shot.settled = false;
  fake_.shot.banners_hidden = 2;
  fake_.shot.matches = 3;
  fake_.shot.fold = 2;
  fake_.shot.login_wall = "This page asked to sign in first.";
  fake_.shot.capped = true;
  fake_.shot.page_height = 12000;
  fake_.shot.width = 400;
  fake_.shot.height = 3000;
  const Json placed = answer(
      R"({"url":"https://example.com/post","quote":"q","highlight":false,"fullPage":true,"push":false,"at":10.0166667})");
  const Project after = project();
  const std::string clip_id = json_at(placed, "clipID");
  const Clip* clip = after.clip(clip_id.substr(1, clip_id.size() - 2));
  ASSERT_NE(clip, nullptr) << to_compact(placed);
  EXPECT_EQ(after.track_containing_clip(clip->id)->name, "B-roll");
  // The Screen track from the fixture and the B-roll track added by this capture.
  EXPECT_EQ(after.videoTracks.size(), 2u);
  EXPECT_EQ(clip->start, Time{10 * Time::per_second + 23'520'000});  // half a frame past 10 s rounds away from zero
  // No length was asked for, so the six-second default applies.
  EXPECT_EQ(clip->duration, Time{6 * Time::per_second});
  EXPECT_EQ(utf8::code_point_count(*clip->name), 60u);
  EXPECT_EQ(json_at(placed, "highlightClipID"), "<none>");
  EXPECT_EQ(json_at(placed, "page.finalURL"), R"("https://example.com/moved")");
  EXPECT_EQ(json_at(placed, "page.title"), to_compact(Json(long_title)));
  EXPECT_EQ(json_at(placed, "page.fullPage"), "true");
  EXPECT_EQ(json_at(placed, "found"), "3");
  // Follows from the fold of 2 above; the earlier test has a fold of 1 and gets false.
  EXPECT_EQ(json_at(placed, "loose"), "true");
  EXPECT_EQ(json_at(placed, "settled"), "false");
  EXPECT_EQ(json_at(placed, "capped"), "true");
  // A tall full-page still is cropped to the canvas's shape around the quote; no push-in was asked for.
  ASSERT_TRUE(clip->video);
  EXPECT_FALSE(clip->video->cameraMove);
  EXPECT_EQ(clip->video->crop.left, 0);
  EXPECT_EQ(clip->video->crop.top, 0);  // the quote is near the top, so the window starts there
  // More than 0.9 of the 3000 px cut off below leaves a window under 300 px tall.
  EXPECT_GT(clip->video->crop.bottom, 0.9);
  // Compared as one JSON text, so the order of the notes is checked along with their wording.
  EXPECT_EQ(json_at(placed, "notes"),
            to_compact(Json(Array{
                Json("The page hadn't settled after 20 s (something kept loading), so it was shot as it was."),
                Json("Hid 2 cookie or consent banners (nothing was accepted)."),
                Json("The quote is on the page 3 times; the first is marked."),
                Json("The quote matched only comparing letters and digits (its punctuation differs on the page)."),
                Json("This page asked to sign in first."),
                Json("The page is 12000 px tall; 4000 px of it were shot, around the quote."),
            })));

  // The same file name again gets " 2" before its extension; an empty title names the clip "Page".
  const std::string first = json_at(placed, "path");
  // Starts from a fresh shot, so none of the odd values above carry over into the second capture.
  fake_.shot = still_shot();
  fake_.shot.title = "";
  // Puts a file of the same name in the broll folder before the capture is placed. The clash then
  // happens even if the clock has moved on a second since the first capture; if it hasn't, the
  // file is already there and skip_existing leaves it.
  fake_.after_writing = [&](const PageAsk& ask) {
    fs::copy_file(ask.path, dir_ / "assets/broll" / ask.path.filename(), fs::copy_options::skip_existing);
  };
  const Json again = answer(R"({"url":"https://example.com/post","at":30})");
  const std::string second = json_at(again, "path");
  EXPECT_EQ(second.substr(second.size() - 7), " 2.png\"") << second;
  const std::string again_id = json_at(again, "clipID");
  EXPECT_EQ(project().clip(again_id.substr(1, again_id.size() - 2))->name, "Page");
}

TEST_F(PageCaptureTest, InALayoutThePageGoesInTheVisualPane) {
  std::string preset;
  for (const LayoutPresetEntry& entry : LayoutPresetCatalog::built_in()) {
    // Looks for a preset with a visual pane instead of naming one, so the test doesn't depend on
    // an id. The last match is kept.
    const auto shown = sources(entry.arrangement);
    if (std::find(shown.begin(), shown.end(), LayoutSource::visual) != shown.end()) preset = entry.id;
  }
  ASSERT_FALSE(preset.empty());
  install();
  // The spaces around the preset's id show that they are ignored when it is looked up.
  const Json placed = answer(R"({"url":"https://example.com","at":2,"layout":" )" + preset + R"( "})");
  const Project after = project();
  const std::string clip_id = json_at(placed, "clipID");
  const Clip* clip = after.clip(clip_id.substr(1, clip_id.size() - 2));
  ASSERT_NE(clip, nullptr) << to_compact(placed);
  EXPECT_EQ(json_at(placed, "track"), R"("Visuals")");
  EXPECT_EQ(after.track_containing_clip(clip->id)->name, "Visuals");
  EXPECT_EQ(json_at(placed, "layout"), to_compact(Json(LayoutPresetCatalog::entry(preset)->name)));
  const Track* layout = after.layout_track();
  ASSERT_NE(layout, nullptr);
  ASSERT_FALSE(layout->clips.empty());
  // The layout change begins with the page, so the pane is on screen when the clip starts.
  EXPECT_EQ(layout->clips.back().start, clip->start);

  // A Visual pane whose track is locked is refused before the page is loaded.
  Project locked = after;
  for (Track& track : locked.videoTracks)
    if (track.name == "Visuals") track.locked = true;
  open(true, locked);
  install();
  // The fake outlives the reopened project and keeps its count, so the test compares with this
  // number, not with 0.
  const int calls = fake_.calls();
  EXPECT_EQ(reply(ServiceOperation::pageCapture, R"({"url":"https://example.com","at":30,"layout":")" + preset + "\"}"),
            "badRequest: The Visuals track (the layout's Visual pane) is locked. Unlock it first.");
  EXPECT_EQ(fake_.calls(), calls);
}

TEST_F(PageCaptureTest, AScrollIsPlacedForItsFramesWithoutPushOrHighlight) {
  install();
  // A real movie is needed here: the file is read when it is placed, and the grey picture wouldn't
  // do for a scroll.
  fake_.writes = FakeCapturer::Writes::movie;
  page_capture::ScrollRecord scroll;
  // Three frames at 30 a second last 0.1 s, which fits in the movie; four would need 0.133 s.
  scroll.timing.frames = 3;  // the fixture movie lasts 0.125 s
  scroll.timing.travel_frames = 1;
  scroll.timing.hold = 2;
  scroll.timing.travel = 3;
  scroll.capped = true;
  scroll.heading = "Results";
  scroll.from_top = false;
  scroll.centred = false;
  fake_.shot.scroll = scroll;
  // The quote's place is known, so the missing highlight clip is a choice made for scrolls, not a
  // lack of boxes.
  fake_.shot.boxes = {Rect{40, 100, 200, 24}};
  const Json placed =
      answer(R"({"url":"https://example.com/post","quote":"q","scroll":{"from":"Results"},"label":"Scroll it"})");
  const std::string clip_id = json_at(placed, "clipID");
  const Clip* clip = project().clip(clip_id.substr(1, clip_id.size() - 2));
  ASSERT_NE(clip, nullptr) << to_compact(placed);
  // The length comes from the frames the shot reports, not from the estimate made before loading
  // or the default of a still.
  EXPECT_EQ(clip->duration, Time{3 * 23'520'000});
  EXPECT_FALSE(clip->video && clip->video->cameraMove);
  EXPECT_EQ(json_at(placed, "highlightClipID"), "<none>");
  EXPECT_EQ(json_at(placed, "applied.label"), R"("Scroll it")");
  EXPECT_EQ(json_at(placed, "path").substr(json_at(placed, "path").size() - 5), ".mov\"");
  EXPECT_EQ(json_at(placed, "page.scroll.from"), R"("Results")");
  EXPECT_EQ(json_at(placed, "page.scroll.heading"), R"("Results")");
  EXPECT_EQ(json_at(placed, "page.scroll.colourHex"), R"("#E34611")");
  EXPECT_EQ(json_at(placed, "page.scroll.frames"), "3");
  // The first note comes from the capped flag and the second from centred being false.
  EXPECT_EQ(json_at(placed, "notes"),
            to_compact(Json(Array{
                Json("The page is long: the scroll starts 6 viewports above the quote, not at the heading."),
                Json("The quote is near the page's end, so it's held as far down as the page goes, not centred."),
            })));
}

// In the first two cases the fake claims success but the file is missing or unreadable, so the
// failure appears only while placing.
TEST_F(PageCaptureTest, WhatACapturerGetsWrongLeavesEverythingAsItWas) {
  install();
  struct Case {
    FakeCapturer::Writes writes;
    std::vector<Rect> boxes;
    std::string expected;  // the start of the reply
  };
  // A box with NaN in it compares false with everything, so a plain range check could let it
  // through; the other box lies wholly above and left of the picture.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {FakeCapturer::Writes::nothing, {}, "notFound: No file at "},
      {FakeCapturer::Writes::garbage, {}, "internalError: The page's still didn't read."},
      // Boxes that lie nowhere give no highlight; the still is placed all the same.
      {FakeCapturer::Writes::picture, {Rect{nan, 0, 10, 10}, Rect{-500, -500, -3, -4}}, "{\"applied\""},
  };
  for (const Case& c : cases) {
    fake_.writes = c.writes;
    fake_.shot.boxes = c.boxes;
    const std::string got = reply(ServiceOperation::pageCapture, R"({"url":"https://example.com","quote":"q"})");
    EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << got;
    // Holds after the two failures as well as after the success.
    EXPECT_FALSE(fs::exists(fake_.work_folder()));
  }
  // Only the third case changed the project, so the two failures added no revision.
  EXPECT_EQ(revision(), 2);
  EXPECT_EQ(project_files().size(), 1u);  // the one still placed
}

TEST_F(PageCaptureTest, AnEditWhileThePageLoadsRefusesTheBatchAndLeavesNoFile) {
  install();
  fake_.shot.boxes = {Rect{40, 100, 200, 24}};
  // Has to come before the thread starts, or the capture could finish before the edit is made.
  fake_.block();
  std::string outcome;
  // The thread writes outcome and the test reads it only after join, so it needs no lock.
  std::thread capture([&] {
    outcome = reply(ServiceOperation::pageCapture, R"({"url":"https://example.com","quote":"the words"})", "user");
  });
  // Once the fake has been entered, the operation has already taken its snapshot at revision 1.
  // Without this wait the edit could come first and the capture would succeed.
  fake_.wait_until_called();
  // The coordinator isn't held while the page loads: an edit goes through meanwhile.
  EXPECT_EQ(
      reply(ServiceOperation::apply, R"({"commands":[{"updateProject":{"patch":{"name":"Edited"}}}]})").substr(0, 1),
      "{");
  // Must come before join, which would otherwise wait forever. The check above is an EXPECT, so a
  // failure there still gets to this point and the thread is joined.
  fake_.release();
  capture.join();
  EXPECT_EQ(outcome.substr(0, 15), "staleRevision: ") << outcome;
  // The one step up is the edit's; the refused capture added none.
  EXPECT_EQ(revision(), 2);
  EXPECT_EQ(project().name, "Edited");
  // By the time the batch is refused its files may already have been copied in, so this shows that
  // nothing is left behind.
  EXPECT_EQ(project_files(), std::vector<std::string>{});  // neither the still nor the highlight's composition
  EXPECT_FALSE(fs::exists(fake_.work_folder()));
}

}  // namespace
}  // namespace corvelin
