// The sheet's edits: each changes only the pending edit and `error`, and nothing is written before a save.
#include <gtest/gtest.h>

#include <cmath>

#include "api/kits/kit_edit_files.h"
#include "app/kit_editor/kit_editor.h"
#include "app/kit_editor/testing/kit_library_fixture.h"
#include "core/json/parse.h"
#include "core/kit/graphics_tokens.h"
#include "core/kit/kit_direction.h"
#include "core/params/voice_strength.h"

namespace corvelin::app::kit_editor {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so the library, the cached "Acme" and the
// counter start afresh every time.
class KitEditorEdits : public ::testing::Test {
 protected:
  // A failed open is recorded with EXPECT, since ASSERT can't be used in a function that returns a
  // value. The test then goes on with an empty editor.
  KitEditor open(const std::string& kit) {
    auto editor = KitEditor::open(kits.library, kit, nullptr);
    EXPECT_TRUE(editor) << editor.error();
    return editor ? *editor : KitEditor{};
  }
  // A kit of its own for each call, whatever the draft's name.
  KitEditor opened(KitDraft draft) {
    // The draft is taken by value, so the suffix doesn't reach the caller's copy: a loop that
    // passes the same "Acme" draft gets "Acme 1", then "Acme 2".
    draft.name += " " + std::to_string(++written_);
    return open(kits.write(draft));
  }
  // The plain kit "Acme", the same one on every call.
  KitEditor acme() {
    // The kit is written on the first call only; later calls open it again with a new editor and
    // an empty edit.
    if (acme_.empty()) acme_ = kits.kit("Acme");
    return open(acme_);
  }
  // A new kit, as the view makes it.
  KitEditor fresh() {
    // No saved kit stands behind this editor, so edits that compare with a saved value find none.
    // Its edit isn't empty, as it already holds the name.
    KitEditor editor;
    editor.edit.name = "Fresh";
    return editor;
  }
  // Counts versions over all kits in the library. Tests that write one kit expect 1 at the end,
  // which shows that the edits themselves wrote nothing.
  std::size_t versions_written() const {
    std::size_t n = 0;
    for (const std::string& id : kits.library.ids()) n += kits.library.versions(id).size();
    return n;
  }

