// The Templates tab and the Overlays list: their search rules and notes, the landing's log line, and on a
// test window over a project opened through a real engine host, the tiles they draw, Place and Insert landing
// through the engine, picks and double clicks, and the driver's "templates" read-out.

#include "app/library_view/templates_tab.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "api/ops/graphics/template_library.h"
#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/library_tabs/posters/poster_cache.h"
#include "app/library_tabs/sources.h"
#include "app/library_tabs/testing/library_fixture.h"
#include "app/library_view/items.h"
#include "app/shell/testing/qt_application.h"
#include "core/graphic_templates/pack_templates.h"
#include "core/model/project.h"
#include "core/text/ascii_text.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/render/graphics/kit_style.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/input/keymap.h"
#include "ui/input/keystroke.h"
#include "ui/text_input/input_keys.h"
#include "ui/text_input/text_field.h"
#include "ui/window/window.h"

namespace corvelin::app::library_view {
namespace {

// The rules are checked as plain functions, with no window or engine behind them. Each search goes
// through template_query first and its result into template_kept, because template_kept expects a
// query that is already trimmed and lower-cased.
TEST(TemplatesTabRules, QueriesNotesAndTheLandingLine) {
  // One row of the table: search is the raw typed text, while name and detail are passed as
  // written, so template_kept has to lower those two itself.
  struct Kept {
    const char* search;
    const char* name;
    const char* detail;
    bool kept;
  };
  // The blank search trims to an empty query and keeps the item, as the truly empty one does.
  // "third lower" holds both words of the name but fails, since the query must appear as one
  // unbroken run.
  const Kept kept[] = {
      {"", "Lower third", "Name and role", true},
      {"   \t ", "Lower third", "Name and role", true},
      {"role", "Lower third", "Name and role", true},  // the summary alone
      {"  LOWER ", "lower third", "", true},           // capitals typed, lower case name
      {"ÉTÉ", "Un été", "", true},                     // beyond ASCII
      {"third lower", "Lower third", "", false},
      {"x", "Lower third", "Name and role", false},
  };
  for (const Kept& c : kept) {
    EXPECT_EQ(template_kept(template_query(c.search), c.name, c.detail), c.kept) << '"' << c.search << '"';
  }

  // With an empty query the title picks the note, so a kit group gets its own advice. Once there
  // is a query the title no longer matters and both groups say the same thing.
  EXPECT_EQ(saved_group_note("My templates", ""),
            "None yet: right-click a graphic on the timeline, or use Save as Template… on its card.");
  EXPECT_EQ(saved_group_note("Kit templates · Acme v2", ""),
            "None yet: save one with Save as Template… and pick the kit.");
  EXPECT_EQ(saved_group_note("My templates", "x"), "Nothing matches.");
  EXPECT_EQ(saved_group_note("Kit templates · Acme v2", "x"), "Nothing matches.");

  // The seconds are rounded, not cut: 12.3456 prints as 12.35. A default Time prints as 0.00, and
  // the insert suffix follows the number.
  EXPECT_EQ(landed_line("lower-third", "clip_1", Time::from_seconds(12.3456), false),
            "corvelin-app: library: added lower-third as clip_1 at 12.35");
  EXPECT_EQ(landed_line("my/Intro", "clip_2", Time{}, true),
            "corvelin-app: library: added my/Intro as clip_2 at 0.00 (insert)");
}

}  // namespace
}  // namespace corvelin::app::library_view

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;
using library_tabs::Tab;
using testing::HeadlessEditor;
using testing::notice_of;
using testing::OpenedEditor;
using testing::stderr_of;

