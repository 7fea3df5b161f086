/*
 * Checks the sheet's rules against real KitEditors and a library on disk supplied by a fixture.
 * Tests on KitSheetRules open or create kits through its helpers and then compare labels, pending
 * edits, log lines and BrandsUi state; those under KitSheetTexts need no library and check plain
 * values. Many are tables of cases, with the input attached to the expectation so that a failure
 * tells which row broke. Exact log text is checked by capturing stderr around the call under test.
 */
#include "app/kit_editor/kit_sheet_rules.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/kit_editor/testing/kit_library_fixture.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::kit_editor {
namespace {

class KitSheetRules : public ::testing::Test {
 protected:
  // The kit's latest version, read as the sheet opens it.
  KitEditor opened(const std::string& kit) {
    // A kit that fails to open is recorded as a failure, and an empty editor comes back so that
    // the error result isn't dereferenced.
    auto editor = KitEditor::open(kits.library, kit, nullptr);
    EXPECT_TRUE(editor) << editor.error();
    return editor ? *editor : KitEditor{};
  }
  // A kit at version 3.
  std::string three() {
    // The kit starts at version 1 and each of the two empty drafts written over it adds one.
    const std::string kit = kits.kit("Harbor");
    kits.write(KitDraft{}, kit);
    kits.write(KitDraft{}, kit);
    return kit;
  }
  // A new, unsaved kit. The log output of creating it is captured and thrown away to keep it out
  // of the test's output. GoogleTest allows one stderr capture at a time, so call this before a
  // test starts its own.
  KitEditor made() {
    ::testing::internal::CaptureStderr();
    KitEditor editor = KitEditor::create(kits.library);
    (void)::testing::internal::GetCapturedStderr();
    return editor;
  }

