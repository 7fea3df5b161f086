// What the kit sheet's cards read from the current draft, and the two pure helpers of the sheet.
#include "app/kit_editor/kit_readouts.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "app/kit_editor/kit_editor.h"
#include "app/kit_editor/kit_rows.h"
#include "app/kit_editor/testing/kit_library_fixture.h"

namespace corvelin::app::kit_editor {
namespace {

namespace fs = std::filesystem;

// Each test writes a draft to the library and opens it again, so the read-outs are checked on a
// kit that went through a save, not on the draft in memory.
class KitReadouts : public ::testing::Test {
 protected:
  // Takes the draft by value because it numbers the name: the first call in a test turns "Type"
  // into "Type 1". Drafts that share a name can then be written to one library in the same test.
  KitEditor opened(KitDraft draft) {
    draft.name += " " + std::to_string(++written_);
    const std::string id = kits.write(draft);
    auto editor = KitEditor::open(kits.library, id, nullptr);
    EXPECT_TRUE(editor) << editor.error();
    return editor ? *editor : KitEditor{};
  }
  static KitDraft with_look(KitLook look) {
    KitDraft draft;
    draft.name = "Look";
    draft.settings.look = std::move(look);
    return draft;
  }

  testing::KitLibraryFixture kits;
  int written_ = 0;
};

TEST_F(KitReadouts, FontsReadTheirTokenWithoutADefault) {
  KitDraft draft;
  draft.name = "Type";
  // The body token holds a number and the captions token is left out, for the two cases that have
  // to read as empty.
  draft.tokens = {{"type.heading", ParamValue::string("Inter")}, {"type.body", ParamValue::number(12)}};
  const KitEditor editor = opened(draft);
  struct Case {
    std::string_view role;
    std::string family;
  };
  // All four cases read the same editor. The empty results show that a missing font isn't filled
  // in from the default tokens.
  for (const Case& c : std::vector<Case>{
           {"heading", "Inter"},
           {"captions", ""},       // no token: no built-in default
           {"body", ""},           // a token that is no text
           {"subtitle", "Inter"},  // an unknown role reads the heading
       }) {
    EXPECT_EQ(editor.font(c.role), c.family) << c.role;
  }
}

TEST_F(KitReadouts, LogosListTheMainOneFirstAndMarkWhatWasAdded) {
  KitDraft draft;
  draft.name = "Acme";
  // The font between the two logos has to be left out of the list, and the main logo comes last so
  // that moving it to the front can be seen.
  draft.files = {{kits.picture("mark.png", 1, 1, 1), "logos/mark.png"},
                 {kits.font("Brand.ttf"), "fonts/Brand.ttf"},
                 {kits.picture("word.png", 2, 2, 2), "logos/word.png"}};
  draft.logo = "word.png";
  KitEditor saved = opened(draft);
  const fs::path added = kits.picture("new.png", 3, 3, 3);
  // Added after the kit was opened, so the logo is in the pending edit and not in the saved
  // version.
  saved.add_logo(added);

  KitEditor fresh;
  // The name matters: a nameless new kit makes no valid draft, and the fallback has no files, so
  // the logo added next wouldn't be listed.
  fresh.edit.name = "Fresh";
  fresh.add_logo(kits.picture("first.png", 4, 4, 4));

  struct Case {
    std::string name;
    const KitEditor* editor;
    std::vector<std::string> items;  // name, then "*" for the main one and "+" for an added one
  };
  // In the first case "mark.png" stays ahead of "new.png", as only the main logo moves. In the
  // second, nobody chose a main logo, yet the only one is marked as such.
  for (const Case& c : std::vector<Case>{
           {"saved, with a logo added", &saved, {"word.png*", "mark.png", "new.png+"}},
           {"never saved: the first logo is the main one", &fresh, {"first.png*+"}},
       }) {
    std::vector<std::string> items;
    for (const LogoItem& item : c.editor->logos())
      items.push_back(item.name + (item.main ? "*" : "") + (item.added ? "+" : ""));
    EXPECT_EQ(items, c.items) << c.name;
  }
  const std::vector<LogoItem> items = saved.logos();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2].path, added) << "an added logo is where the person picked it";
  // The saved logo is read from the library's copy, not from the picture the draft was written
  // with.
  EXPECT_TRUE(items[0].path.string().starts_with(kits.library.root().string())) << items[0].path;
}

