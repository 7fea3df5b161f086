// The Create panel in a test window over an asset library whose fal provider talks to the loopback fake: it
// opens from the timeline's Create, asks a price once however often Quote is pressed, sends nothing to fal on
// "Don't spend", joins the B-roll taste of the project's kit to the prompt, and after the spend lands the
// takes as one clip whose alternates card steps through them.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "app/create_view/create_view_parts.h"
#include "app/editor/editor.h"
#include "app/editor/main_view/create_host_of.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/editor/timeline/timeline_toolbar.h"
#include "app/editor/window/install.h"
#include "app/shell/testing/qt_application.h"
#include "assets/library/asset_library.h"
#include "assets/providers/fal/testing/fal_fake_service.h"
#include "core/files/project_folder.h"
#include "core/kit/kit.h"
#include "core/model/project.h"
#include "core/testing/checkout.h"
#include "ui/input/keystroke.h"
#include "ui/text_input/text_input.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using create::Stage;
using Answer = testing_support::FalFakeService::Answer;
using testing::OpenedEditor;

// Scripted once in SetUp and counted by the tests through requests_to, which is how they show how
// often a price was asked.
const std::string kPricing = "/api/v1/models/pricing";
// Names the same model as the endpoint_id in the scripted price, so the model that is priced is
// the one submitted. The status and result paths in script_takes leave out the last part, "/dev".
const std::string kSubmit = "/queue/fal-ai/flux/dev";

// The goldens are kept under src/app/create, not beside this test in src/app/create_view.
std::string goldens() { return (checkout::source() / "src/app/create/goldens").string(); }