// Drives the real Library view: a helper changes the editor's state or sends mouse events,
// redraws, and the tests then read the editor's marks, a map from the name of each drawn element
// to its bounds. Call show() before redraw(), search() or click(), because those three use window_
// without checking that it exists.
class TemplatesTabView : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, so the Qt application exists before any window is
  // made.
  static void SetUpTestSuite() {
    corvelin::app::shell::testing::ensure_qt_application();
    (void)library_tabs::testing::overlays_folder();
  }

  // Chooses the tab by writing the library's state directly instead of clicking through the panel.
  // The panel is also unfolded, as the tests need its tiles drawn.
  void show(HeadlessEditor& h, Tab tab, const char* sub) {
    h.with([&](Editor& e) {
      e.library_view.library.group = tab;
      e.library_view.library.folded = false;
      e.library_view.library.sub_tabs[tab] = sub;
    });
    // The window is made on the first call and kept for later ones in the same test. It is built
    // over the editor's own view, so the editor must already be started.
    if (!window_) {
      ui::WindowOptions options;
      options.title = "main";
      options.size = {1340, 860};
      window_ = std::make_unique<ui::Window>(*h.test_app().app, options, *h.weak().upgrade());
    }
    redraw(h);
  }

  // Clears the marks so that names from an earlier state can't be mistaken for tiles still on
  // screen, then draws twice so that the second frame can use the layout the first one measured.
  // The clear comes once, ahead of both frames, not between them.
  void redraw(HeadlessEditor& h) {
    h.with([](Editor& e) { e.marks->clear(); });
    for (int i = 0; i < 2; ++i) {
      h.act([](Editor&, ui::Context<Editor>&) {});
      (void)window_->draw_now();
    }
  }

  // Stores the text untouched, with its blanks and capitals, so the drawn list has to do its own
  // trimming and lower-casing.
  void search(HeadlessEditor& h, const std::string& text) {
    h.with([&](Editor& e) { e.library_view.library.query = text; });
    redraw(h);
  }

  // The item ids of the tiles drawn, in the marks' order.
  std::set<std::string> tiles(HeadlessEditor& h) {
    return h.with([](Editor& e) {
      std::set<std::string> out;
      for (const auto& [name, bounds] : *e.marks) {
        // The prefix is five characters long, so "tile-abc" gives "abc". Marks of other elements,
        // such as the "place-" and "insert-" buttons, are passed over.
        if (name.starts_with("tile-")) out.insert(name.substr(5));
      }
      return out;
    });
  }

  // Clicks the centre of a drawn element, found by its mark, so the element must have been drawn
  // by the latest redraw. A count of 2 sends a double click.
  void click(HeadlessEditor& h, const std::string& name, int count = 1) {
    // The bounds are copied out before any event is sent, because the redraw at the end clears the
    // marks they came from.
    const std::optional<ui::Bounds> at = h.with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(name);
      return found == e.marks->end() ? std::nullopt : std::optional(found->second);
    });
    // A failed assertion here returns from click() alone; the calling test carries on with the
    // failure recorded.
    ASSERT_TRUE(at) << name;
    const ui::Point centre{at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2};
    (void)window_->dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
    (void)window_->draw_now();  // the buttons show under the pointer from the next frame
    // A double click arrives as it does from a mouse: press and release with click count 1, then
    // again with count 2. Whatever a single click does therefore happens first.
    for (int n = 1; n <= count; ++n) {
      (void)window_->dispatch(ui::MouseDownEvent{centre, ui::MouseButton::left, n, {}});
      (void)window_->dispatch(ui::MouseUpEvent{centre, ui::MouseButton::left, n, {}});
    }
    // Brings the marks up to date with what the click changed, so a test can read them or click
    // again at once.
    redraw(h);
  }

  // Cuts the "templates" section out of the editor's dump, whose sections are parted by " || ".
  // For the last section the separator isn't found, and the huge count that results makes substr
  // take the rest of the text.
  std::string templates_line(HeadlessEditor& h) {
    const std::string dump = h.with([](Editor& e) { return e.dump(); });
    const std::size_t at = dump.find("templates ");
    if (at == std::string::npos) return "";
    return dump.substr(at, dump.find(" || ", at) - at);
  }

  std::unique_ptr<ui::Window> window_;
};

// The name a template's tile has after "tile-", in the form tiles() returns. With an empty prefix,
// mark() leaves its joining character in front, which substr(1) drops. Put "place-" or "insert-"
// before the result to name the tile's buttons.
std::string tile_of(const graphic_templates::GraphicTemplate& graphic) {
  return library_view::mark("", library_tabs::template_item_id(graphic)).substr(1);
}

