/*
 * Checks the wording, filtering and arithmetic behind the Brands tab, mostly as tables that pair
 * an input with the expected result. Loops print the case's input on failure, since the line
 * number alone would not tell which row broke. named_row supplies the kit rows, and BackdropChips
 * works on a KitEditor in memory. Only ExportStartFolder touches the disk, in a scratch home that
 * it fills step by step.
 */
#include "app/kit_editor/brands.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/files/testing/scratch_home.h"
#include "core/kit/kit_tokens.h"

namespace corvelin::app::kit_editor {
namespace {

// The version is fixed at 3; the apply_label cases count on it.
KitRow named_row(std::string name, std::string id = "k") {
  KitRow r;
  r.id = std::move(id);
  r.name = std::move(name);
  r.version = 3;
  return r;
}

TEST(BrandsTexts, MarkNamesAndRowLabels) {
  // Each character is replaced by itself, so the colon and the space after it give two
  // underscores.
  EXPECT_EQ(mark_name("My Kit: Two"), "My_Kit__Two");
  EXPECT_EQ(mark_name("Acme"), "Acme");
  EXPECT_EQ(mark_name(""), "");

  struct Case {
    bool here;
    std::optional<std::int64_t> pinned;
    std::string_view label;
  };
  // "Apply again" needs both: the project follows this kit, and its pinned version equals the
  // row's 3. Pinned at 2, the label goes back to "Apply".
  for (const Case& c : {Case{true, 3, "Apply again"}, Case{true, 2, "Apply"}, Case{false, std::nullopt, "Apply"}}) {
    KitRow r = named_row("Acme");
    r.here = c.here;
    r.project_version = c.pinned;
    // Prints -1 for a case without a pinned version.
    EXPECT_EQ(apply_label(r), c.label) << c.pinned.value_or(-1);
  }

  // The counts 0, 1 and 3 cover the three wordings: unused, singular and plural.
  EXPECT_EQ(delete_question(0, "Acme"), "Move Acme to the Trash? Every version goes; nothing uses it.");
  EXPECT_EQ(delete_question(1, "Acme"),
            "1 project is on Acme: they keep drawing from their own copies, but can't update from it. Delete anyway?");
  EXPECT_EQ(delete_question(3, "Acme"),
            "3 projects are on Acme: they keep drawing from their own copies, but can't update from it. Delete "
            "anyway?");

  EXPECT_TRUE(on_entries({}).empty());
  EXPECT_EQ(on_entries({{"Talk", 2}, {"Demo", 10}}), (std::vector<std::string>{"Talk (v2)", "Demo (v10)"}));
}

TEST(BrandsTexts, FilterKeepsOrderAndMatchesNamesOnly) {
  // The second row has "acme" only in its id, so it would show up if ids were searched.
  const std::vector<KitRow> rows = {named_row("Acme Stills", "a"), named_row("Plain", "acme-id"),
                                    named_row("Zeta ACME", "z")};
  const auto names = [](const std::vector<KitRow>& kept) {
    std::vector<std::string> out;
    for (const KitRow& r : kept) out.push_back(r.name);
    return out;
  };
  struct Case {
    std::string_view search;
    std::vector<std::string> kept;
  };
  // A blank search keeps every row. "  ACME " is trimmed and matches in any case, so it finds both
  // "Acme Stills" and "Zeta ACME".
  for (const Case& c :
       {Case{"", {"Acme Stills", "Plain", "Zeta ACME"}}, Case{"   \t", {"Acme Stills", "Plain", "Zeta ACME"}},
        Case{"  ACME ", {"Acme Stills", "Zeta ACME"}}, Case{"stills", {"Acme Stills"}}, Case{"-id", {}}}) {
    EXPECT_EQ(names(filter_rows(rows, c.search)), c.kept) << c.search;
  }
}

TEST(BrandsTexts, GraphicsOptionsForEveryToken) {
  struct Case {
    std::string_view key;
    std::vector<std::string> ids;
    std::vector<std::string> labels;
  };
  // The cases stand in the order of kGraphicsTokens, because the loop pairs them by index. A new
  // token needs its row at the same position.
  const std::vector<Case> cases = {
      {"graphics.surface", {"solid", "glass", "bold"}, {"Solid", "Glass", "Bold"}},
      {"graphics.radius", {"0", "8", "16", "24", "32", "48"}, {"0 px", "8 px", "16 px", "24 px", "32 px", "48 px"}},
      {"graphics.strokeWidth", {"0", "1", "2", "4"}, {"0 px", "1 px", "2 px", "4 px"}},
      {"graphics.strokeColor", {"accent", "text", "background"}, {"Accent", "Text", "Background"}},
      {"graphics.shadow", {"none", "soft", "lifted"}, {"None", "Soft", "Lifted"}},
      {"graphics.lowerThird", {"bar", "card", "underline", "minimal"}, {"Bar", "Card", "Underline", "Minimal"}},
      {"graphics.motion", {"own", "fade", "slide", "wipe"}, {"Own", "Fade", "Slide", "Wipe"}},
      {"graphics.glassBlur", {"8", "16", "24", "32", "48"}, {"8 px", "16 px", "24 px", "32 px", "48 px"}},
  };
  // Stops the test on a different count, so the loop can't index past the end of either list.
  ASSERT_EQ(cases.size(), kGraphicsTokens.size());
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const GraphicsToken& token = kGraphicsTokens[n];
    ASSERT_EQ(token.name, cases[n].key);
    std::vector<std::string> ids, labels;
    for (const GraphicsOption& option : graphics_options(token)) {
      ids.push_back(option.id);
      labels.push_back(option.label);
    }
    EXPECT_EQ(ids, cases[n].ids) << token.name;
    EXPECT_EQ(labels, cases[n].labels) << token.name;
  }
  // Sizes set numbers, words set texts.
  EXPECT_EQ(graphics_options(kGraphicsTokens[1]).front().value, ParamValue::number(0));
  EXPECT_EQ(graphics_options(kGraphicsTokens[0]).front().value, ParamValue::string("solid"));
  // The suffix is what follows "graphics.".
  EXPECT_EQ(graphics_suffix("graphics.lowerThird"), "lowerThird");
}

TEST(BrandsTexts, GraphicsValuesReadOut) {
  EXPECT_TRUE(graphics_values(Tokens{}).empty());
  Tokens overrides;
  // Put in as shadow, then radius, but read out with radius first: the list is ordered by key, not
  // by insertion. The number 16 is written without decimals.
  overrides.values.emplace("graphics.shadow", ParamValue::string("lifted"));
  overrides.values.emplace("graphics.radius", ParamValue::number(16));
  EXPECT_EQ(graphics_values(overrides), (std::vector<std::string>{"graphics.radius=16", "graphics.shadow=lifted"}));
}

TEST(BrandsTexts, ColoursAndSwatches) {
  struct Case {
    std::string_view hex;
    std::uint32_t rgb;
  };
  // The leading # is optional, and of eight digits the last two are dropped, so "#F0562A80" still
  // gives 0xF0562A. Anything else, such as five digits or a colour word, gives 0.
  for (const Case& c : {Case{"#F0562A", 0xF0562A}, Case{"f0562a", 0xF0562A}, Case{"#F0562A80", 0xF0562A},
                        Case{"red", 0}, Case{"", 0}, Case{"#12345", 0}})
    EXPECT_EQ(swatch_rgb(c.hex), c.rgb) << c.hex;

  EXPECT_EQ(kit_colour_label("brand.accentBright", "#FF8855"), "accentBright #FF8855");
  // A doubled prefix goes completely. In the next case nothing is left of the name, but the space
  // before the colour stays.
  EXPECT_EQ(kit_colour_label("brand.brand.accentDeep", "#802000"), "accentDeep #802000");
  EXPECT_EQ(kit_colour_label("brand.", "x"), " x");
}

TEST(BrandsTexts, BarPressArithmetic) {
  struct Case {
    double left, width, x;
    double value;
  };
  // A bar from 0 to 2 at 100..200; a zero-width bar counts as 1 px wide.
  for (const Case& c : {Case{100, 100, 150, 1}, Case{100, 100, 40, 0}, Case{100, 100, 260, 2}, Case{100, 100, 100, 0},
                        Case{100, 0, 101, 2}, Case{100, 0, 100, 0}}) {
    // A press at 150 is halfway along the bar: (150 - 100) / 100 * 2 = 1. Presses at 40 and 260
    // lie outside and are held to the ends, 0 and 2. With zero width, 101 is one whole pixel along
    // and gives 2.
    EXPECT_DOUBLE_EQ(bar_value(c.left, c.width, c.x, 0, 2), c.value) << c.left << " " << c.width << " " << c.x;
  }
}

TEST(BrandsTexts, BackdropChips) {
  struct Case {
    std::string_view kind;
    std::optional<KitBackdrop> after;
    bool error_kept;
  };
  // A different gradient from the one the chip sets, so the test can tell a replaced backdrop from
  // one left alone.
  const KitBackdrop before{KitBackdrop::Gradient{"sunrise"}};
  const std::vector<Case> cases = {
      {"none", KitBackdrop{KitBackdrop::None{}}, false},
      {"solid", KitBackdrop{KitBackdrop::Solid{"#101014"}}, false},
      {"gradient", KitBackdrop{KitBackdrop::Gradient{"midnight"}}, false},
      {"picture", before, true},
      {"stripes", before, true},
  };
  for (const Case& c : cases) {
    KitEditor editor;
    editor.edit.backdrop = before;
    // Shows that a chip which sets a backdrop also clears the earlier error, while "picture" and
    // the unknown "stripes" leave both as they were.
    editor.error = "earlier refusal";
    // The last argument is the colour that the "solid" chip uses; the other kinds do not show it.
    press_backdrop(editor, c.kind, "#101014");
    EXPECT_EQ(editor.edit.backdrop, c.after) << c.kind;
    EXPECT_EQ(editor.error.has_value(), c.error_kept) << c.kind;
  }
}

TEST(BrandsTexts, ExportStartFolder) {
  ScratchHome scratch("brands-start");
  const std::filesystem::path home = scratch.root() / "home";
  // Names a folder that does not exist yet. The folders are made one at a time below, so each step
  // shows the next choice: home, then Desktop, then the named one.
  const std::string dirs = "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n";
  EXPECT_EQ(export_start_folder(home, dirs), home) << "no desktop folder at all";
  std::filesystem::create_directories(home / "Desktop");
  EXPECT_EQ(export_start_folder(home, dirs), home / "Desktop") << "the named one does not exist";
  std::filesystem::create_directories(home / "Bureau");
  EXPECT_EQ(export_start_folder(home, dirs), home / "Bureau");
  // Without the settings text "Bureau" is not considered, even though it exists by now.
  EXPECT_EQ(export_start_folder(home, std::nullopt), home / "Desktop");
  // An empty home gives an empty path, not one relative to the working folder.
  EXPECT_EQ(export_start_folder("", dirs), std::filesystem::path());
}

}  // namespace
}  // namespace corvelin::app::kit_editor
