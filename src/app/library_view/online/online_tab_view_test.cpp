// The Online tab on a test window over an editor with a project open and an asset library whose icon and
// logo providers answer from a loopback service: the provider searches sent once after the typing pause
// on the editor's virtual clock, the library opened once (its failure kept), thumbnails only for tiles
// asked while fewer than six are fetched, the asset card with its late details dropped, and the download
// that places an icon as one edit and copies its credit.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/library_tabs/online/online_assets.h"
#include "app/library_ui/library_ui.h"
#include "app/library_view/online/online_shared.h"
#include "app/shell/testing/qt_application.h"
#include "assets/import_folders/shared_library_provider.h"
#include "assets/keys/memory_secret_store.h"
#include "assets/library/asset_library.h"
#include "assets/library/provider_addresses.h"
#include "assets/providers/iconify_provider.h"
#include "assets/providers/svgl_provider.h"
#include "assets/providers/testing/loopback_service.h"
#include "core/testing/checkout.h"
#include "record/session/testing/scoped_env.h"
#include "ui/image/png_bytes.h"
#include "ui/text_input/clipboard.h"
#include "ui/widgets/tooltip.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using library_tabs::Tab;
using namespace std::chrono_literals;

// One picture serves all three icons, so the tests tell them apart by asset id and request path
// and not by what is drawn.
constexpr std::string_view kSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">)"
    R"(<path d="M10 20v-6h4v6h5v-8h3L12 3 2 12h3v8z" fill="#FFFFFF"/></svg>)";

// The fixture joins a real editor and window to a library whose two providers talk to a local
// service. Tests change the editor's state directly or through marks, move its virtual clock, and
// then read the service's request log and the Online tab's state. Members are destroyed in reverse
// order, so the window goes before the editor, and the editor before the bench that owns the
// service.
class OnlineTab : public ::testing::Test {
 protected:
  // Runs once for the suite, as windows need a Qt application. Its presence also means
  // `credits_clipboard` would make the desktop's clipboard if the slot were empty, which is why
  // each test sets its own.
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

  // Answers are set by path and ignore the query: "hom" and "home" both get the same Iconify
  // results. A test that wants a failure replaces one of these answers.
  void SetUp() override {
    service_.answer("/iconify/api/search", 200, testing_support::provider_answer("iconify_search.json"));
    service_.answer("/svgl/api", 200, testing_support::provider_answer("svgl_logos.json"));
    for (const char* icon : {"mdi/home", "tabler/home", "cc/home-outline"})
      service_.answer(std::string("/iconify/api/") + icon + ".svg", 200, std::string(kSvg));
    library_online_view::set_credits_clipboard(clipboard_);
  }
  // The clipboard slot belongs to the process and outlives the fixture, so it is emptied for
  // whatever runs next.
  void TearDown() override { library_online_view::set_credits_clipboard(nullptr); }

  // The Icons tab shown, over a library that opens (or fails to) when first asked.
  void start(bool opens = true) {
    const std::filesystem::path root = bench_.folder / "assets";
    h().with([&](Editor& e) {
      // Takes the place of the standard opener, so the person's own library isn't touched. The
      // open job calls it from the first `online_library` request on, not here.
      e.library_view.online_library_slot.open = [this, root,
                                                 opens]() -> Result<std::shared_ptr<AssetLibrary>, std::string> {
        // Counted before the failure branch, so failed attempts are included in what the tests
        // compare with 1.
        ++opened_;
        if (!opens) return unexpected(std::string("The library's folder can't be written."));
        const WebProviderAddresses at = WebProviderAddresses::below(service_.base());
        ProviderEnvironment environment = bench_.environment();
        AssetLibraryOptions options;
        // Exactly these two providers, which is why a finished pause is expected to produce two
        // searches.
        options.providers = std::vector<std::shared_ptr<AssetProvider>>{
            IconifyProvider::create(environment, "#FFFFFF", at.iconify, bench_.pacing()),
            SVGLProvider::create(environment, at.svgl, bench_.pacing())};
        options.previews = root / "previews";
        options.secrets = std::make_shared<corvelin::MemorySecretStore>();
        options.transport = environment.transport;
        auto made = AssetLibrary::create(root / "library", std::move(options));
        if (!made) return unexpected(made.error().to_string());
        // Registered after the library is made because the provider needs that library's own
        // catalogue.
        if (shared_folder_)
          (*made)->register_provider(SharedLibraryProvider::create((*made)->catalog(), *shared_folder_));
        return std::move(made).value();
      };
      e.show_first_run = false;
      // Selects the Icons tab before the first frame, so the first search a test makes is already
      // an icon search.
      e.library_view.library.group = Tab::Graphics;
      e.library_view.library.sub_tabs[Tab::Graphics] = "Icons";
    });
    ui::WindowOptions options;
    options.title = "main";
    // A fixed size keeps the layout the same from run to run, which the goldens compare and which
    // decides which tiles are in view.
    options.size = {1340, 860};
    window_ = std::make_unique<ui::Window>(*h().test_app().app, options, *h().weak().upgrade());
    draw();
  }