// Encodes a 16 by 9 picture in memory, so the fake can serve real PNG bytes without a file on
// disk. The size is passed to the string because PNG data holds zero bytes, at which a plain C
// string would end.
std::string png_picture() {
  QImage image(16, 9, QImage::Format_RGB32);
  image.fill(0x3366AA);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Joins the fake fal service, an asset library over it, an opened editor and a window. A test
// changes the editor through an act, draws, and then reads the panel, the marks or the requests
// the fake received. The panel's text fields exist only once the open panel has been drawn, so the
// usual order is open, draw, type, quote, spend.
class CreatePanelView : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so each test finds a Qt application in place.
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

  void SetUp() override {
    testing::HeadlessEditor& h = opened.h();
    h.with([](Editor& e) { e.show_first_run = false; });
    AssetLibraryOptions options;
    options.providers = std::vector<std::shared_ptr<AssetProvider>>{fal.provider};
    options.previews = fal.folder.path() / "previews";
    options.secrets = fal.secrets;
    options.clock = [now = fal.now] { return Date{*now}; };  // the quote book and fal's prices on one clock
    auto made = AssetLibrary::create(fal.folder.path() / "library", std::move(options));
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with a null
    // library.
    ASSERT_TRUE(made) << made.error().to_string();
    library = std::move(made).value();
    // Puts the library straight into the editor's slot and marks the key as stored. Without the
    // stored key the panel would draw its key panel, which the first test expects to be absent.
    h.with([&](Editor& e) {
      e.library_view.online_library_slot.library = library;
      e.library_view.generate.key_setup.state = KeyState::Stored;
    });
    fal.fal.script(
        kPricing,
        Answer{200, R"({"prices":[{"endpoint_id":"fal-ai/flux/dev","unit_price":0.025,"unit":"images"}]})", ""});
    ASSERT_TRUE(install(*h.test_app().app));
    ui::WindowOptions window_options;
    window_options.title = "main";
    window_options.size = {1340, 860};
    // The weak handle is upgraded and dereferenced unchecked, which holds because the opened
    // member still keeps the editor alive.
    window = std::make_unique<ui::Window>(*h.test_app().app, window_options, *h.weak().upgrade());
    draw();
    draw();
  }

  // Runs an act that changes nothing, then draws the window. Call it after a change and before
  // marked(), because the marks belong to elements that are put up by drawing.
  void draw() {
    opened.h().act([](Editor&, ui::Context<Editor>&) {});
    (void)window->draw_now();
  }
  // Hands out a reference to the live editor, good only while the opened member lives. It serves
  // for reading; work that needs a context goes through an act.
  Editor& editor() {
    return *opened.h().with([](Editor& e) { return &e; });
  }
  create::CreatePanel& panel() { return editor().creating.ui.panel; }
  bool marked(const std::string& name) { return editor().marks->find(name) != editor().marks->end(); }
  // Runs one of the view's jobs with a host made for that call alone, since the host borrows the
  // editor and context of the act. It draws afterwards, so a test that wants to see a stage in
  // between, such as Quoting, has to write its own act.
  void act(void (create_view::CreateView::*job)(create_view::CreateHost&)) {
    opened.h().act([job](Editor& e, ui::Context<Editor>& cx) {
      CreateHostOf host(e, cx);
      (e.creating.*job)(host);
    });
    draw();
  }
  // Needs a panel that has been drawn since it opened. The optional field is dereferenced
  // unchecked, and the first draw of a new opening refills an existing field, which would
  // overwrite text set earlier.
  void type_prompt(const std::string& text) {
    (void)editor().creating.ui.prompt_field->input.update(
        [&](ui::TextInput& view, ui::Context<ui::TextInput>&) { view.set_value(text); });
  }
  // Scripts the whole way of two takes: submit, status, result and picture file. The status is
  // COMPLETED at the first asking, so no take has to wait through several polls.
  void script_takes() {
    // Two answers for one path, so that the two submits get different request ids and each take is
    // followed on paths of its own.
    fal.fal.script(kSubmit,
                   std::vector<Answer>{{200, R"({"request_id":"req-1"})", ""}, {200, R"({"request_id":"req-2"})", ""}});
    for (int n : {1, 2}) {
      fal.fal.script(fmt::format("/queue/fal-ai/flux/requests/req-{}/status", n),
                     Answer{200, R"({"status":"COMPLETED"})", ""});
      // The doubled braces are fmt's escape for single ones in the JSON. For n = 1 the result
      // points at /files/1.png on the fake itself and has the seed 71; for n = 2 it is
      // /files/2.png and 72.
      fal.fal.script(fmt::format("/queue/fal-ai/flux/requests/req-{}", n),
                     Answer{200,
                            fmt::format(R"({{"images":[{{"url":"{}","content_type":"image/png"}}],"seed":{}}})",
                                        fal.fal.url(fmt::format("/files/{}.png", n)), 70 + n),
                            ""});
      fal.fal.script(fmt::format("/files/{}.png", n), Answer{200, png_picture(), ""});
    }
  }

  // Members are destroyed in reverse order, so the window goes first, then the editor, then this
  // fixture's hold on the library, and the fake service last. Keep that order when adding a member
  // that uses one of these.
  testing_support::FalFixture fal;
  std::shared_ptr<AssetLibrary> library;
  OpenedEditor opened;
  std::unique_ptr<ui::Window> window;
};

