/*
 * Runs Brands actions on a plain BrandsUi and checks the state they leave, against kit libraries
 * in scratch folders. KitLibraryFixture makes kits by name and hands back their ids, which the
 * actions take. Most tests carry one BrandsUi through several calls, so later expectations rest on
 * what earlier calls left and the order of the steps matters. Only BrandsApply needs an engine
 * service, because preview and apply go through one.
 */
#include "app/kit_editor/brands_actions.h"

#include <gtest/gtest.h>

#include <fstream>

#include "api/kits/kit_library.h"
#include "api/kits/kit_manage.h"
#include "api/testing/engine_fixture.h"
#include "app/kit_editor/brands.h"
#include "app/kit_editor/testing/kit_library_fixture.h"
#include "core/kit/kit.h"

namespace corvelin::app::kit_editor {
namespace {

using testing::KitLibraryFixture;

TEST(BrandsActions, RowsAreReadOnlyWhenTheKeyChanges) {
  KitLibraryFixture kits;
  const std::string acme = kits.kit("Acme");
  kits.kit("Plain");
  BrandsUi ui;
  // Counts how often the opener runs, which stands for the number of reads.
  int reads = 0;
  const LibraryOpener open = [&]() -> std::optional<KitLibrary> {
    ++reads;
    return kits.library;
  };
  Project project = Project::create("Talk");
  // The first call finds no key and reads; the other 99 find the same key and return early.
  for (int frame = 0; frame < 100; ++frame) refresh_rows(ui, &project, open);
  EXPECT_EQ(reads, 1);
  ASSERT_EQ(ui.rows.size(), 2u);

  // A change to the library, and the project following a kit, each read once more.
  ui.library_changed();
  refresh_rows(ui, &project, open);
  refresh_rows(ui, &project, open);
  EXPECT_EQ(reads, 2);
  // The generation stays the same here, so the new kit reference alone has to change the key.
  project = kits.following(acme, 1);
  EXPECT_TRUE(refresh_rows(ui, &project, open));
  EXPECT_EQ(reads, 3);
  EXPECT_TRUE(ui.rows.front().here);

  // An unreachable library lists nothing.
  ui.library_changed();
  refresh_rows(ui, &project, [] { return std::optional<KitLibrary>(); });
  EXPECT_TRUE(ui.rows.empty());
  // Tells a list that was read and found empty from one that was never read.
  EXPECT_TRUE(ui.rows_read);
}

TEST(BrandsActions, RowClickToggles) {
  BrandsUi ui;
  // Both are set beforehand to show that a click on the row drops them, even though the row was
  // not open yet.
  ui.pending_delete = "a";
  ui.apply_preview = ApplyPreview{"a", std::string("refused")};
  click_row(ui, "a");
  EXPECT_EQ(ui.open_row, "a");
  EXPECT_FALSE(ui.pending_delete || ui.apply_preview);
  click_row(ui, "b");
  EXPECT_EQ(ui.open_row, "b");
  click_row(ui, "b");
  EXPECT_FALSE(ui.open_row);
}

TEST(BrandsActions, DuplicateThenDeleteTwice) {
  KitLibraryFixture kits;
  // Points the Trash at a folder under the fixture's root, so the delete below moves the copy
  // there.
  kits.home.set("CORVELIN_TRASH", (kits.root / "trash").string());
  const std::string acme = kits.kit("Acme");
  kits.kit("Acme 2");  // the copy's first free name is taken
  BrandsUi ui;

  duplicate_kit(ui, kits.library, acme);
  ASSERT_TRUE(ui.open_row);
  const std::string copy = *ui.open_row;
  EXPECT_NE(copy, acme);
  EXPECT_EQ(ui.message, fmt::format("Duplicated as Acme 3 ({}) v1.", copy));
  // No key means that the next refresh_rows has to read, so the copy will show up.
  EXPECT_FALSE(ui.rows_key);
  ASSERT_TRUE(kits.library.manifest(copy));
  EXPECT_EQ(kits.library.manifest(copy)->name, "Acme 3");

  // Kept to show that asking leaves the generation alone and that deleting raises it.
  const std::uint64_t generation = ui.rows_generation;
  delete_step(ui, kits.library, copy);
  EXPECT_EQ(ui.pending_delete, copy);
  EXPECT_TRUE(kits.library.manifest(copy)) << "the first click only asks";
  EXPECT_EQ(ui.rows_generation, generation);
  delete_step(ui, kits.library, copy);
  EXPECT_FALSE(ui.pending_delete);
  EXPECT_FALSE(ui.open_row);
  EXPECT_FALSE(kits.library.manifest(copy));
  ASSERT_TRUE(ui.message);
  EXPECT_NE(ui.message->find("Trash"), std::string::npos) << *ui.message;
  // The delete report is folded into a single line before it becomes the message.
  EXPECT_EQ(ui.message->find('\n'), std::string::npos);
  EXPECT_GT(ui.rows_generation, generation);

  // A kit gone from under the row: its refusal is the message, nothing else moves.
  ui.open_row = "gone";
  duplicate_kit(ui, kits.library, "gone");
  EXPECT_EQ(ui.open_row, "gone");
  // The first call only stores the question and does not look in the library, so the missing kit
  // is refused on the second.
  delete_step(ui, kits.library, "gone");
  delete_step(ui, kits.library, "gone");
  ASSERT_TRUE(ui.message);
  EXPECT_EQ(ui.open_row, "gone");
}

TEST(BrandsActions, EditNewKitAndExportSheet) {
  KitLibraryFixture kits;
  const std::string acme = kits.kit("Acme");
  BrandsUi ui;
  // A null entry is enough, since the test only looks at whether the map was emptied.
  ui.inputs["name"] = nullptr;

  edit_kit(ui, kits.library, acme, nullptr);
  ASSERT_TRUE(ui.sheet);
  EXPECT_TRUE(ui.sheet->saved);
  EXPECT_TRUE(ui.inputs.empty());
  edit_kit(ui, kits.library, "gone", nullptr);
  EXPECT_TRUE(ui.message);
  // An unsaved sheet would have saved false, so this also shows that the sheet was not swapped for
  // a new kit.
  EXPECT_TRUE(ui.sheet->saved) << "the open sheet stays";

  new_kit(ui, nullptr);
  // The sheet from edit_kit is still open at this point; without a library only the message
  // changes.
  EXPECT_EQ(ui.message, std::string(kLibraryUnreachable));
  new_kit(ui, &kits.library);
  ASSERT_TRUE(ui.sheet);
  EXPECT_FALSE(ui.sheet->saved);

  // Export on one row opens the sheet, a second click closes it; a kit that can't be planned shows its error.
  ui.pending_delete = acme;
  toggle_export(ui, kits.library, acme);
  ASSERT_TRUE(ui.export_sheet);
  // get_if gives null when the sheet holds an error text instead of a plan, so the assert below
  // checks for both at once.
  const auto* plan = std::get_if<KitExportResult>(&ui.export_sheet->plan);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->version, 1);
  EXPECT_TRUE(plan->fonts.empty());
  EXPECT_FALSE(ui.pending_delete);
  toggle_export(ui, kits.library, acme);
  EXPECT_FALSE(ui.export_sheet);
  toggle_export(ui, kits.library, "gone");
  ASSERT_TRUE(ui.export_sheet);
  // The error sits in the sheet itself, so the sheet is open although there is no plan.
  EXPECT_TRUE(std::holds_alternative<std::string>(ui.export_sheet->plan));
}

TEST(BrandsActions, ExportThenImportOneMessage) {
  KitLibraryFixture kits;
  const std::string acme = kits.kit("Acme");
  BrandsUi ui;

  ui.busy = true;
  // The sheet's content plays no part here; only whether it is still open is checked.
  ui.export_sheet = ExportSheet{acme, std::string()};
  // The folder "nowhere" is never made, so the file can't be written and the export fails.
  exported(ui, kits::export_kit(kits.library, acme, 1, kits.root / "nowhere" / "Acme.nimbrellokit"));
  EXPECT_FALSE(ui.busy);
  EXPECT_TRUE(ui.export_sheet) << "a failed export keeps the sheet";
  ASSERT_TRUE(ui.message);

  const std::filesystem::path file = kits.root / "Acme.nimbrellokit";
  exported(ui, kits::export_kit(kits.library, acme, 1, file));
  EXPECT_FALSE(ui.export_sheet);
  ASSERT_TRUE(ui.message);
  // Only the start is compared, because the size in the brackets depends on the file written.
  EXPECT_TRUE(ui.message->starts_with(fmt::format("Exported Acme v1 to {} (", file.string()))) << *ui.message;

  // Into another library: the first file is a new kit, the second is not a kit file at all.
  const KitLibrary other(kits.root / "other");
  // The name has a kit file's extension, so it is the content that gets it refused.
  const std::filesystem::path junk = kits.file("notes.nimbrellokit", "not a zip");
  const ImportResults results = import_files(other, {file, junk});
  ASSERT_EQ(results.size(), 2u);
  ASSERT_TRUE(results[0]);
  ASSERT_FALSE(results[1]);
  ui.busy = true;
  imported(ui, results);
  EXPECT_FALSE(ui.busy);
  // The refused file came last but does not take the row from the kit that was imported.
  EXPECT_EQ(ui.open_row, results[0]->kit);
  EXPECT_EQ(ui.last_import->outcome, "refused");
  EXPECT_EQ(ui.last_import->kit, "-");
  // Just the first line of the report goes into the message, followed by a space and the second
  // file's error.
  const std::string first = results[0]->readable_text().substr(0, results[0]->readable_text().find('\n'));
  EXPECT_EQ(ui.message, first + " " + results[1].error().message);

  // The same version again is already there, not an error.
  imported(ui, import_files(other, {file}));
  EXPECT_EQ(ui.last_import->outcome, "alreadyHere");
}

TEST(BrandsActions, DraftNamesAndOutcome) {
  KitLibraryFixture kits;
  Project project = Project::create("Talk");
  // The spaces around the title show that it is trimmed before " kit" is added.
  project.metadata["sv.title"] = "  Launch  ";
  EXPECT_EQ(draft_name(kits.library, project), "Launch kit");
  kits.kit("Launch kit");
  EXPECT_EQ(draft_name(kits.library, project), "Launch kit 2");
  // Without a title the project's name "Talk" is used, and "Talk kit" is still free.
  project.metadata.erase("sv.title");
  EXPECT_EQ(draft_name(kits.library, project), "Talk kit");

  BrandsUi ui;
  ui.drafting = true;
  // Filled in by hand, so no project is measured; drafted only reads the fields.
  KitDraftResult result;
  result.kit = "launch-kit-2";
  result.name = "Launch kit 2";
  result.version = 1;
  result.frames = 12;
  drafted(ui, result);
  EXPECT_FALSE(ui.drafting);
  EXPECT_EQ(ui.open_row, "launch-kit-2");
  EXPECT_EQ(ui.drafted->name, "Launch kit 2");
  EXPECT_EQ(ui.message,
            "Drafted Launch kit 2 v1 from this project: colours from 12 frames and a measured direction. Nothing was "
            "applied.");
  // Comes after a success on purpose: the failure has to replace the message but not the drafted
  // kit.
  drafted(ui, unexpected(ServiceError{"unavailable", "No frames to measure.", std::nullopt}));
  EXPECT_EQ(ui.message, "No frames to measure.");
  EXPECT_EQ(ui.drafted->kit, "launch-kit-2") << "only a new draft replaces the last";
}

// Apply through a real engine service whose standard kit library is the scratch one.
class BrandsApply : public EngineFixture {
 protected:
  void SetUp() override {
    // Set before the base SetUp, so it is in place for whatever that builds. kits_ is a member and
    // so already exists when SetUp runs.
    kits_.home.set("SV_ENGINE_ASSETS_ROOT", kits_.root.string());
    EngineFixture::SetUp();
  }
  KitLibraryFixture kits_;
};

TEST_F(BrandsApply, PreviewThenApplyThenNothingLeft) {
  KitDraft draft;
  draft.name = "Acme";
  // One token gives the kit something the new project lacks, so the first preview has changes to
  // list.
  draft.tokens.emplace("brand.accent", ParamValue::string("#F0562A"));
  const std::string acme = kits_.write(draft);
  BrandsUi ui;

  preview_apply(ui, *service_, acme);
  ASSERT_TRUE(ui.apply_preview);
  const auto* lines = std::get_if<std::vector<std::string>>(&ui.apply_preview->outcome);
  ASSERT_TRUE(lines);
  EXPECT_FALSE(lines->empty());

  const std::string outcome = apply_kit(ui, *service_, acme);
  // Start and end are checked separately, which leaves the label between the quotes open.
  EXPECT_TRUE(outcome.starts_with("Applied kit Acme v1: \"")) << outcome;
  EXPECT_TRUE(outcome.ends_with("\". Undo takes it back.")) << outcome;
  EXPECT_EQ(ui.message, outcome);
  EXPECT_FALSE(ui.apply_preview);

  // The project now has the kit's values, so the change list is empty and the single "nothing"
  // line takes its place.
  preview_apply(ui, *service_, acme);
  EXPECT_EQ(ui.apply_preview->outcome, (std::variant<std::vector<std::string>, std::string>(
                                           std::vector<std::string>{"nothing: the project has all of it already"})));

  preview_apply(ui, *service_, "gone");
  EXPECT_TRUE(std::holds_alternative<std::string>(ui.apply_preview->outcome));
}

}  // namespace
}  // namespace corvelin::app::kit_editor