TEST_F(KitReadouts, SoundRowsListTheSixSlotsThenOwnSounds) {
  KitDraft quiet;
  quiet.name = "Quiet";
  std::vector<std::string> rows;
  // The rows hold their own strings and paths, so they stay valid after the temporary editor is
  // gone.
  for (const SoundRow& row : opened(quiet).sounds())
    rows.push_back(fmt::format("{}/{}/{}/{}{}{}", row.role, row.label, row.level, row.file.value_or("-"),
                               row.changed ? " changed" : "", row.own ? " own" : ""));
  // A kit without sounds still lists all six slots, with "-" for the missing file. Only the music
  // bed has a default level other than 0.
  EXPECT_EQ(rows, (std::vector<std::string>{"intro/Intro sting/0/-", "outro/Outro sting/0/-", "bed/Music bed/-18/-",
                                            "whoosh/Whoosh/0/-", "pop/Pop/0/-", "tick/Tick/0/-"}));

  KitDraft sounding;
  sounding.name = "Sounding";
  sounding.files = {{kits.file("bed.m4a"), "sounds/bed.m4a"}, {kits.file("sound-1.wav"), "sounds/sound-1.wav"}};
  // The bed is set to -12 and not to its default of -18, so a row that ignored the kit's own level
  // would fail below.
  sounding.settings.sounds =
      std::map<std::string, KitSound>{{"bed", {"sounds/bed.m4a", -12}}, {"sound-1", {"sounds/sound-1.wav", 0}}};
  KitEditor editor = opened(sounding);
  // Set through the editor after opening, which makes "intro" the one slot with a pending file.
  editor.set_sound_file("intro", kits.file("hello.wav"));
  ASSERT_EQ(editor.error, std::nullopt);
  const std::vector<SoundRow> listed = editor.sounds();
  // Six built-in slots and one sound of the kit's own, which comes last at index 6.
  ASSERT_EQ(listed.size(), 7u);
  EXPECT_EQ(listed[6].role, "sound-1");
  EXPECT_TRUE(listed[6].own);
  EXPECT_FALSE(listed[6].changed);
  // Index 2 is the bed, as the slots come in the order intro, outro, bed.
  EXPECT_EQ(listed[2].file, "bed.m4a");
  EXPECT_EQ(listed[2].level, -12);
  EXPECT_FALSE(listed[2].changed) << "the saved file";
  ASSERT_TRUE(listed[2].path);
  EXPECT_EQ(file_name(*listed[2].path), "bed.m4a");
  EXPECT_EQ(listed[0].file, "hello.wav");
  // The saved kit had no intro, and the edit sets its file; either is enough to mark the row as
  // changed.
  EXPECT_TRUE(listed[0].changed) << "a file set in this edit";
}

TEST_F(KitReadouts, TheLooksPartsAndTheirFallbacks) {
  KitLook full;
  LayoutBubble camera;
  camera.shape = LayoutShape::circle;
  camera.center = Point{0.2, 0.3};
  full.camera = camera;
  // Centre and scale both differ from the fallback of 0.5, 0.5 and 1.0 checked below, so a
  // fallback can't pass for a value that was read.
  full.screen = ScreenPlacement{Point{0.4, 0.5}, 0.8};
  full.defaultLayout = LayoutChoice{std::string("side-by-side"), std::nullopt, std::nullopt};
  full.aspect = CanvasAspect::ratio9x16;
  const KitEditor looked = opened(with_look(full));
  EXPECT_EQ(looked.bubble(), camera);
  EXPECT_EQ(looked.screen(), (ScreenPlacement{Point{0.4, 0.5}, 0.8}));
  EXPECT_EQ(looked.layout(), "side-by-side");
  EXPECT_EQ(looked.aspect(), CanvasAspect::ratio9x16);

  KitDraft bare;
  bare.name = "Bare";
  KitLook choice_without_preset;
  // The look has a default layout here, but one that names no preset, so `layout` has to check
  // both steps.
  choice_without_preset.defaultLayout = LayoutChoice{};
  // Three ways to have nothing to show: no look, a look with no parts, and a layout without a
  // preset. They all have to give the same fallbacks.
  for (const KitEditor& editor :
       {opened(bare), opened(with_look(KitLook{})), opened(with_look(choice_without_preset))}) {
    EXPECT_EQ(editor.bubble(), LayoutBubble::defaults());
    EXPECT_EQ(editor.screen(), (ScreenPlacement{Point{0.5, 0.5}, 1.0}));
    EXPECT_EQ(editor.layout(), std::nullopt);
    EXPECT_EQ(editor.aspect(), std::nullopt);
    EXPECT_EQ(editor.backdrop(), (std::pair<std::string_view, std::string>{"none", ""}));
    EXPECT_TRUE(editor.direction().sections().empty());
  }
}

