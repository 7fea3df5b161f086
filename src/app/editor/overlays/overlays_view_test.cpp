// The main view's overlays and sheets on a test window over the headless editor: what shows for the
// editor's state, and what presses and keys on them do. Marks are cleared before a frame that checks what
// is gone, since a mark keeps its last bounds.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/overlays/kit_update_view.h"
#include "app/editor/overlays/overlays.h"
#include "app/editor/overlays/recovery_first_run.h"
#include "app/editor/overlays/render_queue_view.h"
#include "app/editor/overlays/sheets.h"
#include "app/editor/testing/opened_editor.h"
#include "app/shell/testing/qt_application.h"
#include "core/model/project.h"
#include "format/testing/sv_test_package.h"
#include "record/package/recovery.h"
#include "ui/input/keymap.h"
#include "ui/input/keystroke.h"
#include "ui/text_input/input_keys.h"
#include "ui/text_input/text_field.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;
using testing::HeadlessEditor;
using testing::OpenedEditor;
using testing::stderr_of;

// One edit that adds an audio track, labelled "First": the name looked for once the step has been
// undone and redone.
constexpr std::string_view kAddTrack = R"({"label":"First","commands":[{"addTrack":{"kind":"audio"}}]})";

// The id of the project's first clip on a video track; empty when it has none.
std::string first_clip(const Project& project) {
  // Tracks without clips are passed over, so the answer may come from a later track.
  for (const Track& track : project.videoTracks) {
    if (!track.clips.empty()) return track.clips.front().id;
  }
  return {};
}

// Drives a window by events and reads the outcome from the editor. A frame records marks, a click
// or press is aimed at their bounds, and the editor's flags, its text dump or the next frame's
// marks tell what happened. A change made through h.with announces nothing, so redraw has to
// follow before marks are checked.
class OverlaysView : public ::testing::Test {
 protected:
  // Once for the suite and before any test makes a window, since Qt needs its application object
  // first.
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

  static std::unique_ptr<ui::Window> window_on(HeadlessEditor& h) {
    ui::WindowOptions options;
    options.title = "main";
    // The fixed points the tests press, such as {600, 600}, {1200, 100} and {6, 850}, are chosen
    // to lie inside this size.
    options.size = {1340, 860};
    // The editor has to be alive here: the upgraded weak handle is dereferenced at once to make it
    // the window's view.
    auto window = std::make_unique<ui::Window>(*h.test_app().app, options, *h.weak().upgrade());
    // Twice: the popovers place themselves by the bounds the first layout recorded; the sheets' entrance
    // ends in between.
    (void)window->draw_now();
    // The body is empty on purpose. Here and below, such a call gives work that is waiting a turn
    // to run before the test goes on.
    h.act([](Editor&, ui::Context<Editor>&) {});
    h.advance(std::chrono::milliseconds(400));
    (void)window->draw_now();
    return window;
  }

  // A frame from the editor's state as it is now, with only this frame's marks.
  static void redraw(HeadlessEditor& h, ui::Window& window) {
    // Clearing comes before the draw, so what is found afterwards was recorded by this frame; the
    // notify tells the window that the editor has changed.
    h.act([](Editor& e, ui::Context<Editor>& cx) {
      e.marks->clear();
      cx.notify();
    });
    (void)window.draw_now();
  }

  // Answers a copy of the bounds, so a test may keep them while later frames are drawn. None means
  // that no frame has recorded the name since the marks were last cleared.
  static std::optional<ui::Bounds> mark(HeadlessEditor& h, const std::string& name) {
    return h.with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(name);
      if (found == e.marks->end()) return std::nullopt;
      return found->second;
    });
  }

  static ui::Point centre_of(const ui::Bounds& b) {
    return {b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
  }

  // A press without its release: only what answers the press acts.
  static void press(ui::Window& window, HeadlessEditor& h, ui::Point at) {
    (void)window.dispatch(ui::MouseMoveEvent{at, std::nullopt, {}});
    (void)window.dispatch(ui::MouseDownEvent{at, ui::MouseButton::left, 1, {}});
    (void)window.dispatch(ui::MouseUpEvent{{-100, -100}, ui::MouseButton::left, 1, {}});
    // The release above falls outside the window, so no click comes of the press, and what changes
    // is the work of the press alone.
    h.act([](Editor&, ui::Context<Editor>&) {});
  }

  // Press and release fall on the same point, so the target's click handler runs too. The target
  // must have been drawn since the marks were last cleared, and a frame is drawn at the end for
  // the next lookup.
  static void click(ui::Window& window, HeadlessEditor& h, const std::string& name) {
    const std::optional<ui::Bounds> at = mark(h, name);
    // A failed assertion returns from this helper only; the calling test goes on, already marked
    // as failed.
    ASSERT_TRUE(at) << name;
    const ui::Point centre = centre_of(*at);
    (void)window.dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
    (void)window.dispatch(ui::MouseDownEvent{centre, ui::MouseButton::left, 1, {}});
    (void)window.dispatch(ui::MouseUpEvent{centre, ui::MouseButton::left, 1, {}});
    h.act([](Editor&, ui::Context<Editor>&) {});
    (void)window.draw_now();
  }

  // The recovery tests search this text for fields such as "queued=" and "confirming=".
  static std::string dump(HeadlessEditor& h) {
    return h.with([](Editor& e) { return e.dump(); });
  }
};