  testing::HeadlessEditor& h() { return opened_editor_.h(); }

  // One frame between two empty turns of the editor. The first turn lets finished work land before
  // painting, and the second lets work the frame asked for go ahead. Results of that work may need
  // another `draw` to show.
  void draw() {
    h().act([](Editor&, ui::Context<Editor>&) {});
    (void)window_->draw_now();
    h().act([](Editor&, ui::Context<Editor>&) {});
  }
  // Writes the query straight into the state and lets the next frame notice the change, so no text
  // field or key event is involved.
  void type(const std::string& query) {
    h().with([&](Editor& e) { e.library_view.library.query = query; });
    draw();
  }
  // Moves the virtual clock, so a wait of 2000 ms costs no real time and the limits around the
  // pause can be tested to the millisecond.
  void wait(std::chrono::milliseconds by) {
    h().advance(by);
    draw();
  }

  // The provider searches the service was asked, by path.
  std::vector<std::string> searches() const {
    std::vector<std::string> out;
    for (const std::string& target : service_.targets()) {
      // The Iconify search carries its query in the address, so it is matched by its beginning;
      // the SVGL request has none and is matched whole.
      if (target.starts_with("/iconify/api/search") || target == "/svgl/api") out.push_back(target);
    }
    return out;
  }
  // Matches by beginning, so "/iconify/api/mdi/" counts every picture of that icon set while a
  // full path counts one picture's fetches.
  std::size_t asked(std::string_view path) const {
    const auto targets = service_.targets();
    return std::count_if(targets.begin(), targets.end(), [&](const std::string& t) { return t.starts_with(path); });
  }

  // Looks up where something was last painted. A mark stays until `fresh` clears it, so checking
  // that something is gone needs `fresh` first.
  std::optional<ui::Bounds> mark(const std::string& name) {
    return h().with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(name);
      if (found == e.marks->end()) return std::nullopt;
      return found->second;
    });
  }
  // Clears the marks and paints again, so afterwards only what this frame painted has a mark.
  void fresh() {
    h().with([](Editor& e) { e.marks->clear(); });
    draw();
  }
  // Presses at the centre of a mark as it was last painted. A count of 2 sends press and release
  // with click count 1 and then again with 2, so a double click includes its single click. A
  // missing mark fails the test and ends this helper, but the calling test goes on.
  void click(const std::string& name, int count = 1) {
    const std::optional<ui::Bounds> at = mark(name);
    ASSERT_TRUE(at) << name;
    const ui::Point centre{at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2};
    (void)window_->dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
    (void)window_->draw_now();  // the hover buttons show under the pointer
    for (int n = 1; n <= count; ++n) {
      (void)window_->dispatch(ui::MouseDownEvent{centre, ui::MouseButton::left, n, {}});
      (void)window_->dispatch(ui::MouseUpEvent{centre, ui::MouseButton::left, n, {}});
    }
  }

  // Returns by value, so what a test reads here is a copy that later frames don't change.
  template <class F>
  auto online(F f) {
    return h().with([&](Editor& e) { return f(*e.library_view.online); });
  }

  // Declared first because `service_` refers into it and the opener uses its folder, environment
  // and pacing.
  testing_support::ProviderBench bench_{"online-tab"};
  testing_support::LoopbackService& service_ = bench_.service;
  testing::OpenedEditor opened_editor_;
  std::shared_ptr<ui::MemoryClipboard> clipboard_ = std::make_shared<ui::MemoryClipboard>();
  std::unique_ptr<ui::Window> window_;
  // How often the opener ran, whether it succeeded or not.
  int opened_ = 0;
  // The shared library folder of the library the tab opens; none: it has no shared-library provider.
  std::optional<std::filesystem::path> shared_folder_;
};