TEST_F(TemplatesTabView, TheBuiltInTilesFollowTheSearchAndTheReadOutStartsUnseen) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  // Read before show(), since the section says "unseen" until the tab has been drawn.
  EXPECT_EQ(templates_line(h), "templates unseen");
  show(h, Tab::Graphics, "Templates");
  std::set<std::string> all;
  std::string entries;
  for (const auto& graphic : packs::graphics()) {
    all.insert(tile_of(graphic));
    // Builds the expected read-out in catalogue order with one space between entries, such as
    // "a=plain b=plain". The entries use the short id, not full_id().
    entries += (entries.empty() ? "" : " ") + graphic.id + "=plain";
  }
  // The sets must be equal, so an extra tile fails the test just as a missing one does.
  EXPECT_EQ(tiles(h), all);
  EXPECT_EQ(templates_line(h), "templates kit none posters [" + entries + "] busy false");

  search(h, "  LOWER ");
  std::set<std::string> lower;
  // Works out the expected tiles from the catalogue by the same rule, name or summary, so the test
  // keeps working when built-in templates are added or renamed.
  for (const auto& graphic : packs::graphics()) {
    if (ascii_lowered(graphic.name).find("lower") != std::string::npos ||
        ascii_lowered(graphic.summary).find("lower") != std::string::npos) {
      lower.insert(tile_of(graphic));
    }
  }
  // Without this check, a catalogue with no match would let the next comparison pass on two empty
  // sets.
  EXPECT_FALSE(lower.empty());
  EXPECT_EQ(tiles(h), lower);
  search(h, "no template is called this");
  EXPECT_TRUE(tiles(h).empty());
}

TEST_F(TemplatesTabView, PlaceAndInsertLandThroughTheEngineAndSelectTheNewClip) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  show(h, Tab::Graphics, "Templates");
  // The first tile: the room's timeline hides the panel's lower rows.
  const auto& graphic = packs::graphics().front();
  const std::string id = tile_of(graphic);
  // The log line gives the template's full id. The new clip's id follows "as", and is matched once
  // the selection has revealed it.
  const std::string prefix = "corvelin-app: library: added " + graphic.full_id() + " as ";

  // A single click picks; a double click lands as Place does, at the playhead (which follows the player: 0).
  click(h, "tile-" + id);
  // The pick holds the library's item id, not the name used in the marks.
  EXPECT_EQ(h.with([](Editor& e) { return e.library_view.library.library_item; }),
            library_tabs::template_item_id(graphic));
  // The redraw inside click() is part of the capture, so log lines written while the frames run
  // are caught as well.
  const std::string doubled = stderr_of([&] { click(h, "tile-" + id, 2); });
  EXPECT_NE(doubled.find(prefix), std::string::npos) << doubled;
  EXPECT_NE(doubled.find(" at 0.00\n"), std::string::npos) << doubled;

  // Clears the pick and plants a known notice. The checks after Place can then show that it left
  // both alone, which the earlier double click would otherwise hide.
  h.with([](Editor& e) {
    e.library_view.library.library_item.reset();
    e.state.open_project()->timeline.say("as it was", Instant{});
  });
  const std::string placed = stderr_of([&] { click(h, "place-" + id); });
  OpenProject& open = opened.open();
  // A landing replaces the selection with the new clip, so its single entry is the id that the log
  // and the snapshot must agree on.
  ASSERT_EQ(open.timeline.selection.size(), 1u);
  const std::string clip = *open.timeline.selection.begin();
  EXPECT_NE(placed.find(prefix + clip + " at 0.00\n"), std::string::npos) << placed;
  EXPECT_NE(open.snapshot->clip(clip), nullptr);
  EXPECT_EQ(notice_of(open), "as it was") << "no warnings: the notice stays";
  EXPECT_FALSE(h.with([](Editor& e) { return e.library_view.library.library_item.has_value(); }))
      << "Place does not pick";

  const std::string inserted = stderr_of([&] { click(h, "insert-" + id); });
  EXPECT_NE(inserted.find(" at 0.00 (insert)\n"), std::string::npos) << inserted;
  // The selection has moved to a second clip, so Insert made one of its own and did not reselect
  // the placed one.
  EXPECT_NE(*opened.open().timeline.selection.begin(), clip);

  // A landing at a time of its own, as a drop on a lane gives it.
  const std::string later = stderr_of([&] {
    // with_library hands the lambda the library view and its host, the two things a landing needs.
    // Half a second is used because it differs from the playhead's 0, which proves that the given
    // time is the one taken.
    h.act([&](Editor& e, ui::Context<Editor>& cx) {
      with_library(e, cx, [&](auto& v, auto& lh) {
        return v.land_template(graphic.full_id(), std::nullopt, Time::from_seconds(0.5), true, lh);
      });
    });
  });
  EXPECT_NE(later.find(" at 0.50 (insert)\n"), std::string::npos) << later;
}