// The feed is first drawn with nothing undone, so the redo row that appears later can only come
// from the one edit that is made and taken back.
TEST_F(OverlaysView, TheActivityFeedShowsTheRedoRowAfterAnUndoAndItsRedoRedoes) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  h.with([](Editor& e) {
    e.show_first_run = false;
    e.activity_open = true;
  });
  auto window = window_on(h);
  EXPECT_TRUE(mark(h, "activity-feed"));
  EXPECT_FALSE(mark(h, "activity-redo")) << "nothing to redo";

  h.act([](Editor& e, ui::Context<Editor>& cx) { e.apply_edit(testing::batch_of(kAddTrack), cx); });
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.undo(cx); });
  redraw(h, *window);
  ASSERT_TRUE(mark(h, "activity-redo"));
  click(*window, h, "activity-redo");
  // The next undo is named "First" again only if the redo has put the step back.
  EXPECT_EQ(opened.open().undo_name, "First");
  redraw(h, *window);
  EXPECT_TRUE(mark(h, "activity-feed"));
  EXPECT_FALSE(mark(h, "activity-redo")) << "nothing left to redo";

  // Without a project the feed stays away whatever its flag says.
  h.act([](Editor& e, ui::Context<Editor>&) { e.close_project(); });
  // Set again after the project is closed, so that the check does not rest on what closing does to
  // the flag.
  h.with([](Editor& e) { e.activity_open = true; });
  redraw(h, *window);
  EXPECT_FALSE(mark(h, "activity-feed"));
}

TEST_F(OverlaysView, UndoToHereOnTheOldestOfThreeRowsUndoesThemAll) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  h.with([](Editor& e) {
    e.show_first_run = false;
    e.activity_open = true;
  });
  for (const char* label : {"One", "Two", "Three"}) {
    // In a format string a literal brace is written twice, so only the single pair in the label is
    // filled in.
    const std::string batch = fmt::format(R"({{"label":"{}","commands":[{{"addTrack":{{"kind":"audio"}}}}]}})", label);
    h.act([&](Editor& e, ui::Context<Editor>& cx) { e.apply_edit(testing::batch_of(batch), cx); });
  }
  auto window = window_on(h);
  ASSERT_TRUE(mark(h, "activity-undo-0"));
  ASSERT_TRUE(mark(h, "activity-undo-2"));
  // Rows are counted from the newest: 0 is "Three", 1 is "Two" and 2 is "One", the oldest of the
  // three.
  click(*window, h, "activity-undo-2");
  const std::size_t left = h.with([](Editor& e) {
    SharedActivity& shared = *e.state.open_project()->host->activity();
    // The log is shared with the engine's host, so the test takes the same lock as the feed does.
    const std::lock_guard lock(shared.mutex);
    std::size_t from_this_session = 0;
    // Only steps with a revision above 0 are counted, so others in the opened project's log cannot
    // spoil the result.
    for (const ActivityStep& step : shared.log.done()) from_this_session += step.revision > 0 ? 1 : 0;
    return from_this_session;
  });
  // A refused undo leaves a notice instead of an exception, so the notice is printed when the
  // count is wrong.
  EXPECT_EQ(left, 0u) << testing::notice_of(opened.open()).value_or("no notice");
  // The steps are taken back newest first, so "One" is undone last and is the next to redo.
  EXPECT_EQ(opened.open().redo_name, "One");
}

// A plain TEST, without the fixture: only the log and two free functions are used, so neither a
// window nor Qt is needed.
TEST(ActivityRows, AuthorsAndTheStepsBackToARevision) {
  for (const char* person : {"", "user", "system"}) EXPECT_FALSE(agent_author(person)) << person;
  // "User" is here because the comparison with "user" heeds case.
  for (const char* agent : {"claude", "bot", "User"}) EXPECT_TRUE(agent_author(agent)) << agent;

  Activity log;
  const Date now = Date::now();
  // The revisions 4 to 6 differ from the positions 0 to 2, so code that mixed up the two would
  // fail.
  log.record(ChangeKind::edit, 4, "One", "user", now);
  log.record(ChangeKind::edit, 5, "Two", "bot", now);
  log.record(ChangeKind::edit, 6, "Three", "bot", now);
  // Gives an empty list both for no answer and for an empty one, which is why the cases without an
  // answer check the optional itself.
  const auto labels = [](const std::optional<std::vector<ActivityStep>>& steps) {
    std::vector<std::string> out;
    if (steps)
      for (const ActivityStep& step : *steps) out.push_back(step.label);
    return out;
  };
  // The step asked for is part of the answer and comes last; as 4 is the oldest, the whole log is
  // returned.
  EXPECT_EQ(labels(steps_back_to(log, 4)), (std::vector<std::string>{"Three", "Two", "One"}));
  EXPECT_EQ(labels(steps_back_to(log, 6)), (std::vector<std::string>{"Three"}));
  EXPECT_FALSE(steps_back_to(log, 7));  // never there
  // The undo is recorded under a revision of its own, 7, and takes the step of revision 6 off the
  // done list.
  log.record(ChangeKind::undo, 7, "Three", "bot", now);
  EXPECT_FALSE(steps_back_to(log, 6));  // undone meanwhile: left the done list
}

