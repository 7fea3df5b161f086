// The kit editor's one line: its fixed shape, the fallbacks of a draft missing its parts, and texts that
// would break the line.
#include <gtest/gtest.h>

#include "app/kit_editor/kit_editor.h"
#include "app/kit_editor/testing/kit_library_fixture.h"
#include "core/json/parse.h"

namespace corvelin::app::kit_editor {
namespace {

class KitDescribe : public ::testing::Test {
 protected:
  // Writes the draft as a kit and opens it with no project, so the notice stays "-". When opening
  // fails, the failure is recorded and an empty editor comes back, because a fatal assertion can't
  // be used in a function that returns a value.
  KitEditor opened(const KitDraft& draft) {
    const std::string id = kits.write(draft);
    auto editor = KitEditor::open(kits.library, id, nullptr);
    EXPECT_TRUE(editor) << editor.error();
    return editor ? *editor : KitEditor{};
  }
  testing::KitLibraryFixture kits;
};

// Looks for each fragment anywhere in the line, not in the order given. Spaces at a fragment's
// ends matter: they pin where the neighbouring words begin and stop.
void expect_fragments(const std::string& line, const std::vector<std::string>& fragments, const std::string& name) {
  EXPECT_EQ(line.find('\n'), std::string::npos) << name;
  for (const std::string& fragment : fragments)
    EXPECT_NE(line.find(fragment), std::string::npos) << name << ": no " << fragment << " in\n" << line;
}

TEST_F(KitDescribe, ANewKitWithNoNameIsTheWholeDefaultLine) {
  // Built directly and not through `create`, which would give it a free name; this is what leaves
  // the name empty.
  KitEditor fresh;
  const std::string line = fresh.describe();
  EXPECT_TRUE(line.starts_with("editor new section Colours name \"\" new kit · v1 when saved dirty true accent "))
      << line;
  // The fragments stop before the token values after "accent" and "motion", so those defaults can
  // change without breaking this test.
  expect_fragments(line,
                   {" backdrop none bubble shown bottom-right rounded 0.24 screen 1.0 layout scene aspect project "
                    "captions unset motion ",
                    " sounds [] direction [] references [] proposal - notice - error \"\""},
                   "new kit");
}

TEST_F(KitDescribe, ASavedKitsCardsInOrder) {
  KitDraft draft;
  draft.name = "Acme";
  draft.tokens = {{"brand.accent", ParamValue::string("#E34611")},
                  {"brand.background", ParamValue::string("#101014")},
                  {"brand.text", ParamValue::string("#FFFFFF")},
                  {"type.heading", ParamValue::string("Inter")}};
  // "word.png" is listed first but "mark.png" is made the main logo, so the expected
  // "mark.png*,word.png" shows that the main logo goes ahead of file order.
  draft.files = {{kits.picture("word.png", 2, 2, 2), "logos/word.png"},
                 {kits.picture("mark.png", 1, 1, 1), "logos/mark.png"},
                 {kits.file("bed.m4a"), "sounds/bed.m4a"}};
  draft.logo = "mark.png";
  draft.settings.sounds = std::map<std::string, KitSound>{{"bed", {"sounds/bed.m4a", -18}}};
  draft.settings.exportPresets = std::vector<Json>{};
  KitEditor editor = opened(draft);
  const std::string clean = editor.describe();
  // `opened` may have returned an empty editor, so the test has to stop here before `saved` is
  // dereferenced.
  ASSERT_TRUE(editor.saved);
  EXPECT_TRUE(
      clean.starts_with("editor " + editor.saved->manifest.id +
                        " section Colours name \"Acme\" v1 · saved dirty false accent #E34611 background #101014"))
      << clean;
  // White on #101014: the background's relative luminance is about 0.00531, so 1.05 / 0.05531
  // gives 18.98.
  expect_fragments(clean,
                   {" contrast 18.98 heading \"Inter\" body \"", " logos [mark.png*,word.png] ",
                    " sounds [bed=bed.m4a@-18] ", " presets [] voice unset "},
                   "clean");

  editor.section = KitSection::sound;
  // Only the level changes, which makes the kit dirty and moves the version line to "v1 → v2", yet
  // the sound item is expected without a star.
  editor.set_sound_level("bed", 2.5);
  const std::string pending = editor.describe();
  expect_fragments(
      pending, {"section Sound name \"Acme\" v1 → v2 · not saved dirty true ", "sounds [bed=bed.m4a@2.5] "}, "pending");
}

TEST_F(KitDescribe, TheBubbleCorner) {
  struct Case {
    Point centre;
    std::string corner;
  };
  // The middle belongs to the right and the bottom: 0.5 on both axes gives "bottom-right", while
  // 0.49 across is already left.
  for (const Case& c : std::vector<Case>{
           {{0.5, 0.5}, "bottom-right"},
           {{0.49, 0.2}, "top-left"},
           {{0.7, 0.1}, "top-right"},
           {{0.1, 0.9}, "bottom-left"},
       }) {
    KitDraft draft;
    draft.name = "Bubble " + c.corner;
    KitLook look;
    LayoutBubble bubble;
    // Hidden, pill and 0.3 all differ from the default bubble, so the line can match only if it
    // reads the kit's look.
    bubble.visible = false;
    bubble.shape = LayoutShape::pill;
    bubble.relativeHeight = 0.3;
    bubble.center = c.centre;
    look.camera = bubble;
    draft.settings.look = look;
    expect_fragments(opened(draft).describe(), {" bubble hidden " + c.corner + " pill 0.3 screen "}, c.corner);
  }
}

TEST_F(KitDescribe, TextsAreQuotedSoTheLineNeverBreaks) {
  KitDraft draft;
  draft.name = "Say \"hi\"";
  // The blank line belongs to the text under "Pace", so two escaped breaks are expected there, and
  // the single backslash comes out doubled.
  draft.direction = KitDirection::parse("## Pace\nquick\n\nthen slow\\ down\n## Do\nsmile");
  draft.settings.exportPresets = std::vector<Json>{*parse("{\"name\":\"Two\\nlines\"}")};
  KitEditor editor = opened(draft);
  editor.error = "tab\there\x01";
  const std::string line = editor.describe();
  expect_fragments(line,
                   {"name \"Say \\\"hi\\\"\" v1", "direction [Pace=\"quick\\n\\nthen slow\\\\ down\",Do=\"smile\"]",
                    "presets [Two\\nlines]", "error \"tab\\there\\u{1}\""},
                   "quotes and breaks");
}

}  // namespace
}  // namespace corvelin::app::kit_editor