// A 4×4 PNG sticker of that name in the Stickers folder of a shared library.
void put_sticker(const std::filesystem::path& library, const std::string& name) {
  // The path comes from `SharedLibrary` itself, so the file lands where the scan looks for
  // stickers.
  const std::filesystem::path folder = SharedLibrary(library).url(SharedLibraryFolder{SharedLibraryFolder::stickers});
  std::filesystem::create_directories(folder);
  const std::optional<std::string> bytes = ui::png_bytes(ui::Bitmap(4, 4, 0xFFF0562A));
  ASSERT_TRUE(bytes);
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before a scan can read it.
  std::ofstream(folder / (name + ".png"), std::ios::binary) << *bytes;
}

// Follows the delayed polls through several changes: each change schedules its own poll, and only
// one that finds the due time reached sends anything.
TEST_F(OnlineTab, ProvidersAreAskedOnceAfterThePauseForTheLastQuery) {
  start();
  // The first search came before the library had opened: its catalogue answer landed once it did.
  type("h");
  EXPECT_EQ(opened_, 1);
  // An empty parking place shows that the search made before the library opened was taken up and
  // not left waiting.
  EXPECT_TRUE(online([](auto& o) { return o.search.query == "h" && !o.pending_catalogue.has_value(); }));
  wait(1000ms);
  EXPECT_EQ(searches(), std::vector<std::string>{}) << "one letter searches the catalogue only";

  type("ho");
  // Take "ho" as typed at 0 ms, with its poll at 410; "hom" then comes at 200 with its poll at
  // 610.
  wait(200ms);
  type("hom");
  // The clock now stands at 609 ms. The poll at 410 has run and sent nothing, and the one for
  // "hom" is 1 ms away.
  wait(409ms);
  EXPECT_EQ(searches(), std::vector<std::string>{}) << "the poll of \"ho\" found the due time pushed back";
  // At 611 ms the second poll has run, so both providers have been asked, and for "hom" rather
  // than "ho".
  wait(2ms);
  const std::vector<std::string> sent = searches();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(std::find(sent.begin(), sent.end(), "/svgl/api") != sent.end());
  EXPECT_TRUE(std::any_of(sent.begin(), sent.end(),
                          [](const std::string& t) { return t.starts_with("/iconify/api/search?query=hom&"); }));
  // Well past any poll still scheduled, so a second round for the same query would show up here.
  wait(2000ms);
  EXPECT_EQ(searches().size(), 2u) << "each provider once a generation";
  EXPECT_EQ(opened_, 1);
  // Checks the tab's own description too, so the answers are known to have landed and not just the
  // requests to have left.
  const std::string line = h().with([](Editor& e) { return e.library_view.online->describe(true); });
  EXPECT_TRUE(line.starts_with("online Icons catalogue ")) << line;
  EXPECT_NE(line.find("iconify=found"), std::string::npos) << line;
}

// Two queries, each given time for its poll, against an opener that fails. The second must find
// the kept failure and start no further job.
TEST_F(OnlineTab, ALibraryThatFailedToOpenIsNeverTriedAgain) {
  start(false);
  type("home");
  wait(500ms);
  type("house");
  wait(500ms);
  EXPECT_EQ(opened_, 1);
  // `online_poll` stops when it gets no library, so the due searches aren't sent.
  EXPECT_EQ(searches(), std::vector<std::string>{});
  EXPECT_EQ(h().with([](Editor& e) { return e.library_view.online_library_slot.failure; }),
            "The library's folder can't be written.");
  // "home" was parked while the library was opening and dropped when that failed; "house" came
  // after the failure and wasn't parked at all.
  EXPECT_FALSE(online([](auto& o) { return o.pending_catalogue.has_value(); }));
}

