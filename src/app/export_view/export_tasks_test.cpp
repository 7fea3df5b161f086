// The Export sheet's background reads over a test editor with a project open, on the test dispatcher's clock:
// when each starts, what a result stores, and that a result for a project that closed meanwhile is dropped.

#include "app/export_view/export_tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/export_sheet_host_of.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/export_model/export_options.h"
#include "app/inspector/sound/sound_check.h"
#include "app/inspector/sound/sound_state.h"
#include "core/model/project.h"
#include "ui/image/image.h"

namespace corvelin::app::editor {
namespace {

using namespace std::chrono_literals;
using testing::HeadlessEditor;
using testing::OpenedEditor;
using testing::stderr_of;

// Matches are counted without overlap, since the search resumes behind the one just found: "aa"
// occurs once in "aaa". `part` must not be empty, because the search moves on by its length.
std::size_t count_of(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// An opaque white frame whose buffer is exactly as long as its sides say: 4 by 2 gives 32 bytes,
// four a pixel, the least `thumbnail_image` accepts. Widening the width first keeps the product
// out of 32-bit arithmetic. Sides of 0 give an empty buffer.
render::RenderedImage flat(std::uint32_t width, std::uint32_t height) {
  render::RenderedImage frame;
  frame.width = width;
  frame.height = height;
  frame.pixels.assign(std::size_t{width} * height * 4, 0xFF);
  return frame;
}

// Puts plain functions in place of the encoder probe and the frame renderer, so these tests need
// neither. A test steers the renderer through `frame_` and `render_error_` and reads what it was
// asked for from `times_` and `boxes_`. The other reads stay as the editor has them.
class ExportTasks : public ::testing::Test {
 protected:
  void SetUp() override {
    h().with([this](Editor& e) {
      e.export_sheet.ui.reads.probe = [](av::VideoCodec) { return av::EncoderAvailability{}; };
      e.export_sheet.ui.reads.frame =
          [this](Project, project_folder::ProjectFolder, std::shared_ptr<const MediaAnalysis>, Time time,
                 std::optional<render::PixelSize> box) -> Result<render::RenderedImage, render::RenderError> {
        // Noted before the error is looked at, so a render that fails counts as a call too.
        times_.push_back(time);
        boxes_.push_back(box);
        if (render_error_) return unexpected(render::RenderError::other(*render_error_));
        return frame_;
      };
    });
  }

  HeadlessEditor& h() { return opened_.h(); }
  OpenProject& open() { return opened_.open(); }
  // Hands out the live state by way of a pointer, not a copy, so an expectation after `run()` sees
  // what the task stored.
  exporting::ExportUi& ui() {
    return *h().with([](Editor& e) { return &e.export_sheet.ui; });
  }
  // Opens the sheet without letting the poll run.
  void open_sheet() {
    h().act([](Editor& e, ui::Context<Editor>& cx) {
      ExportSheetHostOf host(e, cx);
      e.export_sheet.toggle(nullptr, host);
    });
  }
  // Starts one task and leaves it waiting.
  template <class F>
  void start_only(F f) {
    (void)h().weak().update([&](Editor& e, ui::Context<Editor>& cx) { f(e, cx); });
  }
  // An empty `act` is enough: unlike the `update` in `start_only`, it lets the waiting bodies run
  // and their results be stored before it returns.
  void run() {
    h().act([](Editor&, ui::Context<Editor>&) {});
  }
  // The playhead moves first because `thumb_tick` reads it when it builds its key. The task has
  // finished when this returns, so a test can look at the thumbnail straight away.
  void thumb_at(double seconds) {
    h().with([&](Editor& e) { *e.state.open_project()->playhead_cell = Time::from_seconds(seconds); });
    h().act([](Editor& e, ui::Context<Editor>& cx) {
      ExportSheetHostOf host(e, cx);
      e.export_sheet.thumb_tick(host);
    });
  }

  OpenedEditor opened_;
  std::vector<Time> times_;
  std::vector<std::optional<render::PixelSize>> boxes_;
  std::optional<std::string> render_error_;
  render::RenderedImage frame_ = flat(4, 2);
};

// The task carries the revision it was asked for. Its result is stored under that number even
// though the timeline has moved on, and the mismatch is what makes the next `tick` read again.
TEST_F(ExportTasks, TakeSpansKeepTheRevisionTheyWereAskedForSoAnEditMeanwhileIsReadAgain) {
  open_sheet();
  const std::int64_t asked = open().timeline.revision;
  start_only([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    e.export_sheet.tick(host);
  });
  ASSERT_TRUE(open().take_spans_busy);
  start_only([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    e.export_sheet.tick(host);
  });  // one at a time
  // Raises the number by hand while the body waits. The snapshot stays the same, as `tick`
  // compares nothing but the revision.
  h().with([](Editor& e) { ++e.state.open_project()->timeline.revision; });
  run();
  EXPECT_FALSE(open().take_spans_busy);
  EXPECT_EQ(open().take_spans_revision, asked);
  EXPECT_EQ(open().take_spans.size(), 1u) << "the package's one take";
  start_only([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    e.export_sheet.tick(host);
  });
  EXPECT_TRUE(open().take_spans_busy);
  run();
  EXPECT_EQ(open().take_spans_revision, asked + 1);
}

// The take's stretch is measured for the sound the mix measurement follows, so a voice clean-up that lands
// (the sound check finds a finished render: no edit, the same revision) measures it again.
TEST_F(ExportTasks, TheStretchesAreMeasuredAgainWhenACleanUpLands) {
  open_sheet();
  // `export_measure_spans` passes over files without a span, so the range has to be one that names
  // a stretch.
  h().with([](Editor& e) { e.export_sheet.ui.sheet.options.range = exporting::RangeChoice::currentTake; });
  // A reference into the open project: the lambda below compares with the fingerprint as it is at
  // each turn, not as it was here.
  const inspector::sound::LoudnessReading& sound = open().inspector.sound.reading;
  // Polls until the take's stretch holds a reading of the sound as it is now.
  const auto measured = [&] {
    // Gives up after 40 turns of 50 ms, 2 s on the dispatcher's clock.
    for (int i = 0; i < 40; ++i) {
      h().advance(50ms);
      run();
      // One reading isn't proof enough, as it could belong to the former sound. The key has to
      // match as well, and it changes in the same step that empties the map.
      if (open().measured_spans.size() == 1 && !open().measured_spans_busy &&
          open().measured_spans_key == sound.wanted_fingerprint)
        return true;
    }
    return false;
  };
  ASSERT_TRUE(measured()) << "the take's stretch, measured for the sound as it is now";
  const std::uint64_t before = sound.wanted_fingerprint;
  const std::uint64_t generation = open().measured_spans_generation;
  const std::int64_t revision = open().timeline.revision;

  // Takes a copy of the check, marks the first medium's voice as finished and hands it back
  // through `take_check`. No edit is applied, so the fingerprint alone can set off the new
  // measurement.
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    OpenProject& o = *e.state.open_project();
    ASSERT_TRUE(o.inspector.sound.check);
    inspector::sound::SoundCheck cleaned = *o.inspector.sound.check;
    cleaned.voices[o.snapshot->media.at(0).id] = inspector::sound::VoiceStage::ready();
    o.inspector.sound.take_check(*o.snapshot, std::move(cleaned), cx.app().dispatcher().now());
  });
  ASSERT_NE(sound.wanted_fingerprint, before) << "a finished voice is part of the sound";
  ASSERT_TRUE(measured()) << "measured again for the cleaned voice";
  // Emptying the map adds one and storing a reading adds one, so a sum of two also rules out a
  // second measurement of the same stretch.
  EXPECT_EQ(open().measured_spans_generation, generation + 2) << "emptied, then the stretch measured again";
  EXPECT_EQ(open().timeline.revision, revision);
}

// The three tasks capture the opening number as they start, and it changes before their bodies
// run. `still_open` then finds no match, so none of them may store a result for the project or
// write a line to the log.
TEST_F(ExportTasks, AResultForAProjectThatClosedMeanwhileIsDropped) {
  open_sheet();
  start_only([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    e.export_sheet.tick(host);
    e.export_sheet.read_facts(host);
    e.export_sheet.thumb_tick(host);
  });
  // Another opening of the project is open now.
  h().with([](Editor& e) { ++e.state.open_project()->opening; });
  const std::string said = stderr_of([&] { run(); });
  EXPECT_FALSE(open().take_spans_revision);
  EXPECT_TRUE(open().take_spans.empty());
  EXPECT_FALSE(open().export_facts || open().export_facts_revision);
  EXPECT_FALSE(ui().sheet.chapters.read);
  EXPECT_EQ(ui().thumbnail, nullptr);
  // The editor's own flag goes with the task; the project's stay with the opening that set them.
  EXPECT_FALSE(ui().thumb_busy);
  EXPECT_TRUE(open().take_spans_busy && open().export_facts_busy);
  EXPECT_EQ(said, "");
  // What this machine encodes holds whatever project is open.
  EXPECT_TRUE(ui().sheet.encoders);
}

// The polls run on the dispatcher's clock, so the five seconds pass without waiting. A read is due
// when the period is over or the revision is new, and the chapters come with the second kind
// alone.
TEST_F(ExportTasks, FactsAreReadEveryFiveSecondsAtMostAndTheChaptersOnlyForANewRevision) {
  const std::string said = stderr_of([&] {
    open_sheet();
    // The editor's own poll reads while the sheet is open.
    h().advance(50ms);
    run();
    ASSERT_TRUE(open().export_facts);
    const auto first = *open().export_facts_started;
    EXPECT_EQ(open().export_facts_generation, 1u);
    EXPECT_TRUE(ui().sheet.chapters.read);
    // 49 steps of 100 ms make 4.9 s, just short of the period.
    for (int i = 0; i < 49; ++i) {
      h().advance(100ms);
      run();
    }
    EXPECT_EQ(*open().export_facts_started, first) << "not due before 5 s";
    // Another 6 s brings the total to 10.9 s: reads fall due near 5 s and 10 s, and the next would
    // come near 15 s.
    for (int i = 0; i < 60; ++i) {
      h().advance(100ms);
      run();
    }
    EXPECT_GE(*open().export_facts_started - first, 10s);
    // A read starts at the first poll after it falls due, so two periods can end a little over 10
    // s.
    EXPECT_LT(*open().export_facts_started - first, 10s + 200ms);
    // The same facts each time: nothing for the checks to evaluate again.
    EXPECT_EQ(open().export_facts_generation, 1u);
    const std::int64_t before = open().timeline.revision;
    // Less than a second has passed since the last read, so the one that follows is owed to the
    // new revision and not to the period.
    h().act([](Editor& e, ui::Context<Editor>& cx) {
      e.apply_edit(testing::batch_of(R"({"label":"Music","commands":[{"addTrack":{"kind":"audio"}}]})"), cx);
    });
    ASSERT_GT(open().timeline.revision, before);
    h().advance(50ms);
    run();
    EXPECT_EQ(open().export_facts_revision, open().timeline.revision);
  });
  // The line is written for reads that bring chapters: the first one and the one after the edit.
  // The periodic reads between them add none.
  EXPECT_EQ(count_of(said, "corvelin-app: the checks read the files, the fonts and 0 chapters (none) in "), 2u) << said;
}

TEST_F(ExportTasks, TheThumbnailFollowsTheRevisionAndThePlayheadsTenthOfASecond) {
  open_sheet();
  struct Step {
    double playhead;
    bool new_revision;
    bool renders;
  };
  const std::vector<Step> steps = {
      {12.31, false, true}, {12.34, false, false}, {12.36, false, true}, {12.36, false, false}, {12.36, true, true},
  };
  std::size_t renders = 0;
  for (const Step& s : steps) {
    if (s.new_revision) h().with([](Editor& e) { ++e.state.open_project()->timeline.revision; });
    // Keeps a handle to the picture shown before the move, to compare with the one that is
    // retired.
    const exporting::SharedImage before = ui().thumbnail;
    thumb_at(s.playhead);
    if (s.renders) ++renders;
    ASSERT_EQ(times_.size(), renders) << s.playhead;
    if (s.renders) {
      EXPECT_EQ(times_.back(), Time::from_seconds(s.playhead));
      EXPECT_EQ(boxes_.back(), (render::PixelSize{640, 360}));
      ASSERT_NE(ui().thumbnail, nullptr);
      EXPECT_EQ(ui().thumbnail->width(), 4);
      if (before) {
        EXPECT_EQ(ui().retired_images.back(), before) << "the frame replaced waits for the window";
      }
    }
  }

  // A frame that fails keeps the one shown, and the next move tries again.
  const exporting::SharedImage shown = ui().thumbnail;
  render_error_ = "The timeline is empty.";
  // 20 s is a new key, so a render does start. The key is kept after the failure, which is why a
  // further try takes another move.
  const std::string said = stderr_of([&] { thumb_at(20); });
  EXPECT_EQ(said, "corvelin-app: the Export sheet's frame didn't render: The timeline is empty.\n");
  EXPECT_EQ(ui().thumbnail, shown);
  EXPECT_FALSE(ui().thumb_busy);
  render_error_.reset();
  // Frames without pixels, or fewer than they say, are dropped without a word.
  for (const render::RenderedImage& empty : {flat(0, 0), [] {
                                               render::RenderedImage short_frame = flat(4, 2);
                                               // A frame of 4 by 2 needs 8 whole pixels. With 31
                                               // bytes left, 31 / 4 gives 7, so `thumbnail_image`
                                               // returns null.
                                               short_frame.pixels.pop_back();
                                               return short_frame;
                                             }()}) {
    frame_ = empty;
    // `times_` grows by one a call, so the playhead goes to 34 and then 35. At an unchanged place
    // the key would match and the second frame would never be asked for.
    EXPECT_EQ(stderr_of([&] { thumb_at(static_cast<double>(times_.size()) + 30); }), "");
    EXPECT_EQ(ui().thumbnail, shown);
  }
}

TEST(ExportThumbnail, RedAndBlueSwapIntoTheWindowsWords) {
  render::RenderedImage frame = flat(2, 1);
  // Every channel of a pixel has its own value, so a mix-up of any two would show. The second
  // pixel's alpha of 0x80 shows that the colours aren't multiplied by it.
  frame.pixels = {0x11, 0x22, 0x33, 0xFF, 0xAA, 0xBB, 0xCC, 0x80};
  const exporting::SharedImage image = exporting::thumbnail_image(frame);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->pixels(), (std::vector<std::uint32_t>{0xFF112233, 0x80AABBCC}));
}