// The copies are made by hand with an empty done list and a step without a date, since the name
// depends on neither.
TEST_F(OverlaysView, TheRedoRowNamesAnUnnamedStepEdit) {
  EXPECT_EQ(redo_name({{}, {ActivityStep{.at = std::nullopt, .label = "", .author = "user", .revision = 2}}}), "Edit");
  EXPECT_EQ(redo_name({{}, {ActivityStep{.at = std::nullopt, .label = "Trim", .author = "user", .revision = 2}}}),
            "Trim");
}

TEST_F(OverlaysView, APressOutsideTheFeedClosesItUnlessItLandsOnItsChip) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  h.with([](Editor& e) { e.show_first_run = false; });
  auto window = window_on(h);
  const std::optional<ui::Bounds> chip = mark(h, "activity-chip");
  ASSERT_TRUE(chip);
  struct Case {
    const char* name;
    ui::Point at;
    bool stays_open;
  };
  // The right edge, origin plus width, no longer belongs to the chip, so a press exactly there
  // counts as outside and closes the feed.
  const std::vector<Case> cases = {
      {"inside the chip", centre_of(*chip), true},
      {"on the chip's right edge", {chip->right(), chip->origin.y + chip->size.height / 2}, false},
      {"elsewhere", {600, 600}, false},
  };
  for (const Case& c : cases) {
    // Set anew for every case, since the case before may have closed the feed.
    h.with([](Editor& e) { e.activity_open = true; });
    redraw(h, *window);
    redraw(h, *window);
    // A press and not a click: with a whole click the chip's own toggle would act as well and hide
    // which of the two changed the flag.
    press(*window, h, c.at);
    EXPECT_EQ(h.with([](Editor& e) { return e.activity_open; }), c.stays_open) << c.name;
  }
  // Inside the popover itself the feed stays; a whole click on the chip toggles it closed once.
  h.with([](Editor& e) { e.activity_open = true; });
  redraw(h, *window);
  redraw(h, *window);
  const std::optional<ui::Bounds> feed = mark(h, "activity-feed");
  ASSERT_TRUE(feed);
  // 10 px down is still within the 12 px of padding above the heading, clear of the rows and their
  // buttons.
  press(*window, h, {feed->origin.x + 20, feed->origin.y + 10});
  EXPECT_TRUE(h.with([](Editor& e) { return e.activity_open; }));
  // If the press closed the feed as well, the click's toggle would open it again and the flag
  // would end up true; false shows that only one of them acted.
  click(*window, h, "activity-chip");
  EXPECT_FALSE(h.with([](Editor& e) { return e.activity_open; }));
}

TEST_F(OverlaysView, TheStripsShowTheirNotesAndGoWithTheirButtons) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  h.with([](Editor& e) {
    e.show_first_run = false;
    e.route_note = "Opened talk.scrivala from a link";
    // One notice of each level, so that both text colours of the strip get drawn.
    e.record.take_notices = {
        "RECOVERED",
        {{12.0, "The camera stopped: it was unplugged. The take goes on without it.", record::Level::warning},
         {std::nullopt, "The disk filled up: the take stopped and kept everything that reads.", record::Level::error}}};
  });
  auto window = window_on(h);
  EXPECT_TRUE(mark(h, "route-note"));
  EXPECT_TRUE(mark(h, "take-notices"));

  h.with([](Editor& e) { e.room = Room::recording; });
  redraw(h, *window);
  EXPECT_TRUE(mark(h, "route-note")) << "the route note shows in both rooms";
  EXPECT_FALSE(mark(h, "take-notices")) << "the notices wait for the Editing room";

  // The notices were only hidden while the other room was open, so they are back without being set
  // again.
  h.with([](Editor& e) { e.room = Room::editing; });
  redraw(h, *window);
  click(*window, h, "take-notices-dismiss");
  EXPECT_TRUE(h.with([](Editor& e) { return e.record.take_notices.notices.empty(); }));
  // Dismiss empties the list and nothing else: the heading stays, as the strip is hidden by the
  // empty list alone.
  EXPECT_EQ(h.with([](Editor& e) { return e.record.take_notices.heading; }), "RECOVERED");
  // Needs no redraw before it, since the click on Dismiss ended with a frame.
  click(*window, h, "route-note-close");
  EXPECT_FALSE(h.with([](Editor& e) { return e.route_note.has_value(); }));
  redraw(h, *window);
  EXPECT_FALSE(mark(h, "take-notices"));
  EXPECT_FALSE(mark(h, "route-note"));
}

TEST_F(OverlaysView, SheetsRiseSixPixelsUnlessMotionIsReduced) {
  // The offset is 6 * (1 - progress): 6 at the start, 3 halfway and 0 at the end. Reduced motion
  // makes it 0 at the same progress, while the first value still follows the progress.
  EXPECT_EQ(rise_at(0.5f, false), (Rise{0.5f, 3}));
  EXPECT_EQ(rise_at(0.5f, true), (Rise{0.5f, 0}));
  EXPECT_EQ(rise_at(0, false), (Rise{0, 6}));
  EXPECT_EQ(rise_at(1, false), (Rise{1, 0}));
}