TEST_F(TemplatesTabView, ARefusalIsSaidOnTheTimelineAndNothingIsLoggedOrSelected) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  // A copy, not a reference, so it still holds the old selection when compared after the refused
  // landing.
  const std::set<std::string> before = opened.open().timeline.selection;
  Instant asked{};
  const std::string log = stderr_of([&] {
    h.act([&](Editor& e, ui::Context<Editor>& cx) {
      // The clock is read in the same turn as the call, just before it, so the notice's expiry can
      // be compared exactly instead of within a tolerance.
      asked = cx.app().dispatcher().now();
      with_library(e, cx, [&](auto& v, auto& lh) {
        return v.land_template("no-such-template", std::nullopt, Time{}, false, lh);
      });
    });
  });
  EXPECT_EQ(log.find("library: added"), std::string::npos) << log;
  const std::optional<std::string> said = notice_of(opened.open());
  ASSERT_TRUE(said);
  // The notice has to name the template that was asked for, so the refusal can be told from any
  // other message.
  EXPECT_NE(said->find("no-such-template"), std::string::npos) << *said;
  EXPECT_EQ(opened.open().timeline.selection, before);
  EXPECT_EQ(opened.open().timeline.notice->expires, asked + std::chrono::seconds(5));
}

// The room that holds the Library shows only with a project open; the calls themselves answer without one.
TEST_F(TemplatesTabView, WithoutAProjectTheTabMakesItsCacheAndLandsNothing) {
  // The editor is started with no project opened. This test makes a window of its own, as
  // templates_body needs one to build against.
  HeadlessEditor h;
  h.start();
  ui::WindowOptions options;
  options.size = {1340, 860};
  ui::Window window(*h.test_app().app, options, *h.weak().upgrade());
  const std::string log = stderr_of([&] {
    h.act([&](Editor& e, ui::Context<Editor>& cx) {
      (void)with_library(e, cx, [&](auto& v, auto& lh) { return v.templates_body(window, lh); });
      with_library(e, cx, [&](auto& v, auto& lh) {
        return v.land_template("scrivala/lower-third", std::nullopt, Time{}, false, lh);
      });
    });
  });
  EXPECT_EQ(log.find("library: added"), std::string::npos) << log;
  // Building the body is what fills the optional poster cache, and it does so even with no project
  // to supply a kit.
  EXPECT_TRUE(h.with([](Editor& e) { return e.library_view.library.posters.has_value(); }));
}

// Hundreds of saved templates: only the rows in view (and two beyond either edge) are built, the list keeps
// the height of them all, and scrolling builds the rows it brings into view.
TEST_F(TemplatesTabView, ALongLibraryBuildsOnlyTheRowsInView) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  // Points the asset library at a folder under the test's own home. This comes before for_request,
  // so the 300 templates are written there.
  h.home().set("SV_ENGINE_ASSETS_ROOT", (h.home().root() / "assets").string());
  auto library = TemplateLibrary::for_request(std::nullopt);
  ASSERT_TRUE(library);
  constexpr int kSaved = 300;
  for (int i = 0; i < kSaved; ++i) {
    // Each saved template is a copy of a working built-in with a new identity. The numbers are
    // padded to three digits so that order by name matches order by number: "007" sorts before
    // "010", while "7" would sort after "10".
    graphic_templates::GraphicTemplate saved = packs::graphics().front();
    saved.name = fmt::format("Saved {:03}", i);  // listed by name: in the order written
    saved.id = fmt::format("saved-{:03}", i);
    saved.pack = "my";
    saved.saved_at = "2026-01-01T00:00:00Z";
    ASSERT_TRUE(library->write(saved, std::nullopt));
  }
  show(h, Tab::Graphics, "Templates");
  redraw(h);  // the first frame, before the list was ever laid out, builds every row
  // Collects the numbers of the saved templates now drawn. The six characters of "saved-" are
  // skipped, so an id ending in "saved-042" gives 42; built-in tiles lack that text and are left
  // out.
  const auto saved_drawn = [&] {
    std::set<int> out;
    for (const std::string& id : tiles(h)) {
      const std::size_t at = id.find("saved-");
      if (at != std::string::npos) out.insert(std::stoi(id.substr(at + 6)));
    }
    return out;
  };
  const std::set<int> top = saved_drawn();
  // The limit is loose on purpose: 40 is well under the 300 saved templates, yet leaves room for
  // the built-in tiles and the spare rows.
  EXPECT_LT(tiles(h).size(), 40u);
  // An empty set is allowed because the built-in tiles come first and may fill the view by
  // themselves.
  EXPECT_TRUE(top.empty() || *top.rbegin() < 40) << "only the first saved rows can be near the top";
  const float most = h.with([](Editor& e) { return e.library_view.library.body_scroll.max_offset().height; });
  // 300 / 3 is 100 rows, and 100 * 127 is 12700. The scroll range can pass that only if rows that
  // were not built still count towards the height.
  EXPECT_GT(most, kSaved / 3 * 127.0f) << "the rows out of view keep their height";

  // Scrolling down is a negative offset, so minus half the range puts the middle of the list in
  // view.
  h.with([&](Editor& e) { e.library_view.library.body_scroll.set_offset({0, -most / 2}); });
  redraw(h);
  const std::set<int> middle = saved_drawn();
  ASSERT_FALSE(middle.empty());
  EXPECT_LT(middle.size(), 40u);
  // Half way down, the saved numbers must lie above 60 and below 240. Rows left over from the top,
  // or built from the far end, would fall outside that band.
  EXPECT_GT(*middle.begin(), 60);
  EXPECT_LT(*middle.rbegin(), kSaved - 60);
  // The built-in tiles sit above the saved ones, so by now they must all have scrolled out of view
  // and no longer be built.
  for (const auto& graphic : packs::graphics()) EXPECT_FALSE(tiles(h).contains(tile_of(graphic)));
}