// Covers the limit on fetches under way, the single request per tile, and the different treatment
// of fetched and failed pictures after a new search.
TEST_F(OnlineTab, ThumbnailsOnlyWhileFewerThanSixAreFetchedAndFailuresAgainAfterAChange) {
  // Replaces the answer from `SetUp` for this one icon, so a failure can be seen next to icons
  // that succeed.
  service_.answer("/iconify/api/cc/home-outline.svg", 404, "gone");
  start();
  // Six fetches under way elsewhere: the tiles ask for nothing.
  h().with([](Editor& e) { e.library_view.online->thumbnails.in_flight = 6; });
  type("home");
  wait(500ms);
  fresh();
  // The tile is known to be on screen, so the zero below comes from the limit and not from a tile
  // that wasn't painted.
  EXPECT_TRUE(mark("tile-iconify_mdi_home"));
  EXPECT_EQ(asked("/iconify/api/mdi/"), 0u);
  // Nothing was left waiting and no entry was made, so a refused tile isn't mistaken later for one
  // already fetched.
  EXPECT_TRUE(online([](auto& o) { return o.seen->empty() && o.thumbnails.map.empty(); }));

  // Once they end, the tiles painted in view ask, each once.
  h().with([](Editor& e) { e.library_view.online->thumbnails.in_flight = 0; });
  // Several frames give the tiles time to be noted, fetched and answered. They would also bring
  // out a second request for the same picture, since the counts below must be 1.
  draw();
  draw();
  draw();
  EXPECT_TRUE(online([](auto& o) {
    const auto found = o.thumbnails.map.find("iconify:mdi:home");
    return found != o.thumbnails.map.end() &&
           std::holds_alternative<library_tabs::online::Thumbnail::Ready>(found->second.value);
  }));
  const std::size_t pictures = asked("/iconify/api/mdi/home.svg");
  EXPECT_EQ(pictures, 1u);
  // The outlined icon's picture failed: not asked again on later frames, asked again after a change.
  const std::size_t tries = asked("/iconify/api/cc/home-outline.svg");
  EXPECT_EQ(tries, 1u);
  EXPECT_TRUE(online([](auto& o) {
    const auto found = o.thumbnails.map.find("iconify:cc:home-outline");
    return found != o.thumbnails.map.end() &&
           std::holds_alternative<library_tabs::online::Thumbnail::Failed>(found->second.value);
  }));
  draw();
  draw();
  type("home ");  // the same query, spaces aside: no new search, the failure kept
  draw();
  EXPECT_EQ(asked("/iconify/api/cc/home-outline.svg"), tries);
  // Leaving the query and coming back makes two real changes, unlike the added space above. The
  // canned answers bring the same tiles each time.
  type("hom");
  wait(500ms);
  type("home");
  wait(500ms);
  draw();
  draw();
  // Only more tries are required, not a number, because the picture may be asked for at "hom" as
  // well as at "home".
  EXPECT_GT(asked("/iconify/api/cc/home-outline.svg"), tries);
  EXPECT_EQ(asked("/iconify/api/mdi/home.svg"), pictures) << "a fetched thumbnail stays";
}