// Takes one panel through Failed, Quoting, Quoted, Done, Quoted again and Idle, and checks the
// fake's request lists on the way, so that a refusal is shown by the absence of a request and not
// only by the text on the panel.
TEST_F(CreatePanelView, OpensOnTheTimelineAndAsksThePriceBeforeAnySpend) {
  opened.h().act([](Editor& e, ui::Context<Editor>& cx) { open_create_from_timeline(e, cx); });
  draw();
  ASSERT_TRUE(panel().open);
  EXPECT_TRUE(panel().origin.is<create::Origin::Range>());
  EXPECT_TRUE(marked("create-panel"));
  EXPECT_TRUE(marked("create-quote"));
  EXPECT_FALSE(marked("fal-key-panel")) << "a saved key needs no panel";

  // Images, two takes: the count stays within the limit and the line follows.
  opened.h().act([](Editor& e, ui::Context<Editor>&) {
    e.creating.ui.panel.choose_kind(AssetKind::image);
    e.creating.ui.panel.step_count(-1);
    e.creating.ui.panel.step_count(-1);
  });
  draw();
  EXPECT_EQ(panel().count, 2);

  // An empty prompt is refused before anything is asked.
  type_prompt("   ");
  // Three spaces count as an empty prompt: the stage becomes Failed and the pricing path is still
  // untouched.
  act(&create_view::CreateView::create_quote);
  EXPECT_EQ(panel().stage, Stage{Stage::Failed{"Say what to make first."}});
  EXPECT_TRUE(fal.fal.requests_to(kPricing).empty());

  // Two presses while the first is under way ask once.
  type_prompt("soft studio backdrop");
  opened.h().act([](Editor& e, ui::Context<Editor>& cx) {
    CreateHostOf host(e, cx);
    // Both presses are made inside one act, with the stage checked between them, so the second one
    // surely meets a panel that is still Quoting. The act helper would draw between the presses
    // and might let the price arrive.
    e.creating.create_quote(host);
    EXPECT_TRUE(e.creating.ui.panel.stage.is<Stage::Quoting>());
    e.creating.create_quote(host);
  });
  draw();
  ASSERT_TRUE(panel().stage.is<Stage::Quoted>()) << panel().describe();
  EXPECT_EQ(fal.fal.requests_to(kPricing).size(), 1u);
  EXPECT_TRUE(marked("create-spend"));
  // This project follows no kit, so the prompt in the quote is exactly what was typed.
  EXPECT_EQ(std::get<Stage::Quoted>(panel().stage.value).quote.request.prompt, "soft studio backdrop");

  // Don't spend: nothing reaches fal's queue, and a spend afterwards has no quote to spend.
  opened.h().act([](Editor& e, ui::Context<Editor>&) { e.creating.ui.panel.declined(); });
  act(&create_view::CreateView::create_spend);
  EXPECT_EQ(panel().stage, Stage{Stage::Done{"Nothing was spent."}});
  EXPECT_TRUE(fal.fal.requests_to(kSubmit).empty());

  // Focusing a field keeps a standing price; typing into it drops the price, and the editor knows it is typing.
  act(&create_view::CreateView::create_quote);
  // Declining gave up the first price, so a new one is needed before focus and typing can be
  // tested against a standing quote.
  ASSERT_TRUE(panel().stage.is<Stage::Quoted>()) << panel().describe();
  (void)editor().creating.ui.prompt_field->input.update(
      [&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) { view.focus(*window, ic); });
  draw();
  EXPECT_TRUE(panel().stage.is<Stage::Quoted>());
  EXPECT_TRUE(editor().creating.ui.typing());
  (void)window->dispatch_keystroke(*ui::parse_keystroke("x"));
  draw();
  EXPECT_EQ(*editor().creating.ui.prompt_field->input.read([](const ui::TextInput& v) { return v.value(); }),
            "soft studio backdropx");
  EXPECT_TRUE(panel().stage.is<Stage::Idle>()) << panel().describe();
  // With nothing being made, close() agrees and returns true; the last test shows it returning
  // false during Making.
  opened.h().act([](Editor& e, ui::Context<Editor>&) { EXPECT_TRUE(e.creating.ui.panel.close()); });
  EXPECT_FALSE(editor().creating.ui.typing()) << "a closed panel never types, whatever holds the keyboard";
}