TEST_F(OverlaysView, TheFirstRunSheetClosesWithStartOrAPlainEscapeOnly) {
  struct Case {
    const char* keys;  // none: press Start
    bool closes;
    Room room;
  };
  // Escape alone closes the sheet and leaves the room as it is, the same key with ctrl does
  // nothing, and Start closes it and goes to the recording room.
  const std::vector<Case> cases = {
      {"escape", true, Room::editing},
      {"ctrl-escape", false, Room::editing},
      {nullptr, true, Room::recording},
  };
  for (const Case& c : cases) {
    const std::string name = c.keys ? c.keys : "Start";
    // A new editor for each case: the sheet shows for fresh settings, and a case that closes it
    // saves that it was shown.
    HeadlessEditor h;
    h.start();
    auto window = window_on(h);
    ASSERT_TRUE(mark(h, "first-run-sheet")) << name << ": fresh settings show it";
    // A press on the backdrop leaves the sheet and gives the keyboard to the main view.
    press(*window, h, {6, 850});
    EXPECT_TRUE(h.with([](Editor& e) { return e.show_first_run; })) << name;
    // With the keyboard already at the main view, the keystroke below shows that Escape works
    // without the sheet holding the focus.
    EXPECT_TRUE(h.with([&](Editor& e) { return e.focus.is_focused(*window); })) << name;
    if (c.keys) {
      (void)window->dispatch_keystroke(*ui::parse_keystroke(c.keys));
      h.act([](Editor&, ui::Context<Editor>&) {});
    } else {
      click(*window, h, "first-run-start");
    }
    EXPECT_EQ(h.with([](Editor& e) { return e.show_first_run; }), !c.closes) << name;
    EXPECT_EQ(h.with([](Editor& e) { return e.room; }), c.room) << name;
    // Loaded again from the settings folder and not read from the editor, so that the saving is
    // covered too.
    const Settings saved = Settings::load(h.support(), *h.surroundings().secrets);
    // For ctrl-escape this expects a stored false: an optional without a value is not equal to it,
    // so a missing entry would fail.
    EXPECT_EQ(saved.firstRunShown, std::optional<bool>(c.closes)) << name;
  }
}

TEST_F(OverlaysView, RenamingRefusesABadNameThenRenamesOnEnter) {
  // A package on disk, since the rename is checked by the folder it leaves behind.
  format::SVTestPackage package("Talk.scrivala");
  package.project("Talk", {});
  HeadlessEditor h;
  h.start();
  ui::bind_keys(*h.test_app().app, ui::text_input_bindings());  // the field's keys
  h.with([&](Editor& e) {
    e.show_first_run = false;
    // The input starts as null and is touched only after window_on, as drawing the sheet is what
    // gives it one.
    e.library_view.manage.renaming = library_view::Renaming{package.path(), std::nullopt, nullptr};
    e.library_view.manage.trash_target = package.path();  // waits behind the rename sheet
  });
  auto window = window_on(h);
  EXPECT_TRUE(mark(h, "rename-sheet"));
  EXPECT_FALSE(mark(h, "trash-sheet"));
  // Spaces and not an empty string, so a test for emptiness alone would let the name through.
  h.with([](Editor& e) { e.library_view.manage.renaming->input->buffer.set_text("   "); });
  click(*window, h, "rename-ok");
  EXPECT_TRUE(h.with(
      [](Editor& e) { return e.library_view.manage.renaming && e.library_view.manage.renaming->error.has_value(); }));

  h.with([](Editor& e) { e.library_view.manage.renaming->input->buffer.set_text("Launch"); });
  // Puts the keyboard in the field, so that Enter is sent there and not to the main view.
  click(*window, h, "rename-field");
  (void)window->dispatch_keystroke(*ui::parse_keystroke("enter"));
  h.act([](Editor&, ui::Context<Editor>&) {});
  h.act([](Editor&, ui::Context<Editor>&) {});
  EXPECT_FALSE(h.with([](Editor& e) { return e.library_view.manage.renaming.has_value(); }));
  EXPECT_EQ(h.with([](Editor& e) { return e.library_view.manage_status; }), "Renamed to “Launch”.");
  // The package stays in its folder and keeps its extension; only the name before it changes.
  EXPECT_TRUE(fs::exists(package.path().parent_path() / "Launch.scrivala"));

  // The trash sheet was waiting; Cancel drops it.
  redraw(h, *window);
  h.advance(std::chrono::milliseconds(400));  // its entrance ends
  (void)window->draw_now();
  EXPECT_TRUE(mark(h, "trash-sheet"));
  click(*window, h, "trash-cancel");
  EXPECT_FALSE(h.with([](Editor& e) { return e.library_view.manage.trash_target.has_value(); }));
}

TEST_F(OverlaysView, ASheetNamesAProjectByItsCardTitleElseItsPackage) {
  const std::map<fs::path, library_view::Card> cards = {{"/lib/Talk.scrivala", {"Launch talk", std::nullopt}}};
  // The path asked for ends in a slash and the map's key does not; the lookup has to take them for
  // the same package.
  EXPECT_EQ(shown_name(cards, "/lib/Talk.scrivala/"), "Launch talk");
  // This path has no card, so the name is the package's file name without its extension.
  EXPECT_EQ(shown_name(cards, "/lib/Demo.scrivala"), "Demo");
}

