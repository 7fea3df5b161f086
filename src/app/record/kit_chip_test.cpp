/*
 * Builds RoomKit values in memory, with no library or files behind them, and checks the plain
 * values derived from them: the chip's face, the menu's rows, the font files still to hand over
 * and the log text for new prompter colours. Small builders fill in kits and versions, and a
 * flattening helper turns a menu into one string, so a table of cases can state a whole menu in a
 * word or two. The font test depends on the order of its calls, because the RoomKit remembers
 * which files it has handed out.
 */
#include "app/record/kit_chip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin::app::record {
namespace {

// The last three colours are fixed, so a test that expects a row's swatches has to name just the
// accent it passed in.
kit_editor::KitRow row(std::string id, std::string name, std::int64_t version, std::string accent) {
  kit_editor::KitRow r;
  r.id = std::move(id);
  r.name = std::move(name);
  r.version = version;
  r.accent = std::move(accent);
  r.background = "#101010";
  r.surface = "#202020";
  r.text = "#F0F0F0";
  return r;
}

// Fills in the manifest fields and leaves the rest of the version at its defaults, which is enough
// for a chosen kit's label such as "Kit Acme v2".
KitVersion version_of(std::string id, std::string name, std::int64_t version) {
  KitVersion v;
  v.manifest.id = std::move(id);
  v.manifest.name = std::move(name);
  v.manifest.version = version;
  return v;
}

// Writes a menu as its row ids joined by spaces, with "*" after a ticked row and "(off)" after a
// disabled one. A ticked and disabled project row reads "rec-kit-project*(off)", so one comparison
// covers order, ids, ticks and the enabled state.
std::string rows_text(const KitMenu& menu) {
  std::string out;
  for (const KitMenuRow& r : menu.rows) {
    if (!out.empty()) out += " ";
    out += r.id + (r.ticked ? "*" : "") + (r.enabled ? "" : "(off)");
  }
  return out;
}

// Each shown state against the chip's label and the rows its menu offers: the project's states offer only their
// own disabled row; the others offer Plain and the library, the rolled kit ticked (Plain for Plain and Missing).
TEST(KitChip, TheChipAndTheMenuForEachShownState) {
  // The project is on version 1 while the library row built below is at version 2. The label must
  // therefore come from the project's ref, "Kit Acme v1", and the newer mark from the version held
  // in the shown state.
  const KitRef acme_ref{"acme", "Acme", 1, ".kit/acme/1", {}, "", std::nullopt};
  const struct {
    const char* name;
    Shown shown;
    const char* label;
    bool newer;
    const char* rows;
  } cases[] = {
      {"plain", Shown{shown::Plain{}}, "Plain", false, "rec-kit-plain* rec-kit-Big_Brand_Co rec-kit-Acme"},
      {"chosen", Shown{shown::Chosen{version_of("acme", "Acme", 2)}}, "Kit Acme v2", false,
       "rec-kit-plain rec-kit-Big_Brand_Co rec-kit-Acme*"},
      {"missing", Shown{shown::Missing{"gone"}}, "Plain", false, "rec-kit-plain* rec-kit-Big_Brand_Co rec-kit-Acme"},
      {"project, newer", Shown{shown::Project{acme_ref, std::nullopt, 3}}, "Kit Acme v1", true,
       "rec-kit-project*(off)"},
      {"project", Shown{shown::Project{acme_ref, std::nullopt, std::nullopt}}, "Kit Acme v1", false,
       "rec-kit-project*(off)"},
      {"project plain", Shown{shown::ProjectPlain{}}, "Plain", false, "rec-kit-project*(off)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh RoomKit for each case keeps one shown state from leaking into the next.
    RoomKit kit;
    kit.shown = c.shown;
    // The library's order is kept as it came (the project's kit first, then by name).
    kit.kits = {row("big", "Big Brand Co", 4, "#00FF00"), row("acme", "Acme", 2, "#FF0000")};
    const KitChipFace face = kit_chip_face(kit);
    EXPECT_EQ(face.label, c.label);
    EXPECT_EQ(face.newer, c.newer);
    const KitMenu menu = kit_menu(kit);
    EXPECT_EQ(rows_text(menu), c.rows);
    // The menu must pass on the shown state's own sentence unchanged, so the wording is kept in
    // one place.
    EXPECT_EQ(menu.line, c.shown.line());
    // Holds for the project states too: their menu has a single row, yet the library has two kits,
    // so the hint about making a kit must stay away.
    EXPECT_FALSE(menu.empty_library);
  }
}

// Follows one library kit through to its menu row, then covers the empty library and a chip with a
// look.
TEST(KitChip, RowsPickByIdAndCarryTheKitsColours) {
  RoomKit kit;
  kit.shown = Shown{shown::Plain{}};
  kit.kits = {row("big", "Big Brand Co", 4, "#00FF00")};
  const KitMenu menu = kit_menu(kit);
  ASSERT_EQ(menu.rows.size(), 2u);
  // An empty pick is how the Plain row says "no kit"; a library row carries an id here instead.
  EXPECT_EQ(menu.rows[0].pick, std::nullopt);
  EXPECT_EQ(menu.rows[0].detail, "no kit");
  const KitMenuRow& big = menu.rows[1];
  EXPECT_EQ(big.label, "Big Brand Co");
  EXPECT_EQ(big.detail, "v4");
  EXPECT_EQ(big.pick, "big") << "the id is stored, not the name";
  // The order is accent, background, surface, text, the same as the chip's four swatches.
  EXPECT_EQ(big.swatches, (std::vector<std::string>{"#00FF00", "#101010", "#202020", "#F0F0F0"}));

  // An empty library offers Plain and says how to make a kit; before the first re-read the room shows Plain.
  const KitMenu empty = kit_menu(RoomKit{});
  EXPECT_EQ(rows_text(empty), "rec-kit-plain*");
  EXPECT_TRUE(empty.empty_library);
  EXPECT_EQ(kit_chip_face(RoomKit{}).label, "Plain");
  EXPECT_FALSE(kit_chip_face(RoomKit{}).swatches);

  // The shown state is still Plain here, so the swatches must come from the look being set and not
  // from the shown state.
  kit.look = RoomLook{};
  kit.look->accent = "#123456";
  kit.look->background = "nonsense";
  const KitChipFace face = kit_chip_face(kit);
  ASSERT_TRUE(face.swatches);
  EXPECT_EQ((*face.swatches)[0], "#123456");
  // The colour text is handed on as it stands, without parsing, so whoever draws it has to cope
  // with text that is no colour.
  EXPECT_EQ((*face.swatches)[1], "nonsense");
}

TEST(KitChip, FontFilesAreHandedOverOnceARun) {
  RoomKit kit;
  EXPECT_TRUE(fonts_to_add(kit).empty()) << "no look, no fonts";
  kit.look = RoomLook{};
  // The same file is listed twice on purpose: the second "/kit/a.ttf" must be dropped within a
  // single call, not just between calls.
  kit.look->font_files = {"/kit/a.ttf", "/kit/missing.woff", "/kit/a.ttf"};
  EXPECT_EQ(fonts_to_add(kit), (std::vector<std::filesystem::path>{"/kit/a.ttf", "/kit/missing.woff"}));
  EXPECT_TRUE(fonts_to_add(kit).empty()) << "the same look again loads nothing";
  // A changed look that shares a file with the previous one yields just the file not seen before,
  // "/kit/b.otf", although it is listed first.
  kit.look->font_files = {"/kit/b.otf", "/kit/a.ttf"};
  EXPECT_EQ(fonts_to_add(kit), (std::vector<std::filesystem::path>{"/kit/b.otf"}));
}

TEST(KitChip, ThePrompterIsToldOnlyOfOtherColours) {
  PrompterColours one{"101010", "F0F0F0", "FF8800", "Inter", {}};
  PrompterColours other = one;
  other.fontFiles = {"/kit/a.ttf"};  // a font file alone is a change
  const struct {
    const char* name;
    std::optional<PrompterColours> last;
    std::optional<PrompterColours> now;
    std::optional<std::string> said;
  } cases[] = {
      {"both none", std::nullopt, std::nullopt, std::nullopt},
      {"the same", one, one, std::nullopt},
      {"first", std::nullopt, one, "prompter colours bg #101010 text #F0F0F0 accent #FF8800 font \"Inter\""},
      {"font files", one, other, "prompter colours bg #101010 text #F0F0F0 accent #FF8800 font \"Inter\""},
      {"the kit gives none", one, std::nullopt, "prompter colours off (its own)"},
  };
  // Comparing the optional texts covers both questions at once: whether there is anything to tell
  // and what the log says. The font file case gives the same text as the first one, since the
  // files count as a change but are not written out.
  for (const auto& c : cases) EXPECT_EQ(colours_change(c.last, c.now), c.said) << c.name;
}

}  // namespace
}  // namespace corvelin::app::record