// The frame reader isn't replaced here, so the size comes from a real render. The height limits
// the fit: 360 / 1920 is 0.1875, and 1080 × 0.1875 is 202.5, which becomes 203.
TEST(ExportThumbnail, APortraitProjectGivesAFrame203Wide) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    e.apply_edit(testing::batch_of(
                     R"({"label":"Portrait","commands":[{"updateSettings":{"patch":{"width":1080,"height":1920}}}]})"),
                 cx);
    e.export_sheet.ui.reads.probe = [](av::VideoCodec) { return av::EncoderAvailability{}; };
    e.export_sheet.toggle(nullptr, host);
  });
  const ProjectSettings& settings = opened.open().snapshot->settings;
  ASSERT_EQ(settings.width, 1080);
  ASSERT_EQ(settings.height, 1920);
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    e.export_sheet.thumb_tick(host);
  });
  const exporting::SharedImage thumbnail = h.with([](Editor& e) { return e.export_sheet.ui.thumbnail; });
  ASSERT_NE(thumbnail, nullptr);
  EXPECT_EQ(thumbnail->width(), 203);
  EXPECT_EQ(thumbnail->height(), 360);
}

// The opener fails before the project or the folder is used, so an empty project and a path that
// doesn't exist will do. Its text has to come back unchanged.
TEST(ExportReads, CreditsSayWhyTheLibraryCouldNotBeOpened) {
  const Project project;
  const auto folder = project_folder::ProjectFolder::create("/nonexistent/Talk");
  const auto credits = exporting::read_credits(project, folder, [] {
    return Result<std::shared_ptr<AssetLibrary>, std::string>(
        unexpected(std::string("The asset library isn't installed.")));
  });
  ASSERT_FALSE(credits);
  EXPECT_EQ(credits.error(), "The asset library isn't installed.");
}

}  // namespace
}  // namespace corvelin::app::editor