TEST_F(OverlaysView, MovingToTheTrashUsesTheReplacementFolder) {
  format::SVTestPackage package("Old.scrivala");
  package.project("Old", {});
  HeadlessEditor h;
  const fs::path trash = h.home().root() / "trash";
  // Set before the editor starts, and inside the test's own home, so that the run does not fill
  // the Trash of whoever runs it.
  h.home().set("CORVELIN_TRASH", trash.string());
  h.start();
  h.with([&](Editor& e) {
    e.show_first_run = false;
    e.library_view.manage.trash_target = package.path();
  });
  auto window = window_on(h);
  click(*window, h, "trash-ok");
  h.act([](Editor&, ui::Context<Editor>&) {});  // the move runs in the background
  EXPECT_FALSE(fs::exists(package.path()));
  EXPECT_TRUE(fs::exists(trash / "Old.scrivala"));
  EXPECT_EQ(h.with([](Editor& e) { return e.library_view.manage_status; }), "Moved “Old” to the Trash.");
}

TEST_F(OverlaysView, TheClipMenuOffersTemplatesOnlyForGraphicsAndAnyPressAroundItCloses) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  const std::string clip = first_clip(*opened.open().snapshot);
  ASSERT_FALSE(clip.empty());
  EXPECT_FALSE(clip_saves_as_template(opened.open().snapshot.get(), clip)) << "a camera clip";
  // The menu holds only the clip's id, so an id that is no longer in the project, like a missing
  // project below, must answer no and not fail.
  EXPECT_FALSE(clip_saves_as_template(opened.open().snapshot.get(), "clip_gone"));
  EXPECT_FALSE(clip_saves_as_template(nullptr, clip));
  h.with([&](Editor& e) {
    e.show_first_run = false;
    e.library_view.templates.clip_menu = library_view::ClipMenu{clip, {300, 400}};
  });
  auto window = window_on(h);
  const std::optional<ui::Bounds> entry = mark(h, "clip-menu-save-template");
  ASSERT_TRUE(entry);
  // The menu opens at {300, 400}: 1 px of border and 4 px of padding put the entry 5 px further in
  // each way.
  EXPECT_EQ(entry->origin, (ui::Point{305, 405}));  // inside the menu's padding and its 1 px border
  // The click lands inside the menu, so besides doing nothing it must not count as a press around
  // it.
  click(*window, h, "clip-menu-save-template");
  EXPECT_TRUE(h.with([](Editor& e) { return e.library_view.templates.clip_menu.has_value(); }))
      << "a grey entry does nothing";
  // A press without its release is enough to close the menu, well away from where it stands.
  press(*window, h, {900, 700});
  EXPECT_FALSE(h.with([](Editor& e) { return e.library_view.templates.clip_menu.has_value(); }));
}

TEST_F(OverlaysView, TheRenderQueueHangsUnderItsButtonAndClosesOnPressesElsewhere) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  // Bounds the test picks itself, to work out the queue's place: the right edge is 600 + 120 = 720
  // and the bottom 500 + 28 = 528, so a queue 340 wide lined up on the right starts at x = 380,
  // and with 8 px between them at y = 536.
  const ui::Bounds button{{600, 500}, {120, 28}};
  h.with([&](Editor& e) {
    e.show_first_run = false;
    render_view::RenderRow ready;
    ready.key = "a";
    ready.title = "Lower third";
    e.render_queue.rows = {ready};
  });
  auto window = window_on(h);
  // The button's mark is written in the same act as the toggle and after window_on's frames, so
  // the next draw places the queue by it.
  h.act([&](Editor& e, ui::Context<Editor>& cx) {
    (*e.marks)["render-button"] = button;
    toggle_render_queue(e, cx);
  });
  (void)window->draw_now();
  const std::optional<ui::Bounds> queue = mark(h, "render-queue");
  ASSERT_TRUE(queue);
  // The mark covers the popover inside its 1 px border: 340 wide at (380, 536).
  EXPECT_EQ(queue->origin, (ui::Point{381, 537}));
  // The 340 px of the popover less the border's 1 px on each side.
  EXPECT_FLOAT_EQ(queue->size.width, 338);
  // No release follows on the button, so its toggle does not run; the queue stays open only
  // because presses on the button are spared.
  press(*window, h, centre_of(button));
  EXPECT_TRUE(h.with([](Editor& e) { return e.render_queue.queue_open; })) << "the button's own toggle decides";
  press(*window, h, {1200, 100});
  EXPECT_FALSE(h.with([](Editor& e) { return e.render_queue.queue_open; }));
}

// The render queue as a stand-in: every graphic failed; what is rendered again is remembered.
class FailingQueue final : public timeline::RenderQueueSeam {
 public:
  // Holds the keys of the last retry call only, as each call replaces them.
  std::vector<std::string> retried;
  // One entry for each graphic asked about, so the answer is as long as the question; an empty
  // question gets an empty answer.
  std::vector<graphics_cache::GraphicEntryState> entry_states(const std::vector<graphics::SceneGraphic>& g) override {
    return std::vector<graphics_cache::GraphicEntryState>(g.size(),
                                                          {graphics_cache::GraphicEntryState::Failed{"exit 1"}});
  }
  void stop(const std::vector<std::string>&) override {}
  void retry(const std::vector<std::string>& keys) override { retried = keys; }
};

