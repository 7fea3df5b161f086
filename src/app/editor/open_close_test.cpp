// Opening and closing projects on a headless editor with a real engine host: the opened line, the
// refusals and their sentences, and the results that come back after the person moved on.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "api/session/session_lock.h"
#include "api/testing/child_lock_holder.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/poll.h"
#include "app/editor/testing/headless_editor.h"
#include "app/editor/testing/opened_editor.h"
#include "app/host/testing/agent_client.h"
#include "app/host/testing/host_package.h"
#include "app/kit_editor/testing/kit_library_fixture.h"
#include "core/coordinator/project_coordinator.h"
#include "core/kit/kit.h"
#include "format/testing/sv_test_package.h"

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;
using app::testing::HostPackage;
using testing::HeadlessEditor;
using testing::open_in;
using testing::OpenedEditor;
using testing::stderr_of;

bool locked(const HostPackage& package) { return fs::exists(lock_url(package.twin())); }

std::string notice_of(HeadlessEditor& h) {
  return h.with([](Editor& e) { return e.notice.value_or("(none)"); });
}

bool at_start(HeadlessEditor& h) {
  return h.with([](Editor& e) { return std::holds_alternative<State::Start>(e.state.value); });
}

TEST(OpenClose, OpensThroughTheHostAndClosingLetsTheProjectGo) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  const std::optional<SessionLock> lock = read_lock(opened.package().twin());
  ASSERT_TRUE(lock && lock->port);
  EXPECT_EQ(lock->owner, SessionOwner::app);
  // No takes came in (the takeover imported the only one), so the line ends at the revision.
  EXPECT_EQ(opened.open_log(), fmt::format("corvelin-app: opened Talk, hosted on 127.0.0.1:{} (revision {})\n",
                                           *lock->port, opened.open().timeline.revision));
  EXPECT_EQ(opened.open().opening, 1u);
  EXPECT_EQ(opened.open().package_name, "Talk");
  // The timeline reads the opened snapshot itself (no copy), with the take's blocks on its lanes.
  EXPECT_EQ(opened.open().timeline.project, opened.open().snapshot);
  EXPECT_NE(opened.open().timeline.describe().find(" review 0 notice \"\" | Camera[cut]x1 0.00..2.00 | "),
            std::string::npos)
      << opened.open().timeline.describe();
  EXPECT_EQ(h.with([](Editor& e) { return e.settings.recents; }), std::vector<fs::path>{opened.package().path()});

  // The package already open: nothing happens.
  EXPECT_EQ(open_in(h, opened.package().path()), "");
  EXPECT_EQ(opened.open().opening, 1u);

  bool closed = false;
  EXPECT_EQ(stderr_of([&] { closed = h.with([](Editor& e) { return e.close_project(); }); }),
            "corvelin-app: closed Talk\n");
  EXPECT_TRUE(closed);
  EXPECT_TRUE(at_start(h));
  EXPECT_FALSE(locked(opened.package()));

  // Open again: the next opening's number.
  open_in(h, opened.package().path());
  EXPECT_EQ(opened.open().opening, 2u);
}

// An agent's generation proposal made through the open project's engine reaches the Create panel, which the
// next poll opens on it; a proposal the engine refuses never gets there.
TEST(OpenClose, AnAgentsProposalThroughTheEngineOpensTheCreatePanel) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  http::EngineHTTPClient agent = app::testing::agent_client(opened.package().twin());
  const auto opened_on = [&h]() -> std::optional<std::string> {
    return h.with([](Editor& e) -> std::optional<std::string> {
      const create::CreatePanel& panel = e.creating.ui.panel;
      if (!panel.open || !panel.origin.is<create::Origin::Proposal>()) return std::nullopt;
      return panel.prompt;
    });
  };

  const auto refused = agent.post("proposeGeneration", R"({"prompt":" ","kind":"video","at":0})", 10);
  EXPECT_FALSE(refused.has_value());
  h.advance(kPollPeriod);
  EXPECT_EQ(opened_on(), std::nullopt);

  const auto answer =
      agent.post("proposeGeneration",
                 R"({"prompt":"a cat","kind":"picture","as":"background-plate","at":"00:12.500","duration":4})", 10);
  ASSERT_TRUE(answer.has_value());
  EXPECT_NE(answer->find(R"("proposed":true)"), std::string::npos) << *answer;
  h.advance(kPollPeriod);
  EXPECT_EQ(opened_on(), "a cat");
}

TEST(OpenClose, PathsThatAreNoPackageAreRefusedAndAnOpenProjectStays) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  const fs::path folder = opened.package().folder();
  std::ofstream(folder / "Loose.scrivala") << "a file, not a folder";
  fs::create_directories(folder / "notes");
  for (const fs::path& path : {folder / "Loose.scrivala", folder / "Missing.scrivala", folder / "notes"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(open_in(h, path), "");
    EXPECT_EQ(notice_of(h), fmt::format("{} isn't a Scrivala project (a .scrivala package).", path.string()));
    EXPECT_EQ(opened.open().opening, 1u);
  }
}

