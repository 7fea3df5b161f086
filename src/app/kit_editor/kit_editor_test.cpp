/*
 * Exercises KitEditor against a kit library supplied by a fixture: a kit is written from a draft,
 * opened into an editor, edited through its methods or straight through `edit`, and read back.
 * Most checks look at three places together: the pending `edit`, the draft that `current()` makes
 * from it, and `error`, which holds the last refusal. Saving turns the pending edit into the next
 * version and starts over from that version, so the version numbers expected here depend on the
 * order of writes within a test.
 */
#include "app/kit_editor/kit_editor.h"

#include <gtest/gtest.h>

#include "api/kits/kit_edit_files.h"
#include "app/kit_editor/testing/kit_library_fixture.h"
#include "core/kit/kit_tokens.h"

namespace corvelin::app::kit_editor {
namespace {

namespace fs = std::filesystem;

class KitEditorTest : public ::testing::Test {
 protected:
  // A failed open is reported by the expectation, and the empty editor then lets the test run on
  // without reading a value that isn't there.
  KitEditor opened(const std::string& kit, const Project* project = nullptr) {
    auto editor = KitEditor::open(kits.library, kit, project);
    EXPECT_TRUE(editor) << editor.error();
    return editor ? *editor : KitEditor{};
  }
  // The capture has to start before `create`, which writes its log line to stderr. As the whole
  // captured text is compared, a test that starts from a new kit also checks that nothing else was
  // logged.
  KitEditor made() {
    ::testing::internal::CaptureStderr();
    KitEditor editor = KitEditor::create(kits.library);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "corvelin-app: kit editor: new kit\n");
    return editor;
  }

  // GoogleTest builds the test class anew for every test, so each one gets its own
  // KitLibraryFixture.
  testing::KitLibraryFixture kits;
};

TEST_F(KitEditorTest, OpeningReadsTheLatestVersionAndNoticesTheProjectOnIt) {
  const std::string acme = kits.kit("Acme");
  // Only there to make version 2 the latest one, so that reading the latest can be told from
  // reading the first.
  KitDraft next;
  kits.write(next, acme);  // v2
  const std::string other = kits.kit("Other");

  const Project plain = Project::create("Plain");
  // The project follows version 1 while the kit is at version 2: the notice has to carry the
  // version the project is on, not the one that was opened.
  const Project on_acme = kits.following(acme, 1, "Launch");
  const Project on_other = kits.following(other, 1, "Elsewhere");
  struct Case {
    const Project* project;
    std::optional<KitNotice> notice;
  };
  // Only a project that follows this very kit gives a notice. No project, a project without a kit
  // and a project on another kit all open the same way, without one.
  for (const Case& c : std::vector<Case>{
           {nullptr, std::nullopt},
           {&plain, std::nullopt},
           {&on_acme, KitNotice{"Launch", 1}},
           {&on_other, std::nullopt},
       }) {
    const KitEditor editor = opened(acme, c.project);
    ASSERT_TRUE(editor.saved);
    EXPECT_EQ(editor.saved->manifest.version, 2);
    // The first case has a null project, so its name can't be read for the message.
    EXPECT_EQ(editor.notice, c.notice) << (c.project ? c.project->name : "no project");
    EXPECT_TRUE(editor.edit.is_empty());
    EXPECT_EQ(editor.section, KitSection::colours);
    EXPECT_EQ(editor.error, std::nullopt);
  }

  // The expected text is taken from the library's own read error, so the test holds that `open`
  // passes the message on unchanged, whatever its wording.
  const auto missing = KitEditor::open(kits.library, "gone", nullptr);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), kits.library.read("gone", std::nullopt).error().message);
}