  testing::KitLibraryFixture kits;
  // Empty until `acme()` has written its kit.
  std::string acme_;
  // Number of drafts `opened()` has written, used as the name suffix.
  int written_ = 0;
};

TEST_F(KitEditorEdits, Names) {
  struct Case {
    const char* typed;
    std::optional<std::string> pending;
    std::optional<std::string> error;
  };
  for (const Case& c : std::vector<Case>{
           {"  \t ", "Earlier", "A kit needs a name."},
           {" Acme ", std::nullopt, std::nullopt},  // the saved name again
           {"acme", "acme", std::nullopt},
           {" Harbour\n", "Harbour", std::nullopt},
       }) {
    KitEditor editor = acme();
    // The earlier pending name tells the three outcomes apart: kept on a refusal, dropped for the
    // saved name, replaced by a new one.
    editor.edit.name = "Earlier";
    editor.set_name(c.typed);
    EXPECT_EQ(editor.edit.name, c.pending) << c.typed;
    EXPECT_EQ(editor.error, c.error) << c.typed;
  }
}

TEST_F(KitEditorEdits, FontRolesAndFontFiles) {
  KitEditor editor = acme();
  // Planted so that an `error` left alone can be told from one that was cleared.
  editor.error = "earlier";
  editor.set_font("subtitle", "Inter");
  EXPECT_TRUE(editor.edit.is_empty());
  EXPECT_EQ(editor.error, "earlier") << "an unknown role does nothing at all";

  editor.set_font("body", " Inter ");
  EXPECT_EQ(editor.edit.tokens.at("type.body"), ParamValue::string("Inter"));
  EXPECT_EQ(editor.error, std::nullopt);
  editor.set_font("captions", "");  // a kit without the token: nothing to take out
  EXPECT_FALSE(editor.edit.tokens.contains("type.captions"));

  const fs::path font = kits.font("Brand.ttf");
  editor.add_font_file("heading", font);
  // The same file under another spelling of its path; the edit keeps the first spelling.
  editor.add_font_file("heading", font.parent_path() / "." / "Brand.ttf");
  EXPECT_EQ(editor.edit.font_files, std::vector<fs::path>{font}) << "the same file once";
  // The family comes from inside the fixture's font, which is why it has nothing to do with
  // "Brand".
  EXPECT_EQ(editor.edit.tokens.at("type.heading"), ParamValue::string("DejaVu Sans"));
  EXPECT_EQ(editor.font_files(), std::vector<std::string>{"Brand.ttf"});

  // A folder with a font's ending shows that the ending alone isn't enough.
  fs::create_directories(kits.root / "files/Folder.ttf");
  const std::string kinds = " isn't a font file (.ttf, .otf, .ttc, .woff, .woff2).";
  // Three reasons for the same refusal: a missing file and a folder, both with a right ending, and
  // a real file with a wrong one.
  for (const fs::path& refused :
       {kits.root / "files/missing.otf", kits.root / "files/Folder.ttf", kits.file("notes.txt")}) {
    editor.add_font_file("heading", refused);
    EXPECT_EQ(editor.error, refused.string() + kinds);
  }
  // This file exists and has the right ending, so it gets past `is_font_file` and fails only when
  // its family is read. The message is therefore the one from `font_family_of`.
  const fs::path fake = kits.file("Fake.ttf", "not a font");
  editor.add_font_file("body", fake);
  EXPECT_EQ(editor.error, kits::font_family_of(fake).error().message);
  // Still only Brand.ttf, as no refused file got into the list.
  EXPECT_EQ(editor.edit.font_files.size(), 1u);
  EXPECT_EQ(versions_written(), 1u);
}

TEST_F(KitEditorEdits, LogosAndTheMainLogo) {
  KitDraft draft;
  draft.name = "Acme";
  draft.files = {{kits.picture("mark.png", 227, 70, 17), "logos/mark.png"},
                 {kits.picture("word.png", 0, 0, 0), "logos/word.png"}};
  draft.logo = "mark.png";
  KitEditor editor = opened(draft);

  const fs::path added = kits.picture("new.png", 1, 2, 3);
  editor.add_logo(added);
  // The refused file must leave the logo added just before it in place.
  editor.add_logo(kits.file("notes.txt"));
  EXPECT_TRUE(editor.error && editor.error->find("isn't a logo the kit takes") != std::string::npos);
  EXPECT_EQ(editor.edit.logos, std::vector<fs::path>{added});
  std::vector<std::string> names;
  // The "+" marks logos added in this edit, so one comparison covers both the order, saved before
  // added, and the flag.
  for (const LogoItem& item : editor.logos()) names.push_back(item.name + (item.added ? "+" : ""));
  EXPECT_EQ(names, (std::vector<std::string>{"mark.png", "word.png", "new.png+"}));

  // The saved main logo while a logo is being added is kept as a choice; without one it is no change.
  editor.make_main("mark.png");
  EXPECT_EQ(editor.edit.main_logo, "mark.png");
  editor.remove_logo("new.png");
  EXPECT_TRUE(editor.edit.logos.empty()) << "a logo added in this edit is taken back";
  EXPECT_TRUE(editor.edit.remove_logos.empty());
  // `edit.logos` is empty again, so the same call that stored a choice above now clears it.
  editor.make_main("mark.png");
  EXPECT_EQ(editor.edit.main_logo, std::nullopt);

  // The main logo choice and the proposal both come to depend on word.png, so its removal has to
  // drop both.
  editor.make_main("word.png");
  editor.pick_colours("word.png");
  // Without this check the later expectation of no proposal would also pass if none had been made.
  ASSERT_TRUE(editor.proposal);
  editor.remove_logo("word.png");
  // The second removal must not list the name twice.
  editor.remove_logo("word.png");
  EXPECT_EQ(editor.edit.remove_logos, std::vector<std::string>{"word.png"});
  EXPECT_EQ(editor.edit.main_logo, std::nullopt);
  EXPECT_EQ(editor.proposal, std::nullopt) << "picked from the logo taken out";
  EXPECT_EQ(editor.error, std::nullopt);
  EXPECT_EQ(versions_written(), 1u);
}

// One colour of four is refused. The other three must still be set, and their success must not
// wipe out the message about the refused one.
TEST_F(KitEditorEdits, TakingAProposalSetsFourColoursAndKeepsTheLastRefusal) {
  KitEditor editor = acme();
  kit_colours::LogoColours colours;
  colours.accent = "#2255DD";
  colours.background = "dark";  // refused
  colours.surface = "#202020";
  colours.text = "#F0F0F0";
  editor.proposal = ColourProposal{"mark.png", colours};
  editor.use_proposal();
  EXPECT_EQ(editor.proposal, std::nullopt);
  EXPECT_EQ(editor.edit.tokens.at("brand.accent"), ParamValue::string("#2255DD"));
  EXPECT_EQ(editor.edit.tokens.at("brand.surface"), ParamValue::string("#202020"));
  EXPECT_EQ(editor.edit.tokens.at("brand.text"), ParamValue::string("#F0F0F0"));
  EXPECT_FALSE(editor.edit.tokens.contains("brand.background"));
  EXPECT_TRUE(editor.error && editor.error->starts_with("brand.background takes a colour")) << *editor.error;

  // The whole edit is compared, so a second call that changed any part of it would show.
  const KitEdit before = editor.edit;
  editor.use_proposal();  // nothing left to take
  EXPECT_EQ(editor.edit, before);
}

TEST_F(KitEditorEdits, ReferenceStills) {
  KitDraft draft;
  draft.name = "Acme";
  draft.files = {{kits.picture("wide.png", 9, 9, 9), "references/wide.png"}};
  KitEditor editor = opened(draft);
  const fs::path close = kits.picture("close.png", 1, 1, 1);
  editor.add_reference(close);
  // close.png exists only in the edit, so it leaves `references` and needs no entry in
  // `remove_references`.
  editor.remove_reference("close.png");
  EXPECT_TRUE(editor.edit.references.empty());
  editor.remove_reference("wide.png");
  editor.remove_reference("wide.png");
  EXPECT_EQ(editor.edit.remove_references, std::vector<std::string>{"wide.png"});
  EXPECT_TRUE(editor.references().empty());
  editor.error = "earlier";
  // The name is neither saved nor added. The edit stays as it was, but it is accepted, and that
  // clears the earlier message.
  editor.remove_reference("never.png");
  EXPECT_EQ(editor.error, std::nullopt);

  // The saved wide.png is marked for removal, so it no longer counts and three stills fit. The
  // fourth, d.png, goes past the limit and is refused while the first three stay.
  for (const char* name : {"a.png", "b.png", "c.png"}) editor.add_reference(kits.picture(name, 0, 0, 0));
  EXPECT_EQ(editor.error, std::nullopt);
  editor.add_reference(kits.picture("d.png", 0, 0, 0));
  EXPECT_TRUE(editor.error && editor.error->starts_with("A direction holds up to 3 reference frames")) << *editor.error;
  EXPECT_EQ(editor.edit.references.size(), 3u);
}

TEST_F(KitEditorEdits, PresetsById) {
  KitDraft draft;
  draft.name = "Acme";
  // One saved preset with an id and one without, to cover both sides of the id comparison.
  draft.settings.exportPresets = std::vector<Json>{*parse(R"({"id":"a","name":"Web"})"), *parse(R"({"name":"Raw"})")};
  const auto names = [](const KitEditor& e) {
    std::vector<std::string> out;
    for (const Json& preset : e.presets()) out.push_back(kits::preset_name(preset));
    return out;
  };
  struct Case {
    const char* preset;
    std::vector<std::string> after;
  };
  // The last row is a JSON string and no object. It has no id, so it matches Raw and isn't added.
  // The first row shows that the id decides and not the name: "Other" shares the id "a" with Web,
  // which is kept as it is.
  for (const Case& c : std::vector<Case>{
           {R"({"id":"a","name":"Other"})", {"Web", "Raw"}},
           {R"({"name":"No id"})", {"Web", "Raw"}},  // a missing id is the same as Raw's missing id
           {R"({"id":"b","name":"Square"})", {"Web", "Raw", "Square"}},
           {R"("loose")", {"Web", "Raw"}},
       }) {
    // A new kit for each row, so a preset added by one row isn't in the next row's list.
    KitEditor editor = opened(draft);
    editor.error = "earlier";
    editor.add_preset(*parse(c.preset));
    EXPECT_EQ(names(editor), c.after) << c.preset;
    EXPECT_TRUE(editor.edit.export_presets) << "the edit holds the list either way";
    EXPECT_EQ(editor.error, std::nullopt);
  }

  KitEditor editor = fresh();
  editor.add_preset(*parse(R"({"id":"x","name":"One"})"));
  editor.add_preset(*parse(R"({"id":"y","name":"Two"})"));
  // Only two presets exist, so index 7 removes nothing.
  editor.remove_preset(7);
  EXPECT_EQ(names(editor), (std::vector<std::string>{"One", "Two"}));
  editor.remove_preset(0);
  EXPECT_EQ(names(editor), std::vector<std::string>{"Two"});
}

TEST_F(KitEditorEdits, DirectionIsTrimmedAndTheSavedTextIsNoChange) {
  KitDraft draft;
  draft.name = "Acme";
  KitDirection direction;
  direction.set("Pace", "Brisk.");
  draft.direction = direction;
  KitEditor editor = opened(draft);

  // Only the ends are trimmed; the line break inside the text stays.
  editor.set_direction("Pace", "  Slow,\nthen brisk.  ");
  EXPECT_EQ(editor.edit.headings, (std::map<std::string, std::string>{{"Pace", "Slow,\nthen brisk."}}));
  // Trimmed, this is the saved "Brisk." again, so the pending text from the step before must go
  // and not be overwritten with the saved one.
  editor.set_direction("Pace", "\tBrisk. ");
  EXPECT_TRUE(editor.edit.headings.empty());
  editor.set_direction("Cuts", "Tight.");
  EXPECT_EQ(editor.edit.headings.at("Cuts"), "Tight.");
  // `set_direction` doesn't check headings itself; the unknown one is refused when the changed
  // copy is tried, so it doesn't reach the edit.
  editor.set_direction("Tempo", "Fast.");
  EXPECT_TRUE(editor.error && editor.error->starts_with("A direction's headings are")) << *editor.error;
  EXPECT_FALSE(editor.edit.headings.contains("Tempo"));

  KitEditor blank = fresh();
  // Trimmed to nothing, the text equals the empty text of a kit that was never saved.
  blank.set_direction("Pace", "   ");
  EXPECT_TRUE(blank.edit.headings.empty()) << "a new kit's saved text is empty";
}

TEST_F(KitEditorEdits, GraphicsTokens) {
  KitDraft draft;
  draft.name = "Acme";
  // The one graphics token the kit sets, so radius rows compare with a saved 16 and the others
  // with the token's default.
  draft.tokens["graphics.radius"] = ParamValue::number(16);
  // The outer optional says whether the edit has an entry for the token; the inner one is empty
  // when that entry takes the token out of the kit.
  const auto pending = [](const KitEditor& e, const char* name) -> std::optional<std::optional<ParamValue>> {
    const auto it = e.edit.tokens.find(name);
    if (it == e.edit.tokens.end()) return std::nullopt;
    return it->second;
  };
  using Pending = std::optional<std::optional<ParamValue>>;
  struct Case {
    const char* name;
    std::optional<ParamValue> value;
    Pending after;
  };
  // Clearing a token gives two results: shadow isn't saved, so its entry disappears, while the
  // saved radius needs an entry that holds no value. The 0 for strokeWidth leaves no entry because
  // it equals that token's default.
  for (const Case& c : std::vector<Case>{
           {"graphics.shadow", ParamValue::string("Soft"), std::nullopt},  // the default, which the kit doesn't set
           {"graphics.shadow", ParamValue::string("Lifted"), Pending(ParamValue::string("lifted"))},
           {"graphics.shadow", std::nullopt, std::nullopt},
           {"graphics.radius", ParamValue::string("16px"), std::nullopt},  // the saved value
           {"graphics.radius", ParamValue::number(8), Pending(ParamValue::number(8))},
           {"graphics.radius", std::nullopt, Pending(std::optional<ParamValue>())},  // the kit stops setting it
           {"graphics.strokeWidth", ParamValue::number(0), std::nullopt},
       }) {
    KitEditor editor = opened(draft);
    // With an entry already pending, an expected "no entry" proves that the call erased it and
    // didn't merely skip adding one.
    editor.edit.tokens[c.name] = ParamValue::string("earlier");
    editor.set_graphics(c.name, c.value);
    EXPECT_EQ(pending(editor, c.name), c.after) << c.name;
    EXPECT_EQ(editor.error, std::nullopt);
  }
  KitEditor editor = fresh();
  editor.set_graphics("graphics.shadow", ParamValue::string("harsh"));
  EXPECT_TRUE(editor.error);
  // The message is passed on exactly as `check_graphics` gives it.
  EXPECT_EQ(*editor.error, check_graphics("graphics.shadow", ParamValue::string("harsh")).error());
  EXPECT_TRUE(editor.edit.tokens.empty());
}

TEST_F(KitEditorEdits, CaptionsRoundedAndHeld) {
  struct Case {
    // A plain function pointer is enough, as the lambdas in the table capture nothing.
    void (*change)(KitEditor&);
    KitCaptionStyle after;
  };
  // The expected styles read preset, size, position. Each row changes one of them and the other
  // two come from the default. The spaces in " bold " must survive, and turning captions on in a
  // new kit stores the default style itself.
  for (const Case& c : std::vector<Case>{
           {[](KitEditor& e) { e.set_caption_size(5); }, {"caption", 3, 0.88}},
           {[](KitEditor& e) { e.set_caption_size(0.123); }, {"caption", 0.4, 0.88}},
           {[](KitEditor& e) { e.set_caption_position(0.987); }, {"caption", 1, 0.95}},
           {[](KitEditor& e) { e.set_caption_position(0.01); }, {"caption", 1, 0.05}},
           {[](KitEditor& e) { e.set_caption_preset(" bold "); }, {" bold ", 1, 0.88}},
           {[](KitEditor& e) { e.set_captions_on(true); }, {"caption", 1, 0.88}},
       }) {
    KitEditor editor = fresh();
    editor.error = "earlier";
    c.change(editor);
    // The next line reads the optional, so the test must stop here if it is empty.
    ASSERT_TRUE(editor.edit.captions);
    EXPECT_EQ(std::get<KitCaptionStyle>(*editor.edit.captions), c.after);
    EXPECT_EQ(editor.error, std::nullopt);
  }

  KitEditor editor = fresh();
  editor.set_caption_size(2);
  editor.set_caption_position(0.5);
  // Neither NaN nor infinity can be rounded and held to the range, so both calls leave the 2 and
  // the 0.5 set just before.
  editor.set_caption_size(std::nan(""));
  editor.set_caption_position(INFINITY);
  EXPECT_EQ(std::get<KitCaptionStyle>(*editor.edit.captions), (KitCaptionStyle{"caption", 2, 0.5}));
  editor.set_captions_on(false);
  EXPECT_TRUE(std::holds_alternative<ClearChoice>(*editor.edit.captions));
  // The earlier size 2 and position 0.5 don't come back, because `ClearChoice` replaced the whole
  // style.
  editor.set_caption_preset("bold");
  EXPECT_EQ(std::get<KitCaptionStyle>(*editor.edit.captions), (KitCaptionStyle{"bold", 1, 0.88}))
      << "captions turned off start again from the default style";
}

// The draft's step of that kind.
std::optional<VoiceStep> step_of(const KitEditor& editor, VoiceStepKind kind) {
  // Both the outer result and the value inside it may be empty, so each is tested before the step
  // is looked up. The step is returned as a copy, which doesn't depend on the local `voice`.
  const auto voice = editor.voice();
  const VoiceStep* step = voice && *voice ? (*voice)->step(kind) : nullptr;
  return step ? std::optional<VoiceStep>(*step) : std::nullopt;
}

TEST_F(KitEditorEdits, VoiceChainSteps) {
  KitEditor editor = fresh();
  editor.set_voice_on(true);
  EXPECT_TRUE(std::holds_alternative<NoVoiceChain>(*editor.edit.voice_chain));
  editor.set_voice_on(false);
  EXPECT_TRUE(std::holds_alternative<UnsetVoiceChain>(*editor.edit.voice_chain));

  struct Target {
    double typed;
    double stored;
  };
  // Targets are stored in steps of 0.5. Doubled, -16.3 is -32.6, which rounds to -33 and gives
  // -16.5; -16.2 is -32.4 and gives -16.0. The tie at -16.25 goes away from zero, to -16.5.
  for (const Target& t : std::vector<Target>{{-16.3, -16.5}, {-16.2, -16.0}, {-16.25, -16.5}, {-20, -20}}) {
    editor.set_step_target(6, t.typed);
    ASSERT_TRUE(step_of(editor, VoiceStepKind::loudness));
    EXPECT_EQ(step_of(editor, VoiceStepKind::loudness)->params.at("target"), ParamValue::number(t.stored)) << t.typed;
  }
  // NaN is ignored, so the -20 from the last row above stays.
  editor.set_step_target(6, std::nan(""));
  EXPECT_EQ(step_of(editor, VoiceStepKind::loudness)->params.at("target"), ParamValue::number(-20));
  editor.set_step_target(6, 30);
  EXPECT_TRUE(editor.error) << "the chain refuses a target past the loudness range";
  EXPECT_EQ(step_of(editor, VoiceStepKind::loudness)->params.at("target"), ParamValue::number(-20));

  struct Mode {
    const char* mode;
    bool enabled;
    std::string preset;
  };
  // The rows share one editor and their order matters: "off" only disables the step, so the preset
  // expected there is the studioVoice left by the row before. Hyphen and underscore spellings lead
  // to the same preset.
  for (const Mode& m : std::vector<Mode>{{"aligned", true, "aligned"},
                                         {"studio-voice", true, "studioVoice"},
                                         {"without-studio-voice", true, "aligned"},
                                         {"studio_voice", true, "studioVoice"},
                                         {"off", false, "studioVoice"}}) {
    editor.set_auphonic(m.mode);
    EXPECT_EQ(editor.error, std::nullopt) << m.mode;
    const std::optional<VoiceStep> auphonic = step_of(editor, VoiceStepKind::auphonic);
    ASSERT_TRUE(auphonic);
    EXPECT_EQ(auphonic->enabled, m.enabled) << m.mode;
    EXPECT_EQ(auphonic->text("preset"), m.preset) << m.mode;
    // The strength is checked only for the modes that turn the step on.
    if (m.enabled) {
      EXPECT_EQ(auphonic->strength, VoiceStrength::amount(1.0));
    }
  }
  const KitEdit before = editor.edit;
  // Modes are case-sensitive, so "Off" is refused although "off" is taken, and the edit must stay
  // exactly as it was.
  editor.set_auphonic("Off");
  EXPECT_EQ(editor.error, "Off isn't off, studioVoice or aligned");
  EXPECT_EQ(editor.edit, before);

  // Index 2 is the denoise step, and "gentle" stands for a strength of 0.5.
  editor.set_auto_step(2, "gentle");
  EXPECT_EQ(step_of(editor, VoiceStepKind::denoise)->strength, VoiceStrength::amount(0.5));
  EXPECT_TRUE(step_of(editor, VoiceStepKind::denoise)->enabled);
  editor.set_auto_step(2, "off");
  EXPECT_FALSE(step_of(editor, VoiceStepKind::denoise)->enabled);
  editor.set_auto_step(2, "loud");
  // The word is neither "off" nor a known strength, so the parser's own message is shown.
  EXPECT_EQ(editor.error, VoiceStrength::parse("loud").error());

  editor.set_eq("warm");
  EXPECT_EQ(step_of(editor, VoiceStepKind::eq)->text("preset"), "warm");
  // Turning the equaliser off keeps its preset, so "warm" is still there afterwards.
  editor.set_eq("off");
  EXPECT_FALSE(step_of(editor, VoiceStepKind::eq)->enabled);
  EXPECT_EQ(step_of(editor, VoiceStepKind::eq)->text("preset"), "warm");

  const KitEdit settled = editor.edit;
  // Loudness sits at index 6 as the last step, so 7 is the first index past the end. All three
  // ways to change a step by index must ignore it.
  for (std::size_t past : {std::size_t{7}, std::size_t{1000}}) {
    editor.set_step_target(past, -16);
    editor.patch_voice(past, voice_chain::StepPatch{true, std::nullopt, {}});
    editor.set_auto_step(past, "off");
  }
  EXPECT_EQ(editor.edit, settled) << "no step past the last";
}

TEST_F(KitEditorEdits, SoundFilesAndLevels) {
  KitDraft draft;
  draft.name = "Acme";
  const fs::path bed = kits.file("bed.m4a");
  draft.files = {{bed, "sounds/bed.m4a"}};
  draft.settings.sounds = std::map<std::string, KitSound>{{"bed", KitSound{"sounds/bed.m4a", -18}}};
  KitEditor editor = opened(draft);

  struct Level {
    double typed;
    double stored;
  };
  // Levels are held between -60 and 12 and rounded to tenths: 13 becomes 12, 2.25 becomes 2.3 and
  // -3.04 becomes -3. The change holds no file, because only a pending file is carried over, not
  // the saved one.
  for (const Level& l : std::vector<Level>{{13, 12}, {2.25, 2.3}, {-75, -60}, {-3.04, -3}}) {
    editor.set_sound_level("bed", l.typed);
    EXPECT_EQ(editor.edit.sounds.at("bed"), (SoundChange{l.stored, std::nullopt})) << l.typed;
  }
  // Ignored, so the -3 from the last row stays.
  editor.set_sound_level("bed", std::nan(""));
  EXPECT_EQ(editor.edit.sounds.at("bed")->level, -3);

  // The ending is in capitals, and the file is still accepted.
  const fs::path intro = kits.file("Intro.WAV");
  editor.set_sound_file("intro", intro);
  editor.set_sound_level("intro", -6);
  EXPECT_EQ(editor.edit.sounds.at("intro"), (SoundChange{-6, intro})) << "a level keeps the pending file";
  editor.set_sound_file("intro", intro);
  EXPECT_EQ(editor.edit.sounds.at("intro"), (SoundChange{-6, intro})) << "a file keeps the pending level";
  // The kit has no saved pop sound and the edit holds no file for it, so a level alone has nothing
  // to apply to and is refused.
  editor.set_sound_level("pop", 1);
  EXPECT_TRUE(editor.error && editor.error->starts_with("The kit has no pop sound yet")) << *editor.error;
  EXPECT_FALSE(editor.edit.sounds.contains("pop"));

  const std::string kinds = " isn't a sound file the engine plays (.wav, .m4a, .mp3, .aif, .aiff, .caf).";
  // A missing file with a right ending, then an existing file with a wrong one.
  for (const fs::path& refused : {kits.root / "files/gone.wav", kits.file("notes.txt")}) {
    editor.set_sound_file("outro", refused);
    EXPECT_EQ(editor.error, refused.string() + kinds);
  }

  editor.remove_sound("intro");
  EXPECT_FALSE(editor.edit.sounds.contains("intro")) << "added in this edit: taken back";
  editor.remove_sound("bed");
  EXPECT_EQ(editor.edit.sounds.at("bed"), std::nullopt) << "saved: the kit loses it";
  // This call is refused again and leaves a message, so the check after the removal proves that
  // `remove_sound` cleared it.
  editor.set_sound_level("pop", 1);
  editor.remove_sound("pop");  // neither saved nor added: nothing to take back
  EXPECT_EQ(editor.error, std::nullopt);
  EXPECT_FALSE(editor.edit.sounds.contains("pop"));
  EXPECT_EQ(versions_written(), 1u);
}

TEST_F(KitEditorEdits, OwnSoundsGetARoleFromTheirFileName) {
  // One editor takes all the files, so each role depends on those given out before it.
  KitEditor editor = fresh();
  struct Case {
    const char* file;
    const char* role;
  };
  // Only the stem counts, so the second "My Jingle!" gets "-2" despite its folder and ending.
  // "Intro" gets "-2" because the built-in intro slot is taken even without a file. A stem that
  // begins with a digit gets "sound-" in front, and "!!!" leaves only that prefix, less its dash.
  // The cut to 20 bytes comes before the number, so "sound-effect-one-two-x" shrinks to a role
  // already taken and ends up at 22 bytes.
  for (const Case& c : std::vector<Case>{
           {"My Jingle!.wav", "my-jingle"},
           {"01 take.mp3", "sound-01-take"},
           {"sub/My Jingle!.aif", "my-jingle-2"},
           {"abcdefghijklmnopqrstuvwxyzabcd.wav", "abcdefghijklmnopqrst"},
           {"Intro.wav", "intro-2"},
           {"!!!.wav", "sound"},
           {"--Drum__Roll--.m4a", "drum-roll"},
           {"ÜBER cool.caf", "ber-cool"},
           {"a-very-long-name-with-a-dash.wav", "a-very-long-name-wit"},
           {"sound-effect-one-two.wav", "sound-effect-one-two"},
           {"sound-effect-one-two-x.wav", "sound-effect-one-two-2"},
       }) {
    const fs::path path = kits.file(c.file);
    editor.add_own_sound(path);
    // Later rows count on the roles of earlier ones, so the first failure ends the test.
    ASSERT_EQ(editor.error, std::nullopt) << c.file;
    ASSERT_TRUE(editor.edit.sounds.contains(c.role)) << c.file;
    EXPECT_EQ(editor.edit.sounds.at(c.role), (SoundChange{std::nullopt, path}));
  }
  std::vector<std::string> own;
  for (const SoundRow& row : editor.sounds())
    if (row.own) own.push_back(row.role);
  // Eleven files gave eleven separate roles, and with the six built-in slots that makes 17 rows.
  EXPECT_EQ(own.size(), 11u);
  EXPECT_EQ(editor.sounds().size(), 17u) << "the six built-in slots, then the own sounds";
}

}  // namespace
}  // namespace corvelin::app::kit_editor
