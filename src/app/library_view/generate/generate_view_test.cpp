// Media's Generated tab on a test window over an editor with a project open and an asset library whose fal
// provider talks to the loopback fake: the form's controls found through their named marks, a price asked,
// declined and spent, the takes listed and one placed as B-roll, a key fal refuses, and a placement whose
// project went away; and the progress poll on the test clock.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/create_view/create_view.h"
#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/library_tabs/generate/landing.h"
#include "app/library_tabs/generate/testing/fal_library.h"
#include "app/library_view/generate/generate_jobs.h"
#include "app/library_view/items.h"
#include "app/shell/testing/qt_application.h"
#include "assets/library/asset_library.h"
#include "core/model/project.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "ui/core/app.h"
#include "ui/core/host_clock.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

namespace generate = library_tabs::generate;
using generate::Stage;
using library_tabs::Tab;
using testing::HeadlessEditor;
using testing::OpenedEditor;

// The tab tests send mouse events to the centre of a control's recorded mark, then read the
// editor's state to see what the press did. Fixture helpers share one fal library, one opened
// editor and one window. Marks are recorded while drawing, so a press needs a frame drawn before
// it, and click, type and set_stage each end by drawing afresh. What a press leads to shows in the
// Stage held by the view's state. The polling test uses no window: it gives a library a provider
// that counts its readings and moves the headless editor's clock by hand.
GenerationQuote a_quote() {
  GenerationQuote quote;
  // The id is made up and belongs to no real quote, so this one only stands in as a stage; the
  // tests here never press spend on it.
  quote.id = "quote-0000abcd";
  quote.provider = "fal";
  quote.model_name = "FLUX.1 [dev]";
  quote.kind = AssetKind::image;
  quote.takes = 2;
  quote.total = 0.05;
  return quote;
}

class GenerateTab : public ::testing::Test {
 protected:
  // The Qt application has to exist before SetUp builds a window, and one serves the whole suite.
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a library.
    ASSERT_TRUE(fal_.library);
    // The library goes into its slot before the window's first frame, so that frame already finds
    // it.
    h().with([&](Editor& e) {
      e.library_view.online_library_slot.library = fal_.library;
      e.library_view.library.go_to(Tab::Media, "Generated", ui::host_now(), true);
    });
    ui::WindowOptions options;
    options.title = "main";
    options.size = {1340, 860};
    window_ = std::make_unique<ui::Window>(*h().test_app().app, options, *h().weak().upgrade());
    fresh();
  }

  HeadlessEditor& h() { return opened_.h(); }

  // An empty act is called for what follows its body: work already started gets to land. One
  // before the frame lets a press take effect, one after it lets readings begun by the drawing
  // finish.
  void draw() {
    h().act([](Editor&, ui::Context<Editor>&) {});
    (void)window_->draw_now();
    h().act([](Editor&, ui::Context<Editor>&) {});
  }
  // Drawn again with the marks cleared first: what this frame shows.
  void fresh() {
    // Old marks would otherwise go on answering for controls that are no longer drawn, and the
    // checks that a mark is absent would mean nothing.
    h().with([](Editor& e) { e.marks->clear(); });
    draw();
    // The second frame shows what landed after the first, such as takes whose reading the first
    // one started.
    draw();
  }

  // Gives a copy of the bounds, or nothing when no control of that name was drawn since the marks
  // were cleared.
  std::optional<ui::Bounds> mark(const std::string& name) {
    return h().with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(name);
      if (found == e.marks->end()) return std::nullopt;
      return found->second;
    });
  }

  void click(const std::string& name) {
    const std::optional<ui::Bounds> at = mark(name);
    // A gtest assertion returns from the function it stands in, so a missing mark fails the test
    // but ends only this helper; the test's next lines still run.
    ASSERT_TRUE(at) << name;
    // A control at x 100 that is 40 wide is pressed at x 120. Move, down and up follow in the
    // order a real pointer sends them.
    const ui::Point centre{at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2};
    (void)window_->dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
    (void)window_->dispatch(ui::MouseDownEvent{centre, ui::MouseButton::left, 1, {}});
    (void)window_->dispatch(ui::MouseUpEvent{centre, ui::MouseButton::left, 1, {}});
    fresh();
  }

  // An edit of the prompt as the person's typing makes it.
  void type(const std::string& text) {
    const auto input = h().with([](Editor& e) { return e.library_view.generate.prompt->input; });
    (void)input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& cx) {
      // The whole text is replaced, not added to. Change is sent as well, so whoever listens for
      // edits hears of this one.
      view.set_value(text);
      cx.emit(ui::text_input::Change{text});
    });
    fresh();
  }

  Stage stage() {
    return h().with([](Editor& e) { return e.library_view.generate.state.stage; });
  }
  void set_stage(Stage to) {
    // Writes the stage straight into the state with no request behind it, so a test can start from
    // a price or a closing message at no cost.
    h().with([&](Editor& e) { e.library_view.generate.state.stage = to; });
    fresh();
  }

  // Members are destroyed in reverse order: the window goes first, then the editor it draws, then
  // the library that editor uses.
  generate::testing::FalLibrary fal_;
  OpenedEditor opened_;
  std::unique_ptr<ui::Window> window_;
};