TEST_F(KitEditorTest, ANewKitTakesTheFirstFreeName) {
  // Takes the plain name first, which pushes the new kit on to "New kit 2".
  kits.kit("New kit");
  const KitEditor editor = made();
  EXPECT_EQ(editor.edit.name, "New kit 2");
  // Creating a kit fills in only the pending edit. There is no saved version until `save` has run.
  EXPECT_EQ(editor.saved, std::nullopt);
  EXPECT_EQ(editor.notice, std::nullopt);
  EXPECT_EQ(editor.proposal, std::nullopt);
  EXPECT_EQ(editor.motion_replays, 0u);
  EXPECT_EQ(editor.changes(), std::vector<std::string>{"a new kit, New kit 2"});
  // The edit itself isn't expected to list the default tokens; the draft made from it must have
  // them.
  const KitDraft draft = editor.current();
  EXPECT_EQ(draft.name, "New kit 2");
  EXPECT_EQ(draft.tokens, default_tokens().values);
}

TEST_F(KitEditorTest, TheCurrentDraftFallsBackWhenTheEditFails) {
  const std::string acme = kits.kit("Acme");
  KitEditor saved = opened(acme);
  saved.edit.name = "Renamed";
  saved.edit.remove_logos = {"no-such.png"};  // the draft refuses a logo the kit doesn't have
  // One refused part drops the whole edit from the draft: the new name was fine by itself, yet the
  // draft goes back to "Acme" along with the logo change.
  EXPECT_EQ(saved.current().name, "Acme") << "the saved version alone";
  // The edit still holds the rename, but with no valid draft to compare there are no changes to
  // list.
  EXPECT_TRUE(saved.changes().empty());

  KitEditor unnamed;
  unnamed.edit.name = "   ";  // neither the edit nor an empty edit makes a draft of a nameless new kit
  // The last fallback keeps the name just as typed, spaces included, and fills the rest with the
  // default tokens and the settings of a new kit. Callers therefore get a draft to show even when
  // none can be made.
  const KitDraft fallback = unnamed.current();
  EXPECT_EQ(fallback.name, "   ");
  EXPECT_EQ(fallback.tokens, default_tokens().values);
  EXPECT_EQ(fallback.settings, kits::new_kit_settings());
  EXPECT_TRUE(fallback.files.empty());
  EXPECT_EQ(fallback.logo, std::nullopt);
  EXPECT_EQ(fallback.direction, std::nullopt);
  EXPECT_TRUE(unnamed.changes().empty());
}

TEST_F(KitEditorTest, SavingWritesTheNextVersionAndStartsOverFromIt) {
  KitEditor editor = made();
  // An old message is planted so that a successful save can be seen to clear it.
  editor.error = "an earlier refusal";
  const auto first = editor.save(kits.library);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->version, 1);
  ASSERT_TRUE(editor.saved);
  // After a save the editor stands on the version just written and its edit is empty, so the next
  // edit builds on that version.
  EXPECT_EQ(editor.saved->manifest.id, first->kit);
  EXPECT_EQ(editor.saved->manifest.name, "New kit");
  EXPECT_TRUE(editor.edit.is_empty());
  EXPECT_EQ(editor.error, std::nullopt);

  // The first save emptied the edit, so there is nothing to write. This refusal comes from the
  // write itself and is kept in `error`, unlike the name clash further down.
  const auto empty = editor.save(kits.library);
  ASSERT_FALSE(empty);
  EXPECT_TRUE(empty.error().starts_with("Nothing to change: say what")) << empty.error();
  EXPECT_EQ(editor.error, empty.error()) << "a refused write is kept for the sheet";

  // The refused save used up no version number: the next one that succeeds is version 2.
  ASSERT_TRUE(editor.set_token("brand.accent", "#2255DD"));
  const auto second = editor.save(kits.library);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->version, 2);
  EXPECT_EQ(editor.saved->manifest.version, 2);
  EXPECT_EQ(editor.saved->tokens.at("brand.accent"), ParamValue::string("#2255DD"));
  EXPECT_TRUE(editor.edit.is_empty());

  // Another kit's name: the name check refuses before anything is written, and `error` stays as it was.
  kits.kit("Taken");
  // The lower-case "taken" clashes with "Taken", so the name check ignores case.
  editor.set_name("taken");
  editor.error = "an earlier refusal";
  const auto clash = editor.save(kits.library);
  ASSERT_FALSE(clash);
  EXPECT_TRUE(clash.error().starts_with("There's already a kit called \"Taken\"")) << clash.error();
  EXPECT_EQ(editor.error, "an earlier refusal");
  EXPECT_EQ(editor.edit.name, "taken");
  // Still versions 1 and 2 alone, and the name typed above stays pending for another try.
  EXPECT_EQ(kits.library.versions(editor.saved->manifest.id).size(), 2u);
}