TEST(OpenClose, AnExtensionInCapitalsIsAPackage) {
  HostPackage package("Shout.SCRIVALA");
  package.record({1});
  HeadlessEditor h;
  h.start();
  const std::string log = open_in(h, package.path());
  EXPECT_NE(log.find("corvelin-app: opened Shout, hosted on 127.0.0.1:"), std::string::npos) << log;
  EXPECT_TRUE(h.with([](Editor& e) { return e.state.is_open(); }));
}

TEST(OpenClose, AProjectHeldElsewhereOrDeclinedGoesBackToTheStartWithWhy) {
  HostPackage package;
  package.record({1});
  HeadlessEditor h;
  h.start();
  auto holder = corvelin::test_lock_holder::hold_in_child(package.twin(), SessionOwner::app);
  ASSERT_TRUE(holder.holding);
  const std::string log = open_in(h, package.path());
  const pid_t child = holder.pid;
  holder.release();
  const std::string held = fmt::format(
      "Talk is open in another app (owner app, pid {}), probably Scrivala. Close it there, then open it here.", child);
  EXPECT_EQ(log, "corvelin-app: " + held + "\n");
  EXPECT_EQ(notice_of(h), held);
  EXPECT_TRUE(at_start(h));

  // An unfinished recording only: the host declines, with its own sentence.
  HostPackage unfinished("Draft.scrivala");
  unfinished.record({1}, false);
  stderr_of([&] { h.act([&](Editor& e, ui::Context<Editor>& cx) { e.open_package_now(unfinished.path(), cx); }); });
  EXPECT_EQ(notice_of(h), fmt::format("{} has no finished recording to import. Open it in Nimbrello first; an "
                                      "interrupted recording is recovered there.",
                                      unfinished.path().string()));
  EXPECT_TRUE(at_start(h));
  EXPECT_FALSE(locked(unfinished));
}

TEST(OpenClose, InterruptedRecordingsAreOfferedBeforeOpeningAndTheOfferOpensAtOnce) {
  // A sitting of the package writer that never ended.
  format::SVTestPackage package("Draft.scrivala");
  package.project("Draft", {"recordings/rec-001"}).sitting("recordings/rec-001", format::sitting_manifest({}, false));
  HeadlessEditor h;
  h.start();
  EXPECT_EQ(open_in(h, package.path()), "corvelin-app: Draft has 1 interrupted recording(s): offered\n");
  EXPECT_TRUE(at_start(h));
  EXPECT_TRUE(h.with([](Editor& e) { return e.record.recovery.has_value(); }));
  // While the offer shows, opening skips the check and clears the offer.
  open_in(h, package.path());
  EXPECT_FALSE(h.with([](Editor& e) { return e.record.recovery.has_value(); }));
  EXPECT_TRUE(at_start(h));  // declined: nothing finished to import
  EXPECT_NE(notice_of(h).find("has no finished recording to import"), std::string::npos) << notice_of(h);
}

TEST(OpenClose, ResultsForAPathNoLongerAwaitedChangeNothing) {
  HostPackage a("Talk.scrivala");
  HostPackage b("Demo.scrivala");
  a.record({1});
  b.record({1});
  HeadlessEditor h;
  h.start();
  // B chosen before A's host is ready: A's host is closed when it arrives, and B opens.
  const std::string log = stderr_of([&] {
    h.act([&](Editor& e, ui::Context<Editor>& cx) {
      e.open_package(a.path(), cx);
      e.open_package(b.path(), cx);
    });
  });
  EXPECT_EQ(log.find("opened Talk"), std::string::npos) << log;
  EXPECT_NE(log.find("opened Demo"), std::string::npos) << log;
  EXPECT_FALSE(locked(a));
  EXPECT_TRUE(locked(b));
  EXPECT_EQ(h.with([](Editor& e) { return e.state.open_project()->package_name; }), "Demo");

  // An open that fails after the person went back to the start view: nothing printed, nothing said.
  const fs::path gone = a.folder() / "Gone.scrivala";
  const std::string late = stderr_of([&] {
    h.act([&](Editor& e, ui::Context<Editor>& cx) {
      e.open_package_now(gone, cx);
      e.close_project();
    });
  });
  EXPECT_EQ(late, "corvelin-app: closed Demo\n");
  EXPECT_EQ(notice_of(h), "(none)");
  EXPECT_TRUE(at_start(h));

  // The same failure still awaited is said.
  stderr_of([&] { h.act([&](Editor& e, ui::Context<Editor>& cx) { e.open_package_now(gone, cx); }); });
  EXPECT_EQ(notice_of(h), fmt::format("Gone didn't open: {} isn't a Scrivala project.", gone.string()));
}