// Follows a paid generation from the quote to the timeline, then works the alternates of the clip
// it made: a step to the next take, a refused choice, and a new opening for more takes.
TEST_F(CreatePanelView, TheTakesLandAsOneClipAndTheCardStepsThroughThem) {
  opened.h().act([](Editor& e, ui::Context<Editor>& cx) { open_create_from_timeline(e, cx); });
  opened.h().act([](Editor& e, ui::Context<Editor>&) {
    e.creating.ui.panel.choose_kind(AssetKind::image);
    // Sets the count directly instead of stepping to it, so the test does not depend on the count
    // a panel opens with.
    e.creating.ui.panel.count = 2;
  });
  draw();
  type_prompt("soft studio backdrop");
  act(&create_view::CreateView::create_quote);
  ASSERT_TRUE(panel().stage.is<Stage::Quoted>()) << panel().describe();
  // The answers have to be in place before the spend, which is what sends the submits.
  script_takes();
  act(&create_view::CreateView::create_spend);
  // Gives the generation time to go through its polls and downloads and to land before anything is
  // checked.
  opened.h().advance(std::chrono::milliseconds(500));
  draw();

  // Each take is a submit of its own, so two takes make two requests.
  EXPECT_EQ(fal.fal.requests_to(kSubmit).size(), 2u);
  // A landing that succeeds closes the panel. One that fails leaves it open with the reason, as a
  // later test checks.
  EXPECT_FALSE(panel().open) << panel().describe();
  EXPECT_FALSE(panel().landing);
  OpenProject& open = opened.open();
  EXPECT_EQ(open.undo_name, "Place B-roll");
  EXPECT_EQ(testing::notice_of(open), "2 takes are on the lane as one clip: swap them in the inspector, then Accept.");
  ASSERT_EQ(open.timeline.selection.size(), 1u);
  // The new clip is found through the selection, which must hold it alone. The id is copied, so it
  // stays good when later edits change the selection or the snapshot.
  const std::string clip = *open.timeline.selection.begin();
  EXPECT_EQ(open.timeline.primary, clip);
  // The alternates include the take on show, so two takes give two entries and the dump below
  // reads 1 of 2.
  ASSERT_EQ(open.snapshot->clip(clip)->alternates.size(), 2u);
  draw();
  EXPECT_TRUE(marked("alt-next"));
  EXPECT_TRUE(marked("alt-tile-1"));
  EXPECT_NE(editor().dump().find(" alternates 1 of 2 " + clip), std::string::npos);
  testing::expect_mark_goldens(opened.h(), *window, "alternates-card", goldens(), "alternates_card");

  opened.h().act([&](Editor& e, ui::Context<Editor>& cx) {
    CreateHostOf host(e, cx);
    e.creating.create_alternates(clip, create::AlternateAction{create::AlternateAction::Next{}}, host);
  });
  // Next moves from the first take to the second, so the clip's media becomes alternates[1]; the
  // swap has an undo name of its own.
  EXPECT_EQ(open.undo_name, "Swap Alternate");
  EXPECT_EQ(open.snapshot->clip(clip)->content.as_media()->mediaID, open.snapshot->clip(clip)->alternates[1]);
  // Showing the take on show already is refused with a status message and no edit.
  const std::string shown = open.snapshot->clip(clip)->alternates[1];
  // The revision is noted before the refused choice; finding it unchanged afterwards shows that no
  // edit was made.
  const std::int64_t revision = open.timeline.revision;
  opened.h().act([&](Editor& e, ui::Context<Editor>& cx) {
    CreateHostOf host(e, cx);
    e.creating.create_alternates(clip, create::AlternateAction{create::AlternateAction::Show{shown}}, host);
  });
  EXPECT_EQ(open.timeline.revision, revision);
  ASSERT_TRUE(open.status);
  EXPECT_EQ(open.status->text, "That take is on show already.");

  // Regenerate opens the panel again for more takes of that clip.
  opened.h().act([&](Editor& e, ui::Context<Editor>& cx) {
    CreateHostOf host(e, cx);
    e.creating.create_regenerate(clip, host);
  });
  EXPECT_TRUE(panel().open);
  EXPECT_EQ(panel().origin, (create::Origin{create::Origin::Regenerate{clip}}));
}