TEST_F(KitEditorTest, AVersionThatDoesNotReadBackKeepsTheEditorAsItWas) {
  KitEditor editor = made();
  ASSERT_TRUE(editor.save(kits.library));
  const std::string id = editor.saved->manifest.id;
  ASSERT_TRUE(editor.set_token("brand.accent", "#2255DD"));
  // Copied after the token is set, so the comparison at the end covers the pending edit as well as
  // the saved version.
  const KitEditor before = editor;
  // With the folder of its only version gone, the kit can't be read back, and `reload` has to fail
  // before it changes anything in the editor.
  fs::remove_all(kits.library.version_folder(id, 1));
  EXPECT_FALSE(editor.reload(kits.library, id));
  EXPECT_EQ(editor, before);
}

TEST_F(KitEditorTest, ReferenceStillsAndFontFiles) {
  KitDraft draft;
  draft.name = "Acme";
  // Each entry pairs the source file with its place inside the kit; the folder in that place
  // decides which list the file shows up in.
  draft.files = {{kits.picture("wide.png", 9, 9, 9), "references/wide.png"},
                 {kits.file("Brand.ttf"), "fonts/Brand.ttf"}};
  KitEditor editor = opened(kits.write(draft));
  const fs::path close = kits.picture("close.png", 1, 1, 1);
  // The outcome of adding a still is read from `error`, which is why it is checked before the list
  // is.
  editor.add_reference(close);
  ASSERT_EQ(editor.error, std::nullopt);

  const std::vector<LogoItem> references = editor.references();
  ASSERT_EQ(references.size(), 2u);
  EXPECT_EQ(references[0].name, "wide.png");
  // A saved still is read from the version's folder, while one that was just added is still read
  // from where it was picked.
  EXPECT_EQ(references[0].path, kits.library.version_folder(editor.saved->manifest.id, 1) / "references/wide.png");
  EXPECT_FALSE(references[0].added);
  EXPECT_EQ(references[1], (LogoItem{"close.png", close, false, true}));
  // Names are listed without the "fonts/" folder.
  EXPECT_EQ(editor.font_files(), std::vector<std::string>{"Brand.ttf"});

  // An editor with neither a saved version nor an edit lists nothing rather than failing.
  EXPECT_TRUE(KitEditor{}.references().empty());
  EXPECT_TRUE(KitEditor{}.font_files().empty());
}