// Checks that the card follows the latest pick, that Insert leaves the pick alone, and which
// buttons show while a download runs.
TEST_F(OnlineTab, TheCardShowsThePickAndDropsALateAnswerForAnEarlierOne) {
  start();
  type("home");
  wait(500ms);
  fresh();
  // Insert on a tile that isn't picked doesn't pick it.
  const auto picked = [&] { return h().with([](Editor& e) { return e.library_view.library.library_item; }); };
  click("insert-iconify_tabler_home");
  EXPECT_EQ(picked(), std::nullopt);

  // Two picks before either's details come back: only the second's land.
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    // These point into the stored answers, so they are found and used within one turn of the
    // editor, before another answer can replace them.
    const library_tabs::online::Tile* mdi = nullptr;
    const library_tabs::online::Tile* tabler = nullptr;
    for (const auto& entry : e.library_view.online->search.answers) {
      if (const auto* found = std::get_if<library_tabs::online::Answer::Found>(&entry.answer.value)) {
        for (const auto& t : found->tiles) {
          if (t.asset.id == "iconify:mdi:home") mdi = &t;
          if (t.asset.id == "iconify:tabler:home") tabler = &t;
        }
      }
    }
    ASSERT_TRUE(mdi && tabler);
    // Copied before the first pick, so the second doesn't depend on what that pick does to the
    // stored answers.
    const library_tabs::online::Tile second = *tabler;
    // Both picks happen in the same turn, so the first one's details can't arrive between them.
    with_library(
        e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) { view.pick_asset(*mdi, host); });
    with_library(e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
      view.pick_asset(second, host);
    });
  });
  fresh();
  // The selection holds the asset id with "asset:" in front, so "iconify:tabler:home" is found
  // under this longer name.
  EXPECT_EQ(picked(), "asset:iconify:tabler:home");
  const auto details = h().with([](Editor& e) { return e.library_view.online->details; });
  ASSERT_TRUE(details);
  // Had the first pick's answer been accepted, the card would show the mdi icon here, or its
  // licence with the other tile.
  EXPECT_EQ(details->tile.asset.id, "iconify:tabler:home");
  ASSERT_TRUE(details->licence);
  EXPECT_EQ(details->licence->name, "MIT");
  EXPECT_TRUE(mark("library-asset"));
  for (const char* button : {"asset-place", "asset-insert", "asset-back"}) EXPECT_TRUE(mark(button)) << button;
  // An icon can be placed or inserted, so the card offers those in place of a plain download.
  EXPECT_FALSE(mark("asset-download"));

  // While its download runs the card has no buttons; Back gives the inspector back.
  h().with([](Editor& e) { e.library_view.online->downloads.going["iconify:tabler:home"] = {}; });
  fresh();
  EXPECT_FALSE(mark("asset-place"));
  EXPECT_FALSE(mark("asset-insert"));
  // The entry was made by hand and no job will remove it, so the test clears it before going on.
  h().with([](Editor& e) { e.library_view.online->downloads.going.clear(); });
  fresh();
  click("asset-back");
  fresh();
  EXPECT_EQ(picked(), std::nullopt);
  EXPECT_FALSE(mark("library-asset"));
}

// Goes from a project without credits, through one placed icon, to a credit on the clipboard.
TEST_F(OnlineTab, ADoubleClickPlacesTheIconOnceAsOneEditAndItsCreditIsCopied) {
  start();
  type("home");
  wait(500ms);
  fresh();
  click("credits");
  draw();
  // The note says why nothing was copied, and the empty clipboard shows that the old content
  // wasn't replaced with an empty text by way of an answer.
  EXPECT_EQ(online([](auto& o) { return o.credits_note; }), "Nothing in this project needs a credit.");
  EXPECT_EQ(clipboard_->text(), "");

  // Two double clicks before the job answers: one job.
  click("tile-iconify_cc_home-outline", 2);
  click("tile-iconify_cc_home-outline", 2);
  // The serial goes up with each job started. It stands at 1 after two double clicks because the
  // id is already listed as going when the second arrives.
  EXPECT_EQ(online([](auto& o) { return o.downloads.serial; }), 1u);
  draw();
  draw();
  EXPECT_EQ(h().with([](Editor& e) { return e.library_view.library.library_item; }), "asset:iconify:cc:home-outline")
      << "the first click picked";
  // On failure the recorded reason is printed, which says more than a false condition would.
  EXPECT_TRUE(online([](auto& o) { return o.downloads.going.empty() && o.downloads.failed.empty(); })) << online(
      [](auto& o) { return o.downloads.failed.empty() ? std::string() : o.downloads.failed.begin()->second; });
  // The dump names the edit, so this shows that the download ended in the project and not just in
  // the library.
  const std::string dump = h().with([](Editor& e) { return e.dump(); });
  EXPECT_NE(dump.find("Place Media"), std::string::npos) << dump;

  // The Downloaded group now leads the tab and pushes the button out of view: pressed as its click does.
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    with_library(e, cx,
                 [](library_view::LibraryView& view, library_view::LibraryHost& host) { view.copy_credits(host); });
  });
  draw();
  EXPECT_EQ(online([](auto& o) { return o.credits_note; }), "Copied 1 credit for the description.");
  // Only the heading is compared, so the test doesn't depend on the wording of the credit under
  // it.
  EXPECT_TRUE(clipboard_->text().starts_with("Credits\n")) << clipboard_->text();
}