TEST_F(TemplatesTabView, TheOverlaySearchDropsGroupsThatKeepNothing) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  show(h, Tab::Effects, "Overlays");
  // The expected tiles are gathered from every overlay group, in the same form tiles() returns.
  std::set<std::string> every;
  for (const library_tabs::Group& group : library_tabs::overlays()) {
    for (const library_tabs::Item& item : group.items) every.insert(library_view::mark("", item.id).substr(1));
  }
  EXPECT_EQ(tiles(h), every);
  search(h, "  LEAK ");
  // The exact set shows that "  LEAK " was trimmed and lower-cased before matching, as in the
  // Templates tab.
  EXPECT_EQ(tiles(h), (std::set<std::string>{"overlay_amber-leak", "overlay_rose-leak"}));
  search(h, "nothing is called this");
  EXPECT_TRUE(tiles(h).empty());
}

TEST_F(TemplatesTabView, TheReadOutNamesEachBuiltInPostersState) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  corvelin::testing_support::ScratchFolder scratch("templates-read-out");
  const auto& graphics = packs::graphics();
  // The test needs one template for each state it sets up: one with a kit poster, one that failed,
  // and at least one with neither.
  ASSERT_GE(graphics.size(), 3u);
  const std::string line = h.with([&](Editor& e) {
    // Puts a cache over the scratch folder straight into the library state. The tab is not shown,
    // so the read-out describes just what is arranged here.
    auto& cache = e.library_view.library.posters.emplace(scratch.path(), false);
    cache.set_kit(kit_style::KitStyle::create("--brand-accent: #E5484D;", {}));
    // The poster's file name depends on both the template and the kit's css. A file under that
    // name is enough to count as a kit poster; its content is not an image.
    std::ofstream(scratch.path() / library_tabs::posters::kit_poster_name(graphics[0], cache.style()->css)) << "png";
    const library_tabs::posters::PosterJob failing{
        graphics[1].full_id(), scratch.path() / library_tabs::posters::kit_poster_name(graphics[1], cache.style()->css),
        cache.style()};
    (void)stderr_of([&] { cache.finished(failing, unexpected(std::string("no page"))); });
    // The read-out identifies the kit by the first 12 characters of its style digest.
    return cache.style()->digest.substr(0, 12);
  });
  std::string entries = graphics[0].id + "=kit " + graphics[1].id + "=failed";
  // The remaining templates have neither a file nor a failure, so they are read out as showing the
  // plain poster while the kit one is still to come.
  for (std::size_t i = 2; i < graphics.size(); ++i) entries += " " + graphics[i].id + "=plain-making";
  EXPECT_EQ(templates_line(h), "templates kit " + line + " posters [" + entries + "] busy false");
}