// The project follows a kit whose pinned copy (in the project's folder) has a B-roll direction: each opening
// reads the taste from it into its box, and the price is asked for the prompt with the taste joined on.
TEST_F(CreatePanelView, AnOpeningTakesTheBrollTasteFromTheProjectsKit) {
  opened.h().with([](Editor& e) {
    OpenProject* open = e.state.open_project();
    ASSERT_TRUE(open && open->host && open->snapshot);
    // The kit is written under the folder of the project file itself, because its pinned path is
    // relative to that folder.
    const std::filesystem::path folder =
        project_folder::ProjectFolder::from_project_file(open->host->twin_url()).folder();
    KitRef link;
    link.id = "acme";
    link.name = "Acme";
    link.version = 2;
    link.path = KitRef::pinned_path("acme", 2);
    std::filesystem::create_directories(folder / link.path);
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete on disk before the panel reads them.
    std::ofstream(folder / link.path / "kit.json") << R"({"id":"acme","name":"Acme","version":2})";
    // Only the two bullets under B-roll are expected in the taste, joined by a space as "warm
    // daylight no faces". The Pace section and the Measured line are there to show that they are
    // left out.
    std::ofstream(folder / link.path / "direction.md")
        << "# Acme\n\n## Pace\nBrisk.\n\n## B-roll\n- warm daylight\n- no faces\nMeasured: 4 cuts a minute\n";
    // The snapshot is shared and const, so the link is added to a copy that then replaces it
    // whole. This goes round the editor's edits and must happen before the panel opens, since the
    // kit is looked up once for each opening.
    Project linked = *open->snapshot;
    linked.metadata["nimbrello.kit"] = link.metadata_value();
    open->snapshot = std::make_shared<const Project>(std::move(linked));
  });
  opened.h().act([](Editor& e, ui::Context<Editor>& cx) { open_create_from_timeline(e, cx); });
  draw();
  ASSERT_TRUE(panel().kit_part) << panel().describe();
  // The label is made from the kit's name and version, and the taste stands twice because an
  // opening fills both places with the same text.
  EXPECT_EQ(*panel().kit_part, (create::KitPart{"Acme v2", "warm daylight no faces", "warm daylight no faces"}));
  EXPECT_EQ(*editor().creating.ui.kit_field->input.read([](const ui::TextInput& v) { return v.value(); }),
            "warm daylight no faces");

  type_prompt("soft studio backdrop");
  act(&create_view::CreateView::create_quote);
  ASSERT_TRUE(panel().stage.is<Stage::Quoted>()) << panel().describe();
  // The typed prompt and the taste are joined by a full stop and a space, and the joined text is
  // what gets priced.
  EXPECT_EQ(std::get<Stage::Quoted>(panel().stage.value).quote.request.prompt,
            "soft studio backdrop. warm daylight no faces");
}

// Closes the project in the same act that starts the spend, so the takes come back to an editor
// that no longer has it open. They were submitted all the same, so the panel stays open on its
// last message and the generated takes are marked stale in the library view.
TEST_F(CreatePanelView, TakesForAProjectClosedMeanwhileAreNotPlaced) {
  opened.h().act([](Editor& e, ui::Context<Editor>& cx) { open_create_from_timeline(e, cx); });
  opened.h().act([](Editor& e, ui::Context<Editor>&) {
    e.creating.ui.panel.choose_kind(AssetKind::image);
    e.creating.ui.panel.count = 2;
  });
  draw();
  type_prompt("soft studio backdrop");
  act(&create_view::CreateView::create_quote);
  ASSERT_TRUE(panel().stage.is<Stage::Quoted>()) << panel().describe();
  script_takes();
  opened.h().act([](Editor& e, ui::Context<Editor>& cx) {
    CreateHostOf host(e, cx);
    e.creating.create_spend(host);
    EXPECT_TRUE(e.close_project());
  });
  EXPECT_EQ(fal.fal.requests_to(kSubmit).size(), 2u);
  EXPECT_EQ(panel().stage, Stage{Stage::Done{"2 takes came back; placing them as one clip\u2026"}});
  EXPECT_FALSE(panel().landing);
  EXPECT_TRUE(panel().open);
  EXPECT_TRUE(editor().library_view.generate.state.takes_stale);
}