// The first clip of the playing composition that has graphics; empty before the rebuild shows one.
std::string graphic_clip(const OpenProject& open) {
  // Each pointer is tested before the next is followed, since any of them may still be missing
  // while the first composition is built.
  if (!open.player || !open.player->composition() || !open.player->composition()->scene) return {};
  for (const auto& [id, clip] : open.player->composition()->scene->clips) {
    if (!clip.all_graphics().empty()) return id;
  }
  return {};
}

TEST_F(OverlaysView, TheRenderCardOffersTheRowsActionsUnderTheirIds) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  // Shared with the editor, so that the test can read after the click which keys were asked for
  // again.
  auto queue = std::make_shared<FailingQueue>();
  h.act([&](Editor& e, ui::Context<Editor>& cx) {
    e.show_first_run = false;
    // Put in place before the edit that creates the graphics, so that they are seen as failed from
    // the start.
    e.timeline_panel_state.render_queue = queue;
    // Both commands are in one batch and the marker comes first: the cards are made for sections,
    // so there must be one by then.
    e.apply_edit(testing::batch_of(R"({"label":"Cards","commands":[)"
                                   R"({"addMarker":{"marker":{"time":0.2,"name":"Intro","kind":"section"}}},)"
                                   R"({"addSectionCards":{}}]})"),
                 cx);
  });
  std::string clip;
  // The rebuild does not end within the edit, so it is polled: at most 200 steps of 50 ms, 10 s on
  // the editor's clock, and fewer as soon as a clip with graphics is found.
  for (int i = 0; i < 200 && clip.empty(); ++i) {
    h.advance(std::chrono::milliseconds(50));
    clip = graphic_clip(opened.open());
  }
  ASSERT_FALSE(clip.empty()) << opened.open().build_error.value_or("no section card drawn");
  h.with([&](Editor& e) { e.render_queue.card = clip; });
  auto window = window_on(h);
  h.with([&](Editor& e) { e.render_queue.card = clip; });  // the first frame's pointer left no card
  redraw(h, *window);
  const std::optional<ui::Bounds> card = mark(h, "render-card");
  ASSERT_TRUE(card);
  // However high its clip lies, the card keeps at least 8 px from the window's top.
  EXPECT_GE(card->origin.y, 8);
  EXPECT_TRUE(mark(h, "card-retry"));
  EXPECT_TRUE(mark(h, "render-button"));
  const std::string log = stderr_of([&] { click(*window, h, "card-retry"); });
  // The log line names the clip, while the queue is handed the keys of its graphics, so the two
  // are checked apart.
  EXPECT_NE(log.find("render retry " + clip), std::string::npos) << log;
  EXPECT_FALSE(queue->retried.empty());
  // A card for a clip without a row draws nothing.
  h.with([](Editor& e) { e.render_queue.card = "clip_gone"; });
  redraw(h, *window);
  EXPECT_FALSE(mark(h, "render-card"));
}

TEST_F(OverlaysView, TheKitPopoverShowsAPreviewErrorWithUpdateDisabledAndCancelCloses) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  h.with([](Editor& e) { e.show_first_run = false; });
  auto window = window_on(h);
  // The project follows no kit: the engine's refusal is the popover's "Kit" case. Each press of the chip
  // says what the popover holds.
  const auto press = [&] {
    // Hides the fixture's press inside this test: it toggles the popover in the editor directly,
    // without a mouse event, and returns what was written to stderr.
    return stderr_of([&] { h.act([](Editor& e, ui::Context<Editor>& cx) { toggle_kit_update(e, cx); }); });
  };
  const std::string refused = press();
  // The reason stands between the brackets and is left uncompared, so its wording may change
  // without breaking the test.
  EXPECT_TRUE(refused.starts_with("corvelin-app: kit update open refused [") && refused.ends_with("]\n")) << refused;
  // The calls alternate: the first opens, this one closes, and a third below opens the popover
  // again for the rest of the test.
  EXPECT_EQ(press(), "corvelin-app: kit update closed\n");
  (void)press();
  // An assertion and not an expectation, because the next line dereferences the outcome.
  ASSERT_TRUE(h.with([](Editor& e) { return e.kit_update.outcome.has_value(); }));
  EXPECT_TRUE(h.with([](Editor& e) { return std::holds_alternative<std::string>(*e.kit_update.outcome); }));
  (void)window->draw_now();
  h.advance(std::chrono::milliseconds(400));  // its entrance ends
  (void)window->draw_now();
  ASSERT_TRUE(mark(h, "kit-update-popover"));
  // Update is drawn and marked even while disabled, so it can be clicked; had it acted, the
  // popover would have closed.
  click(*window, h, "kit-update-apply");
  EXPECT_TRUE(h.with([](Editor& e) { return e.kit_update.open; })) << "a disabled Update does nothing";
  const std::string log = stderr_of([&] { click(*window, h, "kit-update-cancel"); });
  EXPECT_EQ(log, "corvelin-app: kit update cancelled\n");
  // Cancel drops the outcome along with the open flag, so no old answer is left for the next
  // opening.
  EXPECT_FALSE(h.with([](Editor& e) { return e.kit_update.open || e.kit_update.outcome.has_value(); }));
}