TEST_F(GenerateTab, TheFormsChoicesChangeWhatIsAskedAndDropOnlyAStandingPrice) {
  for (const char* name : {"generate-prompt", "generate-kind-image", "generate-kind-video", "generate-fewer",
                           "generate-more", "generate-quote"}) {
    EXPECT_TRUE(mark(name)) << name;
  }
  EXPECT_FALSE(mark("generate-stage")) << "no card while nothing is under way";
  h().with([](Editor& e) {
    EXPECT_EQ(e.library_view.generate.state.kind, AssetKind::image);
    EXPECT_EQ(e.library_view.generate.state.count, 4);
  });

  // Choosing video also resets the count, from the 4 that pictures start with to 2.
  click("generate-kind-video");
  EXPECT_EQ(h().with([](Editor& e) { return e.library_view.generate.state.count; }), 2);
  // Three presses from 2 give 3, 4 and 4 again: the last one meets the limit.
  for (int i = 0; i < 3; ++i) click("generate-more");
  EXPECT_EQ(h().with([](Editor& e) { return e.library_view.generate.state.count; }), 4) << "clips top out at 4";

  set_stage(Stage{Stage::Quoted{a_quote()}});
  ASSERT_TRUE(mark("generate-spend"));
  ASSERT_TRUE(mark("generate-decline"));
  // Video is already chosen here, so this press is no change and the standing price survives it.
  click("generate-kind-video");
  EXPECT_TRUE(stage().is<Stage::Quoted>()) << "the chosen chip changes nothing";
  // The count is already 4 and stays there, yet the press still counts as a change to the form.
  click("generate-more");
  EXPECT_TRUE(stage().is<Stage::Idle>()) << "a press at the limit still drops the price";
  EXPECT_FALSE(mark("generate-spend"));

  set_stage(Stage{Stage::Quoted{a_quote()}});
  type("soft studio backdrop");
  EXPECT_TRUE(stage().is<Stage::Idle>()) << "an edit of the prompt drops the price";

  // Done carries no price, so a changed choice has nothing to drop and the message stays readable.
  set_stage(Stage{Stage::Done{"Nothing was spent."}});
  click("generate-kind-image");
  EXPECT_EQ(stage(), (Stage{Stage::Done{"Nothing was spent."}})) << "a closing message stays";
  EXPECT_EQ(h().with([](Editor& e) { return e.library_view.generate.state.count; }), 4);
  EXPECT_TRUE(mark("generate-stage"));
}