  // GoogleTest builds a new fixture object for each test, so kits written by one test aren't seen
  // by the next through this member.
  testing::KitLibraryFixture kits;
};

TEST_F(KitSheetRules, TheSaveButtonAndTheVersionLineFollowWhatIsPending) {
  const KitEditor fresh = made();
  KitEditor unchanged = opened(three());
  // Copied before the token is set, so the two editors differ in the pending edit alone and the
  // row with "Saved" still has nothing pending.
  KitEditor changed = unchanged;
  ASSERT_TRUE(changed.set_token("brand.accent", "#112233"));
  struct Case {
    const KitEditor* editor;
    SaveButton button;
    std::string line;
    std::string_view heading;
  };
  for (const Case& c : std::vector<Case>{
           {&fresh, {"Save v1", true}, "new kit · v1 when saved", "Save makes"},
           {&unchanged, {"Saved", false}, "v3 · saved", "Save changes"},
           {&changed, {"Save v4", true}, "v3 → v4 · not saved", "Save changes"},
       }) {
    EXPECT_EQ(save_button(*c.editor), c.button) << c.line;
    EXPECT_EQ(c.editor->version_line(), c.line);
    EXPECT_EQ(summary_heading(*c.editor), c.heading) << c.line;
  }
}

TEST_F(KitSheetRules, TheSummaryShowsFourteenLinesThenHowManyMore) {
  const auto numbered = [](std::size_t n) {
    std::vector<std::string> lines;
    for (std::size_t i = 1; i <= n; ++i) lines.push_back("change " + std::to_string(i));
    return lines;
  };
  EXPECT_EQ(summary_lines({}), std::vector<std::string>{"Nothing yet."});
  const std::vector<std::string> fourteen = summary_lines(numbered(14));
  // Fatal on purpose: front() and back() on an empty vector would be undefined.
  ASSERT_EQ(fourteen.size(), 14u);
  EXPECT_EQ(fourteen.front(), "· change 1");
  EXPECT_EQ(fourteen.back(), "· change 14");
  const std::vector<std::string> sixteen = summary_lines(numbered(16));
  // Fourteen bullets and the closing line make 15; index 13 is the last bullet, so changes 15 and
  // 16 are the "2 more".
  ASSERT_EQ(sixteen.size(), 15u);
  EXPECT_EQ(sixteen[13], "· change 14");
  EXPECT_EQ(sixteen.back(), "and 2 more");
}

TEST(KitSheetTexts, TheSaveMessageSwapsItsEndingsAndTheProjectNote) {
  struct Case {
    bool was_new;
    std::int64_t staying;
    std::string message;
  };
  // The first row shows that a new kit gets no tail even when the count is 3, and the -1 row that
  // a count below zero is treated like none. Counts 1 and 2 cover both forms of the noun and the
  // verb.
  for (const Case& c : std::vector<Case>{
           {true, 3, "Saved Harbor v1."},
           {false, 0, "Saved Harbor v4."},
           {false, -1, "Saved Harbor v4."},
           {false, 1, "Saved Harbor v4. 1 project stays on the version before until updated."},
           {false, 2, "Saved Harbor v4. 2 projects stay on the version before until updated."},
       }) {
    EXPECT_EQ(save_message("Harbor", c.was_new ? 1 : 4, c.was_new, c.staying), c.message);
  }
  EXPECT_EQ(project_note(KitNotice{"Launch", 2}),
            "Launch stays on v2 until you update it: after saving, the project chip offers Update.");
}

TEST_F(KitSheetRules, CommittingAFieldChangesOnlyWhatDiffers) {
  const std::string kit = kits.kit("Harbor");
  const KitEditor base = opened(kit);
  // Read from the kit, not spelt out, so the rows that retype the accent hold whatever colour the
  // kit starts with.
  const std::string accent = token_text(base.current().tokens, "brand.accent");
  struct Case {
    std::string field;
    std::string text;
    bool changes;
    std::optional<std::string> error;
  };
  // Rows with `changes` false and no error are texts that mean the current value, or a field name
  // the function doesn't know. An empty name and an unreadable colour also leave the edit empty,
  // but must set the error.
  const std::vector<Case> cases = {
      {"name", "  Harbor  ", false, std::nullopt},
      {"name", "", false, "A kit needs a name."},
      {"token:brand.accent", " " + to_lower(accent) + " ", false, std::nullopt},
      {"token:brand.accent", "##" + accent.substr(1), false, std::nullopt},
      {"token:brand.accent", "#112233", true, std::nullopt},
      {"backdrop-colour", " #101014", true, std::nullopt},
      {"backdrop-colour", "101014", true, std::nullopt},
      {"backdrop-colour", "blue", false, "blue isn't a colour like #101014."},
      {"backdrop-colour", "синий", false, "синий isn't a colour like #101014."},
      {"colour", "#101014", false, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each row starts from its own copy, so neither a pending edit nor an error carries over from
    // the row before.
    KitEditor editor = base;
    commit_field(editor, c.field, c.text);
    EXPECT_EQ(!editor.edit.is_empty(), c.changes) << c.field << " " << c.text;
    EXPECT_EQ(editor.error, c.error) << c.field << " " << c.text;
  }
  // Odd text reaches the model, which takes it or says why; it never goes unanswered.
  for (const auto& [field, text] :
       std::vector<std::pair<std::string, std::string>>{{"name", "Harbor\nNorth"},
                                                        {"name", std::string(10000, 'x')},
                                                        {"token:brand.accent", std::string(100, '#') + "112233"}}) {
    KitEditor editor = base;
    commit_field(editor, field, text);
    // Either outcome passes; what fails is text that leaves neither an edit nor an error behind.
    EXPECT_TRUE(!editor.edit.is_empty() || editor.error) << field;
  }
  KitEditor backdrop = base;
  commit_field(backdrop, "backdrop-colour", "101014");
  // The "#" missing from the typed text is present in the stored colour.
  EXPECT_EQ(backdrop.edit.backdrop, KitBackdrop{KitBackdrop::Solid{"#101014"}});

  // A new kit without a name takes none from an empty field; one with a name keeps it untrimmed to the model.
  KitEditor fresh = made();
  // With no pending name and no saved kit there is no current name to compare with, which is the
  // one case where blank text is ignored instead of refused.
  fresh.edit.name.reset();
  commit_field(fresh, "name", "   ");
  EXPECT_EQ(fresh.edit.name, std::nullopt);
  EXPECT_EQ(fresh.error, std::nullopt);
  commit_field(fresh, "name", " Harbor ");
  // The spaces typed around the name reach set_name, and it is the model that drops them.
  EXPECT_EQ(fresh.edit.name, "Harbor");
}

TEST(KitSheetTexts, DirectionTextsSetOnlyWhatTheyChange) {
  EXPECT_FALSE(direction_sets("Brisk", "Brisk   "));
  EXPECT_FALSE(direction_sets("Brisk", "\n Brisk\t"));
  // The run of spaces is now inside the text, so trimming leaves it and the texts differ.
  EXPECT_TRUE(direction_sets("Brisk", "Brisk   x"));
  EXPECT_TRUE(direction_sets("", "Slow"));
  EXPECT_FALSE(direction_sets("", "   "));
}

TEST(KitSheetTexts, VoiceBarsDefaultsRangesAndTexts) {
  struct Case {
    VoiceStepKind kind;
    double amount;
    std::string_view label;
    TargetRange range;
  };
  for (const Case& c : std::vector<Case>{
           {VoiceStepKind::deEss, 0.5, "Amount", {-40, 0}},
           {VoiceStepKind::leveler, 0.5, "Amount", {-40, -10}},
           {VoiceStepKind::denoise, 1.0, "Amount", {-40, 0}},
           {VoiceStepKind::eq, 1.0, "Strength", {-40, 0}},
           {VoiceStepKind::loudness, 1.0, "Amount", {-40, -5}},
       }) {
    VoiceStep step;
    step.type = c.kind;
    // An automatic strength holds no amount, so the value falls back to the kind's default.
    step.strength = VoiceStrength::automatic();
    EXPECT_EQ(voice_amount_value(step), c.amount) << word_of(c.kind);
    EXPECT_EQ(voice_amount_label(c.kind), c.label);
    EXPECT_EQ(voice_target_range(c.kind), c.range) << word_of(c.kind);
  }
  VoiceStep own;
  own.type = VoiceStepKind::leveler;
  own.strength = VoiceStrength::amount(0.3);
  // An explicit amount wins over the 0.5 a leveler would otherwise show.
  EXPECT_EQ(voice_amount_value(own), 0.3);
  EXPECT_EQ(percent_text(0.5), "50%");
  EXPECT_EQ(percent_text(1.0), "100%");
  // 0.337 times 100 is 33.7, which rounds to 34 and is stored as 0.34.
  EXPECT_EQ(stored_amount(0.337), 0.34);
  EXPECT_EQ(stored_amount(1.2), 1.0);
  EXPECT_EQ(stored_amount(-0.2), 0.0);
  EXPECT_EQ(stored_amount(std::numeric_limits<double>::quiet_NaN()), 0.0);
  EXPECT_EQ(target_text(-20, "LUFS"), "-20.0 LUFS");
  // -12.25 is exact in binary, so it is a true tie, and formatting picks the even digit: -12.2,
  // not -12.3.
  EXPECT_EQ(target_text(-12.25, "dB"), "-12.2 dB");
}

TEST_F(KitSheetRules, SavingANewKitThenAgainAndARefusal) {
  BrandsUi ui;
  ui.sheet = made();
  ui.sheet->set_name("Harbor");
  // A null entry is enough, since the test looks only at whether the map is emptied.
  ui.inputs["name"] = nullptr;
  const std::uint64_t generation = ui.rows_generation;
  ::testing::internal::CaptureStderr();
  save_step(ui, kits.library);
  // The whole captured text is compared, so a successful save must log this one line and nothing
  // else.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "corvelin-app: brands: Saved Harbor v1.\n");
  EXPECT_EQ(ui.message, "Saved Harbor v1.");
  ASSERT_TRUE(ui.sheet && ui.sheet->saved);
  EXPECT_EQ(ui.open_row, ui.sheet->saved->manifest.id);
  EXPECT_TRUE(ui.inputs.empty());
  EXPECT_EQ(save_button(*ui.sheet), (SaveButton{"Saved", false}));
  EXPECT_EQ(ui.rows_generation, generation + 1);
  // Together with the raised generation, the cleared key is how the state asks for the rows to be
  // read again.
  EXPECT_EQ(ui.rows_key, std::nullopt);

  // A change saved over a library that went away: logged, the change kept, the rows read again.
  ASSERT_TRUE(ui.sheet->set_token("brand.accent", "#112233"));
  const KitEdit pending = ui.sheet->edit;
  // Removing the library's root folder is what makes the next save fail.
  std::filesystem::remove_all(kits.library.root());
  ::testing::internal::CaptureStderr();
  save_step(ui, kits.library);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(log.starts_with("corvelin-app: kit editor: save refused: ")) << log;
  EXPECT_EQ(ui.sheet->edit, pending);
  // Still the first save's message: a refusal goes to the log and leaves the message alone.
  EXPECT_EQ(ui.message, "Saved Harbor v1.");
  EXPECT_EQ(ui.rows_generation, generation + 2);

  // Without a kit editor, nothing.
  ui.sheet.reset();
  save_step(ui, kits.library);
  EXPECT_EQ(ui.rows_generation, generation + 2);
}

TEST_F(KitSheetRules, ClosingDropsEverythingTheSheetHeld) {
  BrandsUi ui;
  // Every part of the sheet's state is filled before closing, so a reset left out of close_sheet
  // would show below. `message` is filled too, but belongs to the Brands state outside the sheet
  // and must survive.
  ui.sheet = made();
  ui.sheet->set_name("Unsaved");
  ui.inputs["name"] = nullptr;
  ui.areas["Pace"] = nullptr;
  ui.font_pick = FontPick{"heading", nullptr, nullptr};
  ui.sound = SoundPreview{"intro", 2, nullptr};
  ui.bar_drag = BarDrag{"speed", 0.25, 4, nullptr};
  ui.message = "kept";
  ::testing::internal::CaptureStderr();
  close_sheet(ui);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "corvelin-app: kit editor: closed\n");
  EXPECT_FALSE(ui.sheet || ui.font_pick || ui.sound || ui.bar_drag);
  EXPECT_TRUE(ui.inputs.empty() && ui.areas.empty());
  EXPECT_EQ(ui.message, "kept");
}

}  // namespace
}  // namespace corvelin::app::kit_editor