// Calls create_land directly with an asset that has only an id, once for an opening that is not
// the current one and once for the right one. The first is dropped without a message and the
// second fails with one; neither may change the timeline.
TEST_F(CreatePanelView, ALandingThatCannotAddATakeEditsNothing) {
  opened.h().act([](Editor& e, ui::Context<Editor>& cx) { open_create_from_timeline(e, cx); });
  OpenProject& open = opened.open();
  const std::int64_t revision = open.timeline.revision;
  const auto land = [&](std::uint64_t opening) {
    opened.h().act([&](Editor& e, ui::Context<Editor>& cx) {
      // Set by hand because no spend ran here. It also gives the check after the first landing
      // something to prove: create_land itself has to clear the flag.
      e.creating.ui.panel.landing = true;
      Asset missing;
      missing.id = "fal:gen-missing";
      CreateHostOf host(e, cx);
      e.creating.create_land(
          create::LandingJob{{missing}, library, open.host->twin_url().parent_path(), open.snapshot->id, opening},
          host);
    });
  };
  // A landing for another opening of the project is dropped.
  land(open.opening + 1);
  EXPECT_TRUE(panel().stage.is<Stage::Idle>()) << panel().describe();
  EXPECT_FALSE(panel().landing);
  land(open.opening);
  ASSERT_TRUE(panel().stage.is<Stage::Failed>()) << panel().describe();
  // Only the end of the message is fixed here; what comes before it may be worded by whatever
  // failed.
  EXPECT_TRUE(std::get<Stage::Failed>(panel().stage.value).text.ends_with(" The takes are in Media > Generated."))
      << panel().describe();
  EXPECT_EQ(open.timeline.revision, revision);
  EXPECT_TRUE(panel().open);
}

// Pictures the two stages that have buttons of their own. The second is set by hand instead of
// through a spend, so it stands still for the picture and needs no scripted takes.
TEST_F(CreatePanelView, PicturedQuotedAndGenerating) {
  opened.h().act([](Editor& e, ui::Context<Editor>& cx) { open_create_from_timeline(e, cx); });
  opened.h().act([](Editor& e, ui::Context<Editor>&) {
    e.creating.ui.panel.choose_kind(AssetKind::image);
    e.creating.ui.panel.count = 2;
  });
  draw();
  type_prompt("soft studio backdrop");
  act(&create_view::CreateView::create_quote);
  ASSERT_TRUE(panel().stage.is<Stage::Quoted>()) << panel().describe();
  draw();
  EXPECT_TRUE(marked("create-decline"));
  testing::expect_mark_goldens(opened.h(), *window, "create-panel", goldens(), "create_quoted");

  // A spend under way, its takes as fal last reported them; the footer offers Cancel, Close is dimmed.
  opened.h().act([](Editor& e, ui::Context<Editor>&) {
    create::CreatePanel& p = e.creating.ui.panel;
    // The new stage is built in full before it is assigned, so the quote is copied out of the old
    // stage before that one is replaced.
    p.stage = Stage{Stage::Making{std::get<Stage::Quoted>(p.stage.value).quote}};
    p.progress = {TakeProgress{std::nullopt, 1, TakeStage::Making}, TakeProgress{2, 2, TakeStage::Queued}};
  });
  draw();
  EXPECT_TRUE(marked("create-cancel"));
  // The waiting takes are named first, whatever the order of the list: take 1 is being made and
  // take 2 is queued, yet the line starts with the queue.
  EXPECT_EQ(create_view::progress_line(editor().creating.ui), "1 waiting in fal's queue, 1 being made");
  // Close is refused while the takes are made.
  opened.h().act([](Editor& e, ui::Context<Editor>&) { EXPECT_FALSE(e.creating.ui.panel.close()); });
  testing::expect_mark_goldens(opened.h(), *window, "create-panel", goldens(), "create_generating");
}

}  // namespace
}  // namespace corvelin::app::editor