TEST(OpenClose, ClosingOnTheStartViewAnswersFalseAndStillResetsTheProjectsState) {
  HeadlessEditor h;
  h.start();
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.word_edit.emplace(
        WordEdit{cx.app().new_entity<ui::TextInput>([](ui::Context<ui::TextInput>&) { return ui::TextInput("word"); }),
                 {},
                 0,
                 WordKind::reading,
                 {}});
    EXPECT_FALSE(e.close_project());
    EXPECT_FALSE(e.word_edit.has_value());
  });
}

TEST(OpenClose, TheOpenDialogAndTheLibraryFolderUseThePathPrompt) {
  HostPackage package;
  package.record({1});
  HeadlessEditor h;
  h.start();
  // Cancelled, then failed: nothing happens.
  h.prompt().queue_paths(ui::ChosenPaths{});
  h.prompt().queue_paths(unexpected(std::string("no portal")));
  h.prompt().queue_paths(ui::ChosenPaths{std::vector<fs::path>{package.path()}});
  for (int ask = 0; ask < 3; ++ask) {
    stderr_of([&] { h.act([](Editor& e, ui::Context<Editor>& cx) { e.open_dialog(cx); }); });
    EXPECT_EQ(h.with([](Editor& e) { return e.state.is_open(); }), ask == 2) << ask;
  }
  const ui::PathPromptOptions open_options{.files = true, .directories = true, .multiple = false, .prompt = "Open"};
  EXPECT_EQ(h.prompt().asked_paths(), std::vector<ui::PathPromptOptions>(3, open_options));

  // The folder chosen becomes the library, over --library, as it is.
  const fs::path library = package.folder();
  h.with([](Editor& e) {
    e.library_override = "/elsewhere";
    return 0;
  });
  h.prompt().queue_paths(ui::ChosenPaths{std::vector<fs::path>{library}});
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.change_library_folder(cx); });
  EXPECT_EQ(
      h.prompt().asked_paths().back(),
      (ui::PathPromptOptions{.files = false, .directories = true, .multiple = false, .prompt = "Use This Folder"}));
  h.act([&](Editor& e, ui::Context<Editor>&) {
    EXPECT_FALSE(e.library_override.has_value());
    EXPECT_EQ(e.settings.libraryFolder, library);
    ASSERT_EQ(e.entries.size(), 1u);
    EXPECT_EQ(e.entries[0].name, "Talk");
  });
}

// A take that rolled on a library kit and made a new package leaves the kit waiting for that package: it is
// applied once the package is open (or the reason it wasn't is said), the project opening either way, and a
// landing meant for another package is dropped.
TEST(OpenClose, AKitATakeRolledOnLandsInThePackageItMade) {
  app::kit_editor::testing::KitLibraryFixture kits;
  const std::string acme = kits.kit("Acme");
  struct Case {
    const char* name;
    bool library;
    bool same_package;
    std::string said;  // the start of the room kit line, or "" for none
  };
  const Case cases[] = {
      {"applied", true, true, "corvelin-app: room kit: Kit Acme v1 applied as the take landed: \""},
      {"no library", false, true, "corvelin-app: room kit: No kit library to read the kit from.\n"},
      {"another package", true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostPackage package("Talk.scrivala");
    package.record({1});
    HeadlessEditor h;
    h.start();
    h.with([&](Editor& e) {
      e.room_kit.library = c.library ? std::make_shared<KitLibrary>(kits.library) : nullptr;
      const fs::path target = c.same_package ? package.path() : package.path().parent_path() / "Other.scrivala";
      e.record.landing_kit = record::LandingKit{target, record::RolledKit{acme, "Acme", 1, false}, false};
    });
    const std::string said = open_in(h, package.path());
    ASSERT_TRUE(h.with([](Editor& e) { return e.state.is_open(); })) << said;
    EXPECT_FALSE(h.with([](Editor& e) { return e.record.landing_kit.has_value(); }));
    const auto line = said.find("corvelin-app: room kit: ");
    if (c.said.empty()) {
      EXPECT_EQ(line, std::string::npos) << said;
      continue;
    }
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    const std::optional<std::string> landed = h.with([](Editor& e) { return e.room_kit.landed; });
    ASSERT_TRUE(landed);
    EXPECT_NE(c.said.find(landed->substr(0, 20)), std::string::npos) << *landed;
    EXPECT_EQ(h.with([](Editor& e) { return testing::notice_of(*e.state.open_project()); }), landed);
    if (c.library) {
      const bool follows = h.with([](Editor& e) {
        return e.state.open_project()->host->snapshot().project->metadata.contains(std::string(kKitMetadataKey));
      });
      EXPECT_TRUE(follows) << "the project follows the kit";
    }
  }
}

}  // namespace
}  // namespace corvelin::app::editor