// Saving a placed lower third as a template, then renaming and deleting it from its tile, in an asset library
// and a Trash of the test's own.
class SavedTemplatesView : public TemplatesTabView {
 protected:
  // The lower third placed at the playhead: its clip.
  std::string place_lower_third(OpenedEditor& opened) {
    HeadlessEditor& h = opened.h();
    // Both folders are set before anything is saved or deleted, so the test's templates and its
    // trash stay under its own home.
    h.home().set("SV_ENGINE_ASSETS_ROOT", (h.home().root() / "assets").string());
    h.home().set("CORVELIN_TRASH", trash(h).string());
    fs::create_directories(trash(h));
    const graphic_templates::GraphicTemplate* lower = templates::find("lower-third");
    EXPECT_NE(lower, nullptr);
    // ASSERT_NE can't be used in a function that returns a string, so the failure is recorded
    // above and an empty id is returned, which the caller can test for.
    if (!lower) return "";
    h.act([&](Editor& e, ui::Context<Editor>& cx) {
      with_library(e, cx, [&](auto& v, auto& lh) {
        // The clip starts at 0.5 seconds. The right-press test depends on that when it presses the
        // Graphics lane at 1 second.
        return v.land_template(lower->full_id(), std::nullopt, Time::from_seconds(0.5), false, lh);
      });
    });
    // The landing leaves the new clip as the selection, so the first entry is its id.
    return *opened.open().timeline.selection.begin();
  }
  static fs::path trash(HeadlessEditor& h) { return h.home().root() / "trash"; }
  static std::string saved_line(HeadlessEditor& h) {
    return h.with([](Editor& e) { return e.library_view.saved_templates_dump(e.state.open_project()); });
  }
  // Writes into the sheet's name field directly, without key events. The save sheet must be open,
  // as the optional is not checked.
  static void name_it(HeadlessEditor& h, const std::string& name) {
    h.with([&](Editor& e) { e.library_view.templates.save_sheet->name_input->buffer.set_text(name); });
  }
};

TEST_F(SavedTemplatesView, WithNothingSavedOrOpenTheLineIsEmpty) {
  HeadlessEditor h;
  h.home().set("SV_ENGINE_ASSETS_ROOT", (h.home().root() / "assets").string());
  h.start();
  // The sections appear in a fixed order even when there is nothing to report, with "[]" for an
  // empty list and "-" for no menu or no last action.
  EXPECT_EQ(saved_line(h), "saved-templates mine [] kit [] sheet closed menu - rename closed last -");
}