TEST_F(GenerateTab, APriceDeclinedSpendsNothingAndOneSpentIsListedAndPlacedAtThePlayhead) {
  // Each picture costs 0.025, and the fake has two to give, which is why the count is brought down
  // to two below.
  fal_.price_pictures(0.025);
  fal_.make_pictures(2);
  click("generate-quote");
  EXPECT_EQ(stage(), (Stage{Stage::Failed{"Say what to make first."}}));
  EXPECT_TRUE(fal_.fal.fal.requests().empty()) << "an empty prompt sends nothing";

  // Spaces alone count as an empty prompt and get the same refusal.
  type("   ");
  click("generate-quote");
  EXPECT_EQ(stage(), (Stage{Stage::Failed{"Say what to make first."}}));
  type("soft studio backdrop");
  // Two presses take the count from 4 to 2.
  click("generate-fewer");
  click("generate-fewer");
  click("generate-quote");
  ASSERT_TRUE(stage().is<Stage::Quoted>()) << h().with([](Editor& e) { return e.dump(); });
  click("generate-decline");
  EXPECT_EQ(stage(), (Stage{Stage::Done{"Nothing was spent."}}));
  EXPECT_EQ(fal_.submissions(), 0u);

  // The declined price is gone, so a new one has to be asked for before anything can be spent.
  click("generate-quote");
  ASSERT_TRUE(stage().is<Stage::Quoted>());
  click("generate-spend");
  EXPECT_EQ(stage(), (Stage{Stage::Done{"2 takes are in the list below."}}));
  // The count is of submissions for single takes, so one press of spend with two takes gives 2.
  EXPECT_EQ(fal_.submissions(), 2u) << "one generation of two takes";
  EXPECT_FALSE(mark("generate-spend"));

  // The generation marked the takes stale: this frame's reading lists them under their generation.
  fresh();
  // A copy is taken because later frames may read the list again while the test still uses it.
  const std::vector<generate::Generation> listed =
      h().with([](Editor& e) { return e.library_view.generate.state.generations; });
  ASSERT_EQ(listed.size(), 1u);
  ASSERT_EQ(listed[0].takes.size(), 2u);
  EXPECT_EQ(listed[0].summary, "soft studio backdrop");
  const std::string id = listed[0].takes[0].asset.id;
  ASSERT_TRUE(mark(library_view::mark("as-background", id)));
  // Each take is also marked by its place down the tab, which a script can know beforehand.
  ASSERT_TRUE(mark("as-broll-2"));
  // Places count from 1, so "as-broll-2" is the take at index 1, and both names must give the same
  // bounds.
  EXPECT_EQ(mark("as-broll-2"), mark(library_view::mark("as-broll", listed[0].takes[1].asset.id)));

  // Each clip becomes its id and start time, so a clip that moved shows up as new just like an
  // added one. A clip at half a second ends in "@0.500000", as to_string writes six decimals.
  const auto clips_now = [&] {
    std::set<std::string> ids;
    h().with([&](Editor& e) {
      for (const Track& track : e.state.open_project()->snapshot->videoTracks)
        for (const Clip& clip : track.clips) ids.insert(clip.id + "@" + std::to_string(clip.start.seconds()));
    });
    return ids;
  };
  h().with([](Editor& e) {
    OpenProject* open = e.state.open_project();
    open->timeline.selection.clear();
    ASSERT_TRUE(open->player);
    // The seek goes to the player's transport; the timeline's own playhead is checked after the
    // next frames, since the placement is expected there.
    open->player->transport().seek(Time::from_seconds(0.5));
  });
  fresh();
  ASSERT_EQ(h().with([](Editor& e) { return e.state.open_project()->timeline.playhead; }), 0.5);
  const std::set<std::string> before = clips_now();
  click(library_view::mark("as-broll", id));
  // One more settled frame, so that the placement has landed before its traces are checked.
  draw();
  h().with([](Editor& e) {
    EXPECT_EQ(e.library_view.generate.placing, std::nullopt);
    EXPECT_EQ(e.state.open_project()->undo_name, "Place B-roll") << e.dump();
  });
  // What is there now minus what was there before: exactly one entry means the placement added one
  // clip and shifted no other.
  std::vector<std::string> added;
  for (const std::string& clip : clips_now())
    if (!before.contains(clip)) added.push_back(clip);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_TRUE(added[0].ends_with("@0.500000")) << added[0];
}

TEST_F(GenerateTab, AKeyFalRefusesShowsInRedAndSendsTheKeyPanelLookingAgain) {
  fal_.refuse_key();
  h().with([](Editor& e) {
    // The starting point matters: the key is stored and carries no note, so a note found later
    // must come from the refusal.
    ASSERT_EQ(e.library_view.generate.key_setup.state, KeyState::Stored);
    EXPECT_EQ(e.library_view.generate.key_setup.note, std::nullopt);
  });
  type("a lake at dusk");
  click("generate-quote");
  // Kept as a copy, because the frames drawn below may change the stage.
  const Stage failed = stage();
  ASSERT_TRUE(failed.is<Stage::Failed>());
  // The refusal is recognised by the text of the failure, so the wording and refuses_key have to
  // stay in step.
  EXPECT_TRUE(generate::refuses_key(std::get<Stage::Failed>(failed.value).text));
  fresh();
  // The panel started over and looked again: now it knows fal refused the saved key.
  h().with([](Editor& e) {
    // The key still counts as stored after the refusal; only the note tells the two situations
    // apart.
    EXPECT_EQ(e.library_view.generate.key_setup.state, KeyState::Stored);
    EXPECT_TRUE(e.library_view.generate.key_setup.note) << "the look-up after the refusal hears of it";
  });
  EXPECT_EQ(fal_.submissions(), 0u);
}