TEST_F(OverlaysView, TheUpdateMessageCountsThePartsKeptAsSet) {
  // Makes an answer from v3 to v4. The kept parts are all alike, as only their number enters the
  // message.
  const auto result = [](std::size_t kept, bool newest) {
    KitUpdateResult r;
    r.name = "Acme";
    r.from = 3;
    r.version = 4;
    r.upToDate = newest;
    for (std::size_t i = 0; i < kept; ++i) r.kept.emplace_back(std::string("colors"), "Colours stay");
    return Result<KitUpdateResult, ServiceError>(r);
  };
  struct Case {
    Result<KitUpdateResult, ServiceError> answer;
    const char* message;
  };
  // None, one and two kept parts give no clause, the singular and the plural. An answer that is up
  // to date names no undo, since nothing was changed, and an error passes on the service's own
  // words.
  const std::vector<Case> cases = {
      {result(0, false), "Updated kit Acme to v4. Undo puts v3 back."},
      {result(1, false), "Updated kit Acme to v4. 1 kept as you set it. Undo puts v3 back."},
      {result(2, false), "Updated kit Acme to v4. 2 kept as you set them. Undo puts v3 back."},
      {result(0, true), "Kit Acme v4 is the newest already."},
      {unexpected(ServiceError{"conflict", "The project changed meanwhile.", std::nullopt}),
       "The project changed meanwhile."},
  };
  for (const Case& c : cases) {
    std::string message;
    const std::string log = stderr_of([&] { message = kit_update_message(c.answer); });
    EXPECT_EQ(message, c.message);
  }
  // The line prints "-" for the backup, since result() sets none.
  EXPECT_EQ(stderr_of([&] { (void)kit_update_message(result(1, false)); }),
            "corvelin-app: kit updated v3 -> v4, backup -\n");
}

// One finished sitting and interrupted ones: the first `recoverable` of them with a part.
void add_interrupted(format::SVTestPackage& package, int interrupted, int recoverable) {
  // Index 0 is the finished recording, so dirs[i] is interrupted recording i.
  std::vector<std::string> dirs = {"recordings/rec-000"};
  // The number is appended to "rec-00" without padding, so the names keep their three digits for
  // up to nine interrupted recordings.
  for (int i = 1; i <= interrupted; ++i) dirs.push_back("recordings/rec-00" + std::to_string(i));
  package.project("Draft", dirs).sitting("recordings/rec-000", format::sitting_manifest({{1, 1}}));
  // With 3 interrupted and 1 recoverable, rec-001 gets the part {1, 1} and the other two an empty
  // list. The last argument, false, marks a sitting as not finished.
  for (int i = 1; i <= interrupted; ++i) {
    package.sitting(
        dirs[static_cast<std::size_t>(i)],
        format::sitting_manifest(i <= recoverable ? std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 1}}
                                                  : std::vector<std::pair<std::int64_t, std::int64_t>>{},
                                 false));
  }
}