TEST_F(SavedTemplatesView, SaveAsTemplateChecksTheNameSavesOnceAndPicksTheNewTemplate) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  ui::bind_keys(*h.test_app().app, ui::text_input_bindings());  // the fields' keys
  const std::string clip = place_lower_third(opened);
  ASSERT_FALSE(clip.empty());
  // Starts on another tab, so the later check that saving moves the Library to Graphics ›
  // Templates sees a real change.
  show(h, Tab::Media, "All");

  const std::string offered = stderr_of([&] {
    h.act([&](Editor& e, ui::Context<Editor>& cx) {
      with_library(e, cx, [&](auto& v, auto& lh) { return v.open_save_template(clip, lh); });
    });
  });
  EXPECT_NE(offered.find("corvelin-app: save as template: " + clip + " \""), std::string::npos) << offered;
  EXPECT_NE(offered.find(" offers ["), std::string::npos) << offered;
  h.advance(std::chrono::milliseconds(400));  // the card has risen
  redraw(h);
  // Returns a copy of the sheet as it is now, so its values can be held and compared after later
  // clicks. It must be open each time this is called.
  const auto sheet = [&h] { return h.with([](Editor& e) { return *e.library_view.templates.save_sheet; }); };
  ASSERT_FALSE(sheet().candidates.empty());
  EXPECT_FALSE(sheet().kit_name) << "the project follows no kit";
  // Both searches must stop at the same position, which means the sheet's section begins with this
  // clip, the "mine" destination and its kept fields.
  EXPECT_EQ(saved_line(h).find("sheet " + clip + " mine kept ["), saved_line(h).find("sheet "));

  // The kit chip is grey without a kit; a field row clicked twice keeps what it had.
  click(h, "tplsave-dest-kit");
  EXPECT_FALSE(sheet().to_kit);
  const std::set<std::string> kept = sheet().kept;
  const std::string row = "tplsave-field-" + sheet().candidates.front().id;
  click(h, row);
  EXPECT_NE(sheet().kept, kept);
  click(h, row);
  EXPECT_EQ(sheet().kept, kept);

  // (The single-line field takes no line break: a pasted one becomes a space.)
  struct Refused {
    std::string name;
    const char* error;
  };
  // 61 characters is the first length past the limit, and both kinds of slash are refused. A name
  // of blanks alone counts as no name.
  const Refused refused[] = {
      {std::string(61, 'a'), "A template's name is at most 60 characters."},
      {std::string(10'000, 'b'), "A template's name is at most 60 characters."},
      {"a/b", "A template's name is one line, without slashes."},
      {"a\\b", "A template's name is one line, without slashes."},
      {"   ", "A template needs a name."},
  };
  // A refusal leaves the sheet open with its error, which is what lets the next row type a new
  // name into the same sheet.
  for (const Refused& c : refused) {
    name_it(h, c.name);
    click(h, "tplsave-ok");
    EXPECT_EQ(sheet().error, c.error) << c.name.substr(0, 12);
    EXPECT_FALSE(sheet().saving);
  }

  // Save twice before the answer: one save, one template.
  name_it(h, "Speaker intro");
  const std::string saved = stderr_of([&] {
    // Both commits run in one turn, so the second comes before the first can be answered. The
    // saving flag set by the first is what makes the second do nothing.
    h.act([](Editor& e, ui::Context<Editor>& cx) {
      with_library(e, cx, [&](auto& v, auto& lh) { return v.commit_save_template(lh); });
      EXPECT_TRUE(e.library_view.templates.save_sheet->saving);
      EXPECT_NE(e.library_view.saved_templates_dump(e.state.open_project()).find(" saving menu"), std::string::npos);
      with_library(e, cx, [&](auto& v, auto& lh) { return v.commit_save_template(lh); });
    });
  });
  EXPECT_NE(saved.find("corvelin-app: saved template my/speaker-intro \"Speaker intro\" poster "), std::string::npos)
      << saved;
  // Looks for a second "saved template" starting one character after the first; finding none
  // proves that the save ran once.
  EXPECT_EQ(saved.find("saved template", saved.find("saved template") + 1), std::string::npos) << saved;
  EXPECT_FALSE(h.with([](Editor& e) { return e.library_view.templates.save_sheet.has_value(); }));
  EXPECT_EQ(notice_of(opened.open()), "Saved “Speaker intro” to My templates. It's in Graphics › Templates.");
  const graphic_templates::GraphicTemplate* made = templates::find("my/speaker-intro");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(h.with([](Editor& e) { return e.library_view.library.place(); }),
            (library_view::LibraryPlace{Tab::Graphics, "Templates"}));
  EXPECT_EQ(h.with([](Editor& e) { return e.library_view.library.library_item; }),
            library_tabs::template_item_id(*made));
  // The picked template's card offers Rename… and Delete, as only a saved template's does.
  redraw(h);
  h.with([](Editor& e) {
    EXPECT_NE(e.marks->find("item-rename"), e.marks->end());
    EXPECT_NE(e.marks->find("item-delete"), e.marks->end());
  });
  // Spaces in a name are written as underscores here, so that each entry stays one word in a line
  // parted by spaces.
  EXPECT_EQ(saved_line(h),
            "saved-templates mine [my/speaker-intro=Speaker_intro] kit [] sheet closed menu - rename closed last saved "
            "my/speaker-intro");

  // Rename… from the tile (the search keeps only it in view): Return commits as the button does, with the
  // spaces of the name kept.
  search(h, "speaker");
  const std::string item = library_tabs::template_item_id(*made);
  click(h, library_view::mark("rename", item));
  ASSERT_TRUE(h.with([](Editor& e) { return e.library_view.templates.renaming.has_value(); }));
  EXPECT_EQ(h.with([](Editor& e) { return e.library_view.library.library_item; }), item)
      << "the click stops at the button";
  h.advance(std::chrono::milliseconds(400));
  redraw(h);
  h.with([](Editor& e) { e.library_view.templates.renaming->input->buffer.set_text("Guest intro card"); });
  // Clicking the field gives it the keyboard focus, which the Return sent next needs in order to
  // reach it.
  click(h, "tplrename-field");
  const std::string renamed = stderr_of([&] {
    (void)window_->dispatch_keystroke(*ui::parse_keystroke("enter"));
    redraw(h);
  });
  // Renaming changes the shown name but not the id, so the template is still my/speaker-intro and
  // the item id held from before stays valid.
  EXPECT_NE(renamed.find("corvelin-app: renamed template my/speaker-intro to \"Guest intro card\"\n"),
            std::string::npos)
      << renamed;
  EXPECT_FALSE(h.with([](Editor& e) { return e.library_view.templates.renaming.has_value(); }));
  EXPECT_NE(saved_line(h).find("last renamed my/speaker-intro Guest_intro_card"), std::string::npos) << saved_line(h);

  // Deleting another template leaves the pick; deleting the picked one clears it.
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    with_library(e, cx, [&](auto& v, auto& lh) { return v.delete_template("my/not-there", lh); });
  });
  EXPECT_EQ(h.with([](Editor& e) { return e.library_view.library.library_item; }), item);
  EXPECT_TRUE(notice_of(opened.open()).has_value()) << "the service's refusal";
  // The tile is found by its new name, which also shows that the list took up the rename.
  search(h, "guest");
  const std::string deleted = stderr_of([&] { click(h, library_view::mark("delete", item)); });
  EXPECT_NE(deleted.find("corvelin-app: deleted template my/speaker-intro (" + trash(h).string()), std::string::npos)
      << deleted;
  EXPECT_FALSE(h.with([](Editor& e) { return e.library_view.library.library_item.has_value(); }));
  EXPECT_NE(saved_line(h).find("mine [] kit [] sheet closed menu - rename closed last deleted my/speaker-intro"),
            std::string::npos)
      << saved_line(h);
}