// Covers a job that outlives its project, then a gesture made with no project at all.
TEST_F(OnlineTab, AProjectClosedDuringTheFetchGetsNothingAndLeavesNoJob) {
  start();
  type("home");
  wait(500ms);
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    with_library(e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
      view.begin_asset("iconify:mdi:home", library_tabs::online::Gesture{library_tabs::online::Gesture::Add{}}, host);
    });
    // The job is listed as soon as the gesture returns, and the project closes in the same turn,
    // so the answer is bound to arrive after it.
    EXPECT_EQ(e.library_view.online->downloads.going.size(), 1u);
    EXPECT_TRUE(e.close_project());
  });
  draw();
  // Neither list keeps an entry: a job whose project is gone ends without a reason, as there is no
  // one project left to tell.
  EXPECT_TRUE(online([](auto& o) { return o.downloads.going.empty() && o.downloads.failed.empty(); }));
  // With no project open nothing starts at all.
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    with_library(e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
      view.begin_asset("iconify:mdi:home", library_tabs::online::Gesture{library_tabs::online::Gesture::Add{}}, host);
    });
  });
  // Still 1 from the first gesture, so the second one was turned away before a job was numbered.
  EXPECT_EQ(online([](auto& o) { return o.downloads.serial; }), 1u);
}

// Runs a table of gestures and compares the status line with the recorded failures, then checks
// how a failure shows on its tile and how a new try removes it.
TEST_F(OnlineTab, WhatEachGestureSaysOnceTheAssetIsInTheProject) {
  service_.answer("/iconify/api/tabler/home.svg", 404, "gone");
  start();
  type("home");
  wait(500ms);
  using library_tabs::online::Gesture;
  // One gesture and what it should leave behind. `said` is compared only when `failed` is false;
  // for a failure the status line must equal the recorded reason instead.
  struct Run {
    std::string id;
    Gesture gesture;
    std::string said;     // the status line afterwards
    bool failed = false;  // a failure reason is recorded
  };
  // The rows share one project and run in order. The second asks to use the icon as a font: that
  // gives a message on the status line but records no failure, unlike the third, whose picture
  // can't be fetched.
  const std::vector<Run> runs = {
      {"iconify:mdi:home", Gesture{Gesture::Add{}}, "Home is in this project."},
      {"iconify:mdi:home", Gesture{Gesture::UseFont{{"clip-gone"}}}, "Home has no font this build can read."},
      {"iconify:tabler:home", Gesture{Gesture::Add{}}, "", true},
  };
  for (const Run& run : runs) {
    h().act([&](Editor& e, ui::Context<Editor>& cx) {
      with_library(e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
        view.begin_asset(run.id, run.gesture, host);
      });
    });
    draw();
    const auto said = h().with([](Editor& e) { return testing::notice_of(*e.state.open_project()); });
    ASSERT_TRUE(said) << run.id;
    const auto reason = online([&](auto& o) -> std::optional<std::string> {
      const auto found = o.downloads.failed.find(run.id);
      return found == o.downloads.failed.end() ? std::nullopt : std::optional(found->second);
    });
    // Success or failure, the job must take its entry off the list, or the tile would look busy
    // for good.
    EXPECT_TRUE(online([](auto& o) { return o.downloads.going.empty(); })) << run.id;
    EXPECT_EQ(reason.has_value(), run.failed) << run.id;
    if (run.failed) {
      EXPECT_EQ(*said, *reason) << "the status line says why";
    } else {
      EXPECT_EQ(*said, run.said);
    }
  }
  // The failed tile shows its reason as its tooltip, an untroubled one none; a new try clears the reason.
  fresh();
  // Rests the pointer 20 px in from the tile's corner for 700 ms of virtual time and reports
  // whether a tooltip shows. A missing tile fails the test and counts as no tooltip.
  const auto tooltip_over = [&](const std::string& tile) {
    const std::optional<ui::Bounds> at = mark(tile);
    EXPECT_TRUE(at) << tile;
    if (!at) return false;
    (void)window_->dispatch(ui::MouseMoveEvent{{at->origin.x + 20, at->origin.y + 20}, std::nullopt, {}});
    wait(700ms);
    return ui::tooltip_overlay(*window_).has_value();
  };
  // The failed tile comes first, so moving on to the other one also shows that the first tooltip
  // doesn't linger.
  EXPECT_TRUE(tooltip_over("tile-iconify_tabler_home"));
  EXPECT_FALSE(tooltip_over("tile-iconify_mdi_home"));
  // The picture can be fetched from now on, so the next try takes the path of a success.
  service_.answer("/iconify/api/tabler/home.svg", 200, std::string(kSvg));
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    with_library(e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
      view.begin_asset("iconify:tabler:home", library_tabs::online::Gesture{library_tabs::online::Gesture::Add{}},
                       host);
    });
    // Checked in the same turn as the gesture, so the old reason goes when the try begins and not
    // when it succeeds.
    EXPECT_FALSE(e.library_view.online->downloads.failed.contains("iconify:tabler:home"));
  });
  draw();
  EXPECT_EQ(h().with([](Editor& e) { return testing::notice_of(*e.state.open_project()); }),
            "Home is in this project.");
}