TEST_F(KitEditorTest, SettingTokensFromTypedText) {
  KitDraft draft;
  draft.name = "Acme";
  draft.tokens = default_tokens().values;
  // The saved accent differs from the built-in one, so the cases can tell which of the two a typed
  // colour was compared with.
  draft.tokens["brand.accent"] = ParamValue::string("#2255DD");
  const std::string acme = kits.write(draft);

  struct Case {
    // Picks the baseline: a new kit compares typed values with the built-in defaults, an opened
    // one with its saved tokens.
    bool new_kit;
    const char* name;
    const char* text;
    bool set;
    std::optional<ParamValue> pending;  // the edit's entry afterwards; none: no entry
    std::optional<std::string> error;
  };
  const auto number = [](double x) { return std::optional<ParamValue>(ParamValue::number(x)); };
  const auto text = [](const char* t) { return std::optional<ParamValue>(ParamValue::string(t)); };
  // Typed text is trimmed and normalised before it is compared. " 1.5 " becomes the number 1.5 and
  // stays pending. "2255dd" becomes "#2255DD", which is the saved accent, so the call succeeds but
  // leaves no entry. "nan" and "inf" are refused although a number parser may well take them.
  for (const Case& c : std::vector<Case>{
           {false, "motion.speed", " 1.5 ", true, number(1.5), std::nullopt},
           {false, "motion.speed", "fast", false, std::nullopt, "fast isn't a number."},
           {false, "motion.speed", "nan", false, std::nullopt, "nan isn't a number."},
           {false, "motion.speed", "  inf", false, std::nullopt, "inf isn't a number."},
           {false, "motion.speed", "1.0", true, std::nullopt, std::nullopt},  // the saved value
           {false, "brand.accent", "2255dd", true, std::nullopt, std::nullopt},
           {false, "brand.accent", " E34611 ", true, text("#E34611"), std::nullopt},
           {false, "type.body", "Inter", true, text("Inter"), std::nullopt},
           {true, "brand.accent", "E34611", true, std::nullopt, std::nullopt},  // the built-in default
           {true, "brand.accent", "#2255DD", true, text("#2255DD"), std::nullopt},
       }) {
    KitEditor editor = c.new_kit ? made() : opened(acme);
    // Planting a message shows both outcomes: an accepted value clears it and a refused one
    // replaces it.
    editor.error = "earlier";
    EXPECT_EQ(editor.set_token(c.name, c.text), c.set) << c.name << " " << c.text;
    const auto entry = editor.edit.tokens.find(c.name);
    EXPECT_EQ(entry == editor.edit.tokens.end() ? std::nullopt : entry->second, c.pending) << c.text;
    EXPECT_EQ(editor.error, c.set ? std::nullopt : c.error) << c.text;
  }

  // A value the draft refuses: the draft's own message, and the edit as it was.
  KitEditor editor = opened(acme);
  // "1e3" does parse, as 1000, so it gets past the number check and is refused by the draft's
  // range instead.
  EXPECT_FALSE(editor.set_token("motion.speed", "1e3"));
  EXPECT_TRUE(editor.error && editor.error->starts_with("motion.speed takes a number from 0.5 to 2")) << *editor.error;
  EXPECT_FALSE(editor.set_token("brand.surface", ""));
  EXPECT_TRUE(editor.error && editor.error->starts_with("brand.surface takes a colour")) << *editor.error;
  EXPECT_TRUE(editor.edit.is_empty());

  // Back to the saved value after a change: nothing pending, so the kit counts as unchanged again.
  ASSERT_TRUE(editor.set_token("brand.accent", "#101010"));
  EXPECT_FALSE(editor.edit.is_empty());
  // Typed in lower case on purpose: the value has to be normalised before it is compared, or the
  // entry would stay pending.
  ASSERT_TRUE(editor.set_token("brand.accent", "#2255dd"));
  EXPECT_TRUE(editor.edit.is_empty());
}

TEST_F(KitEditorTest, DroppingAPendingTokenThatChangesNothing) {
  KitDraft draft;
  draft.name = "Acme";
  draft.tokens["own.note"] = ParamValue::string("hi");
  KitEditor editor = opened(kits.write(draft));
  // Neither the draft nor the saved kit has it: nothing to keep.
  editor.edit.tokens["own.gone"] = std::nullopt;
  // An entry without a value asks for the token to be taken out, which means nothing when the kit
  // never had it.
  editor.drop_token_if_unchanged("own.gone");
  EXPECT_FALSE(editor.edit.tokens.contains("own.gone"));
  // Taking out a token the saved kit has is a change.
  editor.edit.tokens["own.note"] = std::nullopt;
  editor.drop_token_if_unchanged("own.note");
  EXPECT_TRUE(editor.edit.tokens.contains("own.note"));
  // A draft that fails keeps the entry of a token the saved kit has, drops one it hasn't.
  editor.edit.remove_logos = {"no-such.png"};
  editor.edit.tokens["own.new"] = ParamValue::string("x");
  // With the draft failing there is no new value to compare, so whether the saved kit has the
  // token decides: "own.note" stays and "own.new" goes.
  editor.drop_token_if_unchanged("own.note");
  editor.drop_token_if_unchanged("own.new");
  EXPECT_TRUE(editor.edit.tokens.contains("own.note"));
  EXPECT_FALSE(editor.edit.tokens.contains("own.new"));
}