TEST_F(SavedTemplatesView, ARefusedDryRunIsSaidAndNoSheetOpens) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  const std::string lower = place_lower_third(opened);
  std::string camera;
  // Takes the first clip on the video tracks that isn't the placed lower third, to have one that
  // can't be saved as a template.
  for (const Track& track : opened.open().snapshot->videoTracks) {
    for (const Clip& c : track.clips) {
      if (c.id != lower && camera.empty()) camera = c.id;
    }
  }
  ASSERT_FALSE(camera.empty());
  h.act([&](Editor& e, ui::Context<Editor>& cx) {
    // The clip menu is opened first, so the check below shows that the refused call closed it too.
    e.library_view.templates.clip_menu = library_view::ClipMenu{camera, {10, 10}};
    with_library(e, cx, [&](auto& v, auto& lh) { return v.open_save_template(camera, lh); });
  });
  EXPECT_FALSE(h.with([](Editor& e) {
    return e.library_view.templates.save_sheet.has_value() || e.library_view.templates.clip_menu.has_value();
  }));
  EXPECT_TRUE(notice_of(opened.open()).has_value());
}

TEST_F(SavedTemplatesView, ARightPressOnAClipSelectsItAloneAndOpensItsMenuElsewhereClosesIt) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  const std::string lower = place_lower_third(opened);
  show(h, Tab::Media, "All");
  // Turns a lane and a time into a window position. point_on answers relative to the timeline's
  // surface, so the surface's origin is added. The surface must already have been drawn, hence the
  // show() above.
  const auto press_on = [&](const char* lane, double seconds) {
    return h.with([&](Editor& e) {
      const timeline::Timeline& t = e.state.open_project()->timeline;
      const std::optional<timeline::Point> at = t.point_on(lane, seconds);
      EXPECT_TRUE(at) << lane;
      const ui::Bounds& surface = *e.timeline_panel_state.surface;
      return ui::Point{static_cast<float>(surface.origin.x + (at ? at->x : 0)),
                       static_cast<float>(surface.origin.y + (at ? at->y : 0))};
    });
  };
  const ui::Point on_clip = press_on("Graphics", 1);
  const ui::Point empty = press_on("Camera", 4);
  // Selects every clip on the video tracks, so that being left with one selected clip is the work
  // of the right press.
  h.with([](Editor& e) {
    timeline::Timeline& t = e.state.open_project()->timeline;
    for (const Track& track : t.project->videoTracks) {
      for (const Clip& c : track.clips) t.selection.insert(c.id);
    }
  });
  ASSERT_GT(opened.open().timeline.selection.size(), 1u);
  bool stopped = false;
  // The returned flag tells whether the press was taken by a clip: true on the lower third, false
  // on the empty stretch of lane below.
  h.act([&](Editor& e, ui::Context<Editor>& cx) { stopped = e.timeline_right_press(on_clip, cx); });
  EXPECT_TRUE(stopped);
  EXPECT_EQ(opened.open().timeline.selection, std::set<std::string>{lower});
  EXPECT_NE(saved_line(h).find(" menu " + lower + " rename"), std::string::npos) << saved_line(h);
  redraw(h);
  EXPECT_TRUE(h.with([](Editor& e) { return e.marks->contains("clip-menu-save-template"); }));

  // The empty press is made while the menu is open and stopped is still true, so both checks after
  // it need a real change to pass.
  h.act([&](Editor& e, ui::Context<Editor>& cx) { stopped = e.timeline_right_press(empty, cx); });
  EXPECT_FALSE(stopped);
  EXPECT_FALSE(h.with([](Editor& e) { return e.library_view.templates.clip_menu.has_value(); }));
}

}  // namespace
}  // namespace corvelin::app::editor