TEST_F(KitReadouts, BackdropKindAndDetail) {
  struct Case {
    CanvasBackdrop backdrop;
    std::string_view kind;
    std::string detail;
  };
  // A colour channel of 16.0 / 255 is 10 in hex and 20.0 / 255 is 14, hence "#101014". The custom
  // gradient's 90 and the picture's 0.2 don't appear in the detail.
  for (const Case& c : std::vector<Case>{
           {{CanvasBackdrop::None{}}, "none", ""},
           {{CanvasBackdrop::Solid{RGBA{16.0 / 255, 16.0 / 255, 20.0 / 255, 1}}}, "solid", "#101014"},
           {{CanvasBackdrop::Gradient{"graphite"}}, "gradient", "graphite"},
           {{CanvasBackdrop::GradientCustom{RGBA{0, 0, 0, 1}, RGBA{1, 1, 1, 1}, 90}}, "gradient", "#000000→#FFFFFF"},
           {{CanvasBackdrop::Image{"backdrops/desk.png", 0.2}}, "picture", "backdrops/desk.png"},
       }) {
    KitLook look;
    CanvasStyle canvas;
    canvas.backdrop = c.backdrop;
    look.canvas = canvas;
    // The editor is a temporary, but the kind refers to a string literal and the detail is an
    // owned string, so both can be checked after it is gone.
    const auto [kind, detail] = opened(with_look(look)).backdrop();
    EXPECT_EQ(kind, c.kind) << c.detail;
    EXPECT_EQ(detail, c.detail) << c.kind;
  }
}

TEST_F(KitReadouts, TheVersionLine) {
  KitDraft draft;
  draft.name = "Acme";
  const std::string id = kits.write(draft);
  // Writing the same draft to the same id adds a version each time, even though nothing in it
  // changed.
  kits.write(draft, id);
  kits.write(draft, id);  // v3
  auto clean = KitEditor::open(kits.library, id, nullptr);
  ASSERT_TRUE(clean);
  // A copy, so the saved and the pending line start from the same version 3 and differ only by the
  // rename.
  KitEditor pending = *clean;
  pending.set_name("Acme Two");
  KitEditor fresh;
  fresh.edit.name = "Fresh";
  EXPECT_EQ(fresh.version_line(), "new kit · v1 when saved");
  EXPECT_EQ(clean->version_line(), "v3 · saved");
  // The next version's number is shown, but nothing is written until the kit is saved.
  EXPECT_EQ(pending.version_line(), "v3 → v4 · not saved");
}

TEST(KitSheetHelpers, DirectionHintsMatchTheHeadingExactly) {
  struct Case {
    std::string_view heading;
    std::string_view hint;
  };
  // "pace" differs only in case and "B roll" only in its hyphen: a near match gives no hint, just
  // as an empty heading doesn't.
  for (const Case& c : std::vector<Case>{
           {"Pace", "how fast it moves: words per minute, how long a thought stays on screen"},
           {"B-roll", "what B-roll looks like, and how much of the runtime"},
           {"Don't", "what never does"},
           {"pace", ""},
           {"B roll", ""},
           {"", ""},
       }) {
    EXPECT_EQ(direction_hint(c.heading), c.hint) << c.heading;
  }
}

TEST(KitSheetHelpers, MotionProgressEasesThePreview) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string_view ease;
    double speed;
    double elapsed;
    double progress;
  };
  // A worked case: easeOut at 0.3 s of 0.6 s has p = 0.5, and 1 - 0.5³ = 0.875. The times -1 and 5
  // lie outside the move and are held to its two ends.
  for (const Case& c : std::vector<Case>{
           {"easeOut", 1.0, 0.3, 0.875},
           {"linear", 1.0, 0.3, 0.5},
           {"easeIn", 1.0, 0.3, 0.125},
           {"linear", 10, 0.075, 0.5},  // held to speed 4: 0.15 s long
           {"linear", 0.01, 1.2, 0.5},  // held to speed 0.25: 2.4 s long
           {"linear", 1.0, -1, 0},
           {"linear", 1.0, 5, 1},
           {"easeInOut", 1.0, 0.15, 0.0625},  // p = 0.25: 4 p³
           {"easeInOut", 1.0, 0.45, 0.9375},  // p = 0.75: 1 - (2 - 2p)³ / 2
           {"easeInOut", 1.0, 0.3, 0.5},      // the halves meet
           {"spring", 1.0, 0.15, 0.0625},     // any other name eases in and out
           {"linear", nan, 0.3, 0.5},
           {"linear", 1.0, nan, 0},
       }) {
    // The small tolerance allows for rounding in the divisions. A NaN that got through would fail
    // too, because no comparison with NaN holds.
    EXPECT_NEAR(motion_progress(c.ease, c.speed, c.elapsed), c.progress, 1e-12)
        << c.ease << " speed " << c.speed << " at " << c.elapsed;
  }
}

}  // namespace
}  // namespace corvelin::app::kit_editor