// Covers a font's buttons with nothing selected and the check on addresses before a page is
// opened.
TEST_F(OnlineTab, AFontsCardDownloadsAndPagesOpenOnlyOnTheWeb) {
  start();
  std::vector<std::string> opened;
  h().with([&](Editor& e) {
    // Stands in for the desktop's browser and records each address, so nothing is really opened
    // and a refusal shows as an empty list.
    e.surroundings.open_url = [&](std::string_view url) -> Result<void, std::string> {
      opened.emplace_back(url);
      return {};
    };
  });
  // Built by hand, as neither of the two providers in this library offers fonts. `pick_asset`
  // takes a tile directly, so it needn't be among the search results.
  library_tabs::online::Tile font{Asset::create("fontsource", "inter", AssetKind::font, "Inter"), "Fontsource"};
  // Not an http or https address. The page button still shows below, so the refusal comes on the
  // click and not from hiding the button.
  font.asset.page_url = "javascript:alert(1)";
  h().act([&](Editor& e, ui::Context<Editor>& cx) {
    with_library(
        e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) { view.pick_asset(font, host); });
  });
  fresh();
  // Nothing selected takes a font: Download is the main button and there is no Use on selection.
  EXPECT_TRUE(mark("asset-download"));
  EXPECT_FALSE(mark("asset-use"));
  EXPECT_FALSE(mark("asset-place"));
  ASSERT_TRUE(mark("asset-page"));
  click("asset-page");
  draw();
  EXPECT_EQ(opened, std::vector<std::string>{}) << "not a web page";

  // Changes only the test's own tile, so it has to be picked again for the card to get the new
  // address.
  font.asset.page_url = "https://fonts.example/inter";
  h().act([&](Editor& e, ui::Context<Editor>& cx) {
    with_library(
        e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) { view.pick_asset(font, host); });
  });
  fresh();
  click("asset-page");
  draw();
  // Exactly one entry: the web page was opened once, and the refused address wasn't opened late.
  EXPECT_EQ(opened, std::vector<std::string>{"https://fonts.example/inter"});
}