TEST_F(OverlaysView, InterruptedRecordingsAreOfferedOneAtATimeAndTheLastDiscardOpensTheProject) {
  format::SVTestPackage package("Draft.scrivala");
  add_interrupted(package, 3, 3);
  HeadlessEditor h;
  const fs::path trash = h.home().root() / "trash";
  h.home().set("CORVELIN_TRASH", trash.string());
  h.start();
  h.with([](Editor& e) { e.show_first_run = false; });
  testing::open_in(h, package.path());
  auto window = window_on(h);
  // Of the three interrupted recordings one is on offer and two wait behind it.
  EXPECT_NE(dump(h).find("recovery offer finish=true confirming=false queued=2 busy=None"), std::string::npos);
  EXPECT_TRUE(mark(h, "recovery-finish"));

  // While finishing, "Delete Recording" does not ask.
  h.with([](Editor& e) { e.record.recovery->busy = "Finishing…"; });
  click(*window, h, "recovery-delete");
  EXPECT_FALSE(h.with([](Editor& e) { return e.record.recovery->confirming; }));
  // Released again, since every press below has to act.
  h.with([](Editor& e) { e.record.recovery->busy.reset(); });

  // Two rounds take the queue from 2 to 0 with the sheet still up for the last recording; the
  // discard after the loop ends the offer.
  for (const char* queued : {"queued=1", "queued=0"}) {
    // A discard takes two clicks. The first only asks, and the next recording's offer has to start
    // with the question closed again.
    click(*window, h, "recovery-delete");
    EXPECT_NE(dump(h).find("confirming=true"), std::string::npos);
    click(*window, h, "recovery-trash");
    EXPECT_NE(dump(h).find(std::string("confirming=false ") + queued), std::string::npos) << queued;
  }
  click(*window, h, "recovery-delete");
  const std::string log = stderr_of([&] { click(*window, h, "recovery-trash"); });
  EXPECT_FALSE(h.with([](Editor& e) { return e.record.recovery.has_value(); }));
  // The project is opened without the discarded recordings (this one's finished take has no media files, so
  // the open itself fails and says why).
  EXPECT_NE(log.find("corvelin-app: Discarded Take. The interrupted recording was moved to the Trash (" +
                     package.path().string() + ")\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("corvelin-app: Draft didn't open: "), std::string::npos) << log;
  // Only the recordings go to the Trash here. The package stays, since it also holds a finished
  // one.
  EXPECT_TRUE(fs::exists(package.path()));
  std::size_t in_trash = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(trash)) ++in_trash;
  EXPECT_EQ(in_trash, 3u);
}

TEST_F(OverlaysView, AFinishThatFailsLeavesTheSheetWithItsReasonAndTheRecordingsAsTheyWere) {
  // The finished take lists a movie that is not there, so the package's recovery stops and says so.
  format::SVTestPackage package("Draft.scrivala");
  // One interrupted recording with a part, so Finish is offered and the failure comes from the
  // take, not from the offer.
  add_interrupted(package, 1, 1);
  HeadlessEditor h;
  h.start();
  h.with([](Editor& e) { e.show_first_run = false; });
  testing::open_in(h, package.path());
  auto window = window_on(h);
  const std::string log = stderr_of([&] { click(*window, h, "recovery-finish"); });
  EXPECT_NE(log.find("corvelin-app: Finish Recording: " + package.path().string() + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("corvelin-app: Could not recover the interrupted recording: Closed segment 1 is missing "
                     "camera-1.mov."),
            std::string::npos)
      << log;
  // One copy of the state, so that the checks below all look at the same moment.
  const auto recovery = h.with([](Editor& e) { return e.record.recovery; });
  ASSERT_TRUE(recovery);
  EXPECT_FALSE(recovery->busy) << "a second press may try again";
  ASSERT_TRUE(recovery->error);
  EXPECT_TRUE(recovery->error->starts_with(
      "Could not recover the interrupted recording: Closed segment 1 is missing camera-1.mov."))
      << *recovery->error;
  EXPECT_TRUE(h.with([](Editor& e) { return e.record.take_notices.notices.empty(); }));
  // Read from the package on disk: the failed attempt must leave the recording listed as
  // interrupted, so that it can be offered again.
  EXPECT_EQ(::corvelin::record::interrupted_sittings(package.path()).size(), 1u) << "still offered";
}

TEST_F(OverlaysView, AnUnrecoverableOfferOffersNoFinishAndTheWholePackageCanGo) {
  format::SVTestPackage package("Lost.scrivala");
  package.project("Lost", {"recordings/rec-001"}).sitting("recordings/rec-001", format::sitting_manifest({}, false));
  HeadlessEditor h;
  const fs::path trash = h.home().root() / "trash";
  h.home().set("CORVELIN_TRASH", trash.string());
  h.start();
  h.with([](Editor& e) { e.show_first_run = false; });
  testing::open_in(h, package.path());
  auto window = window_on(h);
  EXPECT_TRUE(mark(h, "recovery-delete"));
  EXPECT_TRUE(mark(h, "recovery-not-now"));
  // The manifest lists no parts, so there is nothing to finish; the button is left out and not
  // greyed.
  EXPECT_FALSE(mark(h, "recovery-finish"));
  click(*window, h, "recovery-delete");
  click(*window, h, "recovery-cancel");
  // Cancel takes back only the question. The offer itself still stands, so Delete can be pressed
  // again.
  EXPECT_NE(dump(h).find("finish=false confirming=false"), std::string::npos);
  click(*window, h, "recovery-delete");
  click(*window, h, "recovery-trash");
  EXPECT_FALSE(h.with([](Editor& e) { return e.record.recovery.has_value(); }));
  // Its only recording had nothing to recover, so the whole package goes and the editor ends at
  // its start with no project open.
  EXPECT_TRUE(h.with([](Editor& e) { return std::holds_alternative<State::Start>(e.state.value); }));
  EXPECT_EQ(h.with([](Editor& e) { return e.notice; }),
            "Discarded Take. The interrupted recording was moved to the Trash.");
  // The entry in the Trash is the package itself, not the rec-001 folder inside it.
  EXPECT_TRUE(fs::exists(trash / "Lost.scrivala"));
}

TEST_F(OverlaysView, ADiscardThatCannotMoveTheRecordingKeepsItAndSaysWhy) {
  format::SVTestPackage package("Draft.scrivala");
  add_interrupted(package, 1, 1);
  HeadlessEditor h;
  const fs::path blocker = h.home().root() / "not-a-folder";
  // A plain file at the Trash's path makes the move fail without changing any permissions, which
  // would not stop every user.
  std::ofstream(blocker) << "a file where the Trash should be\n";
  h.home().set("CORVELIN_TRASH", blocker.string());
  h.start();
  h.with([](Editor& e) { e.show_first_run = false; });
  testing::open_in(h, package.path());
  auto window = window_on(h);
  click(*window, h, "recovery-delete");
  const std::string log = stderr_of([&] { click(*window, h, "recovery-trash"); });
  // Only the beginning is compared, as the reason after it may differ from system to system.
  EXPECT_NE(log.find("corvelin-app: Could not delete the interrupted recording: "), std::string::npos) << log;
  const auto error = h.with([](Editor& e) { return e.record.recovery ? e.record.recovery->error : std::nullopt; });
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->starts_with("Could not delete the interrupted recording: ")) << *error;
  // A failed move must leave the recording where it was.
  EXPECT_TRUE(fs::exists(package.path() / "recordings/rec-001"));
  // "Not Now" opens the project without it.
  const std::string opened = stderr_of([&] { click(*window, h, "recovery-not-now"); });
  EXPECT_NE(opened.find("corvelin-app: Not Now: opened without the interrupted recording"), std::string::npos);
  // After the failed discard the offer still had its error; "Not Now" has to clear it all the
  // same.
  EXPECT_FALSE(h.with([](Editor& e) { return e.record.recovery.has_value(); }));
}

}  // namespace
}  // namespace corvelin::app::editor
