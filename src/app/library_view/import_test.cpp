// Importing from the Library: which files go where, the request the engine gets, and the notices around a
// real engine's intake on an opened project.

#include "app/library_view/import.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "api/kits/kit_export.h"
#include "api/kits/kit_library.h"
#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/kit_editor/brands_ui.h"
#include "core/model/project.h"
#include "media/auphonic/testing/generated_voice.h"
#include "ui/desktop/path_prompt.h"

namespace corvelin::app::library_view {
namespace {

namespace fs = std::filesystem;
using editor::Editor;
using editor::OpenProject;
using editor::testing::HeadlessEditor;
using editor::testing::notice_of;
using editor::testing::OpenedEditor;
using Paths = std::vector<fs::path>;

TEST(LibraryImport, SplitsKitFilesFromMediaKeepingTheOrder) {
  const ImportSplit split = split_imports(
      {"/a/Talk.mov", "/k/Acme.nimbrellokit", "/a/Song.wav", "/k/BIG.NIMBRELLOKIT", "/a/nimbrellokit", "/a/x.kit"});
  EXPECT_EQ(split.kits, (Paths{"/k/Acme.nimbrellokit", "/k/BIG.NIMBRELLOKIT"}));
  EXPECT_EQ(split.media, (Paths{"/a/Talk.mov", "/a/Song.wav", "/a/nimbrellokit", "/a/x.kit"}));
  EXPECT_TRUE(split_imports({}).kits.empty());

  const ImportMediaRequest request = import_request({"/a/Talk.mov", "/b/c/", "/a/\xFF.wav"});
  // Requests are text: a name that isn't UTF-8 arrives with replacement characters, which no file has, so the
  // engine refuses it in words rather than importing another file.
  EXPECT_EQ(request.files, (std::vector<std::string>{"/a/Talk.mov", "/b/c", "/a/\xEF\xBF\xBD.wav"}));
  EXPECT_EQ(request.label, "Import Media");
  EXPECT_EQ(request.author, "user");
  EXPECT_FALSE(request.role || request.trackID || request.at || request.expectedRevision);
}

// A tone long enough for the engine to read as sound.
fs::path tone(const fs::path& path) {
  EXPECT_TRUE(auphonic::testing::write_wav(path, std::vector<float>(48'000, 0.25f)));
  return path;
}

std::string kit_file(const fs::path& root) {
  const KitLibrary other(root / "other");
  KitDraft draft;
  draft.name = "Zeta";
  auto written = other.write(draft, std::nullopt);
  EXPECT_TRUE(written);
  const fs::path file = root / "Zeta.NIMBRELLOKIT";
  EXPECT_TRUE(kits::export_kit(other, written->manifest.id, 1, file));
  return file.string();
}

TEST(LibraryImport, TheImportButtonBringsAKitAndTwoSoundsIn) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  const fs::path root = h.home().root();
  h.home().set("SV_ENGINE_ASSETS_ROOT", (root / "assets").string());
  const fs::path kit = kit_file(root);
  const fs::path a = tone(root / "a.wav");
  const fs::path b = tone(root / "b.wav");
  const std::size_t media_before = opened.open().snapshot->media.size();

  h.prompt().queue_paths(ui::ChosenPaths{Paths{a, kit, b}});
  std::optional<std::string> while_importing;
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    with_library(e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
      view.library_import_choose(host);
    });
  });
  ASSERT_EQ(h.prompt().asked_paths().size(), 1u);
  EXPECT_EQ(h.prompt().asked_paths().front(),
            (ui::PathPromptOptions{.files = true, .directories = false, .multiple = true, .prompt = "Import"}));
  OpenProject& open = opened.open();
  EXPECT_EQ(notice_of(open), "Imported 2 files.");
  EXPECT_EQ(open.snapshot->media.size(), media_before + 2);
  EXPECT_EQ(open.undo_name, "Import Media");
  h.with([](Editor& e) {
    ASSERT_TRUE(e.kit_editor.brands.last_import);
    EXPECT_NE(e.kit_editor.brands.last_import->outcome, "refused");
  });

  // The first notice shows while the engine works; one file reads the same.
  h.act([&](Editor& e, ui::Context<Editor>& cx) {
    with_library(e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
      view.import_files({tone(root / "c.wav")}, host);
    });
    while_importing = notice_of(*e.state.open_project());
  });
  EXPECT_EQ(while_importing, "Importing 1 files\u2026");
  EXPECT_EQ(notice_of(opened.open()), "Imported 1 files.");

  // A cancelled prompt does nothing.
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.state.open_project()->timeline.notice.reset();
    with_library(e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
      view.library_import_choose(host);
    });
  });
  EXPECT_EQ(notice_of(opened.open()), std::nullopt);
}

TEST(LibraryImport, ARefusalIsTheNoticeAndALateAnswerIsDropped) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  const fs::path root = h.home().root();
  const std::int64_t revision = opened.open().timeline.revision;
  h.act([&](Editor& e, ui::Context<Editor>& cx) {
    with_library(e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
      view.import_files({tone(root / "a.wav"), root / "gone.mov"}, host);
    });
  });
  EXPECT_EQ(notice_of(opened.open()), "No file at " + (root / "gone.mov").string() + ".");
  EXPECT_EQ(opened.open().timeline.revision, revision);  // nothing half-imported

  // Closed before the answer came: nothing is said, nothing breaks.
  h.act([&](Editor& e, ui::Context<Editor>& cx) {
    with_library(e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
      view.import_files({tone(root / "b.wav")}, host);
    });
    e.close_project();
  });
  EXPECT_FALSE(h.with([](Editor& e) { return e.state.is_open(); }));

  // With no project open only kit files come in; media ones are dropped without a word.
  h.home().set("SV_ENGINE_ASSETS_ROOT", (root / "assets").string());
  const fs::path kit = kit_file(root);
  h.act([&](Editor& e, ui::Context<Editor>& cx) {
    with_library(e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
      view.import_files({tone(root / "c.wav"), kit}, host);
    });
  });
  h.with([](Editor& e) {
    ASSERT_TRUE(e.kit_editor.brands.last_import);
    EXPECT_NE(e.kit_editor.brands.last_import->outcome, "refused");
  });
}

}  // namespace
}  // namespace corvelin::app::library_view