TEST_F(GenerateTab, NoLibraryMeansNothingStartsAndAPlacementWhoseProjectClosedMeanwhileIsDropped) {
  fal_.price_pictures(0.025);
  fal_.make_pictures(1);
  type("one take");
  click("generate-quote");
  click("generate-spend");
  fresh();
  // at() throws on an empty list, so a generation that never got listed fails the test here
  // instead of reading out of bounds.
  const std::string id =
      h().with([](Editor& e) { return e.library_view.generate.state.generations.at(0).takes.at(0).asset.id; });

  // Without the library the form's presses and the drawing's reading start nothing.
  h().with([](Editor& e) {
    e.library_view.online_library_slot.library.reset();
    e.library_view.online_library_slot.failure = "The asset library couldn't be opened.";
    // The stage is put back to Idle so that any start would show, and the takes are marked stale
    // so that the drawing has a reason to read.
    e.library_view.generate.state.stage = Stage{Stage::Idle{}};
    e.library_view.generate.state.takes_stale = true;
  });
  fresh();
  click("generate-quote");
  // The takes listed earlier are still drawn without a library, so their buttons can be pressed;
  // the press must simply start nothing.
  click(library_view::mark("as-broll", id));
  h().with([](Editor& e) {
    EXPECT_TRUE(e.library_view.generate.state.stage.is<Stage::Idle>());
    EXPECT_FALSE(e.library_view.generate.state.reading) << "no reading starts without the library";
    // The flag stays up, so the reading is still owed once a library is there.
    EXPECT_TRUE(e.library_view.generate.state.takes_stale);
    EXPECT_EQ(e.library_view.generate.placing, std::nullopt);
  });

  h().with([&](Editor& e) { e.library_view.online_library_slot.library = fal_.library; });
  (void)h().weak().upgrade()->update([&](Editor& e, ui::Context<Editor>& cx) {
    // Placing and closing happen inside one update, so the project is already gone when the
    // placement's answer arrives.
    with_library(e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
      view.place_take(id, generate::PlaceAs::background, host);
    });
    EXPECT_EQ(e.library_view.generate.placing, id);
    EXPECT_TRUE(e.close_project());
  });
  // Lets the late answer land, which must clear the placing mark even though there is no project
  // to place in.
  draw();
  h().with([](Editor& e) {
    EXPECT_EQ(e.library_view.generate.placing, std::nullopt);
    EXPECT_FALSE(e.state.is_open());
  });
}

// A fal stand-in whose progress the test sets, counting its readings.
class ProgressOnly final : public AssetProvider {
 public:
  std::string id() const override { return "fal"; }
  std::string display_name() const override { return "fal"; }
  std::set<AssetKind> kinds() const override { return {AssetKind::image}; }
  const ProviderRules& rules() const override { return rules_; }
  ProviderCapabilities capabilities() const override { return {}; }
  ProviderStatus status() const override { return ProviderStatus{ProviderStatus::Kind::Ready, std::nullopt}; }
  // Polling needs neither originals nor licences, so both calls just answer with an error.
  Result<FetchedOriginal, AssetError> fetch_original(const Asset&, const std::filesystem::path&) const override {
    return unexpected(AssetError::invalid("none"));
  }
  Result<AssetLicence, AssetError> licence(const Asset&) const override {
    return unexpected(AssetError::invalid("none"));
  }
  ProviderInfo info() const override { return ProviderInfo::of(*this); }
  std::vector<TakeProgress> generation_progress() const override {
    // One lock covers the count and the report, so a reading on another thread never sees a
    // half-written list.
    std::lock_guard hold(lock_);
    ++readings;
    return progress;
  }

  void set(std::vector<TakeStage> stages) {
    std::lock_guard hold(lock_);
    progress.clear();
    // Takes are numbered from 1 in the order given: Making, Queued becomes take 1 being made and
    // take 2 waiting.
    std::int64_t take = 1;
    for (TakeStage stage : stages) progress.push_back(TakeProgress{std::nullopt, take++, stage});
  }
  int read() const {
    std::lock_guard hold(lock_);
    return readings;
  }

 private:
  ProviderRules rules_;
  mutable std::mutex lock_;
  mutable int readings = 0;
  std::vector<TakeProgress> progress;
};