// Files put in the shared library before the start are in their tab once the library has opened, found by
// their names; after the person chooses another folder the tab shows that folder's files and not the old
// one's.
TEST_F(OnlineTab, TheSharedLibraryIsScannedWhenTheLibraryOpensAndWhenItsFolderMoves) {
  // The two folders hold differently named files, so each search result tells which folder it came
  // from.
  const std::filesystem::path first = bench_.folder / "Shared", second = bench_.folder / "Chosen";
  put_sticker(first, "otter");
  put_sticker(second, "heron");
  // Must be set before `start`, because the opener reads it when the library opens and registers
  // no shared-library provider without it.
  shared_folder_ = first;
  start();
  h().with([](Editor& e) { e.library_view.library.sub_tabs[Tab::Graphics] = "Stickers"; });
  // Types a query and returns the ids of the catalogue tiles. The extra frame gives the search and
  // a scan that is still landing time to reach the tab.
  const auto shown = [&](const std::string& query) {
    type(query);
    draw();
    return online([](auto& o) {
      std::vector<std::string> ids;
      for (const library_tabs::online::Tile& tile : o.search.catalogue) ids.push_back(tile.asset.id);
      return ids;
    });
  };
  EXPECT_EQ(shown("otter"), std::vector<std::string>{"shared:Stickers/otter.png"});

  // The variable names the new folder until the end of the test. `shared_library_moved` looks the
  // location up again and so finds this one.
  const ::corvelin::record::session::ScopedEnv chosen("SV_ENGINE_LIBRARY", second.c_str());
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    with_library(e, cx, [](library_view::LibraryView& view, library_view::LibraryHost& host) {
      view.shared_library_moved(host);
    });
  });
  draw();
  // The open library itself now points at the new folder, and the count at the end shows that it
  // was moved and not opened again.
  EXPECT_EQ(h().with([](Editor& e) { return e.library_view.online_library_slot.library->shared_library(); }), second);
  // The old folder's file still exists on disk, so an empty result means its entries left the
  // catalogue with the move.
  EXPECT_EQ(shown("otter"), std::vector<std::string>{});
  EXPECT_EQ(shown("heron"), std::vector<std::string>{"shared:Stickers/heron.png"});
  EXPECT_EQ(opened_, 1);
}

// The tab with its pictures in, one tile downloading and one whose download failed; then the card of a
// picked icon with its licence and credit (goldens under src/app/library_view/goldens, rewritten with
// CORVELIN_UPDATE_GOLDENS=1 after looking at the new pictures).
TEST_F(OnlineTab, Goldens) {
  start();
  type("home");
  wait(500ms);
  // Enough frames for the thumbnails to be fetched and painted, so the picture doesn't catch a
  // tile still waiting.
  for (int i = 0; i < 4; ++i) draw();
  // Both states are written in by hand, since a real download would be over by the time the
  // picture is taken.
  h().with([](Editor& e) {
    e.library_view.online->downloads.going["iconify:cc:home-outline"] = {};
    e.library_view.online->downloads.failed["iconify:tabler:home"] = "It has no thumbnail.";
  });
  const std::string folder = (checkout::source() / "src/app/library_view/goldens").string();
  // The status bar is masked, so its content doesn't decide whether the pictures match.
  testing::expect_window_goldens(h(), folder, "online_icons", {testing::kStatusBarMask});

  h().act([](Editor& e, ui::Context<Editor>& cx) {
    for (const auto& entry : e.library_view.online->search.answers) {
      if (const auto* found = std::get_if<library_tabs::online::Answer::Found>(&entry.answer.value)) {
        for (const auto& t : found->tiles) {
          if (t.asset.id == "iconify:mdi:home")
            return with_library(e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
              // Picks a copy, because `t` belongs to the answers being walked through. The return
              // ends the search, so the failure below is reached only when no answer holds the
              // icon.
              view.pick_asset(library_tabs::online::Tile(t), host);
            });
        }
      }
    }
    ADD_FAILURE() << "no Material home icon";
  });
  testing::expect_window_goldens(h(), folder, "online_card", {testing::kStatusBarMask});
}

}  // namespace
}  // namespace corvelin::app::editor