TEST_F(KitEditorTest, ContrastAndTheColoursMadeFromTheAccent) {
  const KitEditor fresh = made();
  ASSERT_TRUE(fresh.text_contrast());
  // This is the WCAG contrast ratio, (L1 + 0.05) / (L2 + 0.05). White has luminance 1 and #101014
  // about 0.00531, so 1.05 / 0.05531 gives about 18.98.
  EXPECT_NEAR(*fresh.text_contrast(), 18.98, 0.005) << "#FFFFFF on #101014";
  EXPECT_EQ(fresh.made_colours(), (std::vector<std::pair<std::string, std::string>>{{"brand.accentBright", "#F0562A"},
                                                                                    {"brand.accentDeep", "#BE3000"}}));

  KitDraft odd;
  odd.name = "Odd";
  // Neither value is a usable colour: one is text that names no hex colour, the other isn't text
  // at all. The contrast then has no value, while the made colours keep their two names with empty
  // text.
  odd.tokens["brand.background"] = ParamValue::string("dark");
  odd.tokens["brand.accent"] = ParamValue::boolean(true);
  const KitEditor editor = opened(kits.write(odd));
  EXPECT_EQ(editor.text_contrast(), std::nullopt);
  EXPECT_EQ(editor.made_colours(),
            (std::vector<std::pair<std::string, std::string>>{{"brand.accentBright", ""}, {"brand.accentDeep", ""}}));
}

TEST_F(KitEditorTest, ColoursProposedFromALogo) {
  KitDraft draft;
  draft.name = "Acme";
  // The picture's colour 227, 70, 17 is E3, 46, 11 in hex, which gives the accent expected below.
  draft.files = {{kits.picture("mark.png", 227, 70, 17), "logos/mark.png"}};
  KitEditor editor = opened(kits.write(draft));
  editor.pick_colours("mark.png");
  ASSERT_TRUE(editor.proposal) << editor.error.value_or("");
  EXPECT_EQ(editor.proposal->logo, "mark.png");
  EXPECT_EQ(editor.proposal->colours.accent, "#E34611");
  EXPECT_EQ(editor.error, std::nullopt);

  // A pick that fails sets only `error`; the proposal from the earlier logo has to survive both
  // failures below.
  const std::optional<ColourProposal> earlier = editor.proposal;
  editor.pick_colours("gone.png");
  EXPECT_EQ(editor.error, "No logo gone.png.");
  EXPECT_EQ(editor.proposal, earlier);

  // Adding the file is accepted although it is no picture. It fails only once its colours are
  // asked for.
  editor.add_logo(kits.file("junk.png", "not a picture"));
  ASSERT_EQ(editor.error, std::nullopt);
  editor.pick_colours("junk.png");
  EXPECT_EQ(editor.error, kit_colours::propose_from_file(kits.root / "files/junk.png").error());
  EXPECT_EQ(editor.proposal, earlier);
}

TEST_F(KitEditorTest, TheRenderKeyFollowsTokensAndFontFiles) {
  KitEditor editor = made();
  const std::string plain = editor.render_key();
  // Without fonts the key is just the tokens' CSS custom properties.
  EXPECT_EQ(plain, Tokens::from_kit(default_tokens()).css_custom_properties());
  ASSERT_TRUE(editor.render_style());
  EXPECT_TRUE(editor.render_style()->fonts.empty());

  // A real font is needed here, since the family checked below comes from the font's data and not
  // from the name "Brand.ttf".
  const fs::path font = kits.font("Brand.ttf");
  editor.edit.font_files.push_back(font);
  const std::string with_font = editor.render_key();
  // Each font file adds a line with its path to the key, so a new font changes the key even when
  // the tokens stay the same.
  EXPECT_EQ(with_font, plain + "font " + font.string() + "\n");
  ASSERT_TRUE(editor.render_style());
  ASSERT_EQ(editor.render_style()->fonts.size(), 1u);
  EXPECT_EQ(editor.render_style()->fonts[0].family, "DejaVu Sans");

  ASSERT_TRUE(editor.set_token("brand.accent", "#2255DD"));
  EXPECT_NE(editor.render_key(), with_font);
}

}  // namespace
}  // namespace corvelin::app::kit_editor