// Both surfaces that spend poll alike: the Generated tab and the Create panel, each read only while its own
// stage is Making.
TEST(GenerateProgress, ReadEveryHalfSecondWhileMakingAndStoppedByTheFirstReadingAfter) {
  corvelin::app::shell::testing::ensure_qt_application();
  struct Surface {
    const char* name;
    // Gives null while the surface is not Making. Plain function pointers are enough, as the
    // lambdas in the table capture nothing.
    std::vector<TakeProgress>* (*making)(Editor&);
    Stage& (*stage)(Editor&);
  };
  const Surface surfaces[] = {
      {"the Generated tab", [](Editor& e) { return generate_jobs::generated_progress(e.library_view); },
       [](Editor& e) -> Stage& { return e.library_view.generate.state.stage; }},
      {"the Create panel", [](Editor& e) { return create_view::making_progress(e.creating.ui.panel); },
       [](Editor& e) -> Stage& { return e.creating.ui.panel.stage; }},
  };
  for (const Surface& surface : surfaces) {
    SCOPED_TRACE(surface.name);
    testing_support::ScratchFolder folder("generate-progress");
    auto fal = std::make_shared<ProgressOnly>();
    AssetLibraryOptions options;
    options.providers = std::vector<std::shared_ptr<AssetProvider>>{fal};
    options.previews = folder.path() / "previews";
    auto library = AssetLibrary::create(folder.path() / "library", std::move(options));
    ASSERT_TRUE(library) << library.error().to_string();
    HeadlessEditor h;
    h.start();
    const auto line = [&] {
      return h.with([&](Editor& e) {
        std::vector<TakeProgress>* shown = surface.making(e);
        // Null has its own text, so a stage that ended can't be mistaken for an empty report.
        return shown ? generate::progress_line(*shown) : std::string("not making");
      });
    };

    fal->set({TakeStage::Making, TakeStage::Queued});
    h.act([&](Editor& e, ui::Context<Editor>& cx) {
      // The stage is Making before the poll is spawned, or its first reading would find nothing to
      // report to and stop.
      surface.stage(e) = Stage{Stage::Making{a_quote()}};
      cx.spawn([library = *library, making = surface.making](ui::WeakEntity<Editor> weak, ui::App& app) {
          // The editor is reached through a weak handle, so the detached poll does not keep it
          // alive.
          const auto land = [weak](auto&& g) {
            (void)weak.update([&](Editor& e, ui::Context<Editor>& c) { g(e, c); });
          };
          return generate_jobs::poll_progress(land, app, library, making);
        }).detach();
    });
    // One millisecond short of the interval: nothing is read yet, and the empty report gives the
    // sending text.
    h.advance(std::chrono::milliseconds(499));
    EXPECT_EQ(fal->read(), 0);
    EXPECT_EQ(line(), "Sending to fal\u2026");
    h.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(fal->read(), 1);
    // The line is ordered by stage, not by take: take 2 waits in the queue and is named first,
    // ahead of take 1.
    EXPECT_EQ(line(), "1 waiting in fal's queue, 1 being made");
    fal->set({TakeStage::Done, TakeStage::Downloading});
    h.advance(std::chrono::milliseconds(500));
    EXPECT_EQ(line(), "1 downloading, 1 done");

    // The generation ended: the next reading is dropped, and none follows.
    h.with([&](Editor& e) { surface.stage(e) = Stage{Stage::Done{"2 takes are in the list below."}}; });
    fal->set({TakeStage::Failed, TakeStage::Failed});
    // This third reading still happens, at 1500 ms in all, but finds the stage ended, so its two
    // failures are thrown away and the poll ends.
    h.advance(std::chrono::milliseconds(500));
    EXPECT_EQ(fal->read(), 3);
    h.with([&](Editor& e) {
      // A newly made Making still shows the old report, so the report is kept beside the stage and
      // not inside it.
      surface.stage(e) = Stage{Stage::Making{a_quote()}};
      EXPECT_EQ(generate::progress_line(*surface.making(e)), "1 downloading, 1 done") << "the last report stays";
    });
    // Six intervals pass with the stage at Making again, which shows that the poll ended and was
    // not just waiting.
    h.advance(std::chrono::milliseconds(3000));
    EXPECT_EQ(fal->read(), 3) << "the poll stopped";
  }
}

}  // namespace
}  // namespace corvelin::app::editor
