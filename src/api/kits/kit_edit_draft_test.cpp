// Drafts of the next kit version from a small fixture version on disk (and from nothing, for a new kit),
// and the change lines of the same drafts.
#include "api/kits/kit_edit_draft.h"

#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "api/kits/kit_change_lines.h"
#include "api/kits/kit_description.h"
#include "core/kit/kit_tokens.h"

namespace corvelin::kits {
namespace {

namespace fs = std::filesystem;

using Places = std::vector<std::string>;

// Builds a kit version whose files lie on disk under v3, beside the incoming files under in. The
// manifest, tokens and settings of v3_ live only in memory, so a test may change them before it
// drafts. Edits meant to pass go through drafted and edits meant to fail through refused; both
// call draft_of and hand back something usable even when the expectation fails.
class KitEditDraftTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs side by side apart, and the test name keeps tests within one
    // process apart.
    dir_ = fs::temp_directory_path() / ("corvelin-kit-draft-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that stopped before TearDown may have left a folder under a process id that is now
    // reused, and stray files there would show up in the drafts.
    fs::remove_all(dir_);
    // Version 3 of "Harbour": a font, two logos (the second the main one), three reference frames, one
    // sound file shared by intro and outro, a saved template and a direction.
    v3_.manifest.id = "harbour-1a2b";
    v3_.manifest.name = "Harbour";
    v3_.manifest.version = 3;
    // The main logo is a bare file name within logos/, while sound files and the places in a draft
    // include their folder.
    v3_.manifest.logo = "mark.png";
    v3_.folder = dir_ / "v3";
    for (const char* file :
         {"fonts/inter.ttf", "logos/logo.png", "logos/mark.png", "references/r1.png", "references/r2.png",
          "references/r3.png", "sounds/sting.wav", "templates/Lower/template.json"})
      touch(v3_.folder / file);
    std::ofstream(v3_.folder / "direction.md") << "# Direction for Harbour\n\n## Pace\n\nBrisk.\n";
    // Only two tokens are held, so setting any other one, such as motion.speed, counts as new in
    // the change lines.
    v3_.tokens = {{"brand.accent", ParamValue::string("#E34611")}, {"type.heading", ParamValue::string("Inter")}};
    v3_.settings.look = KitLook{};
    v3_.settings.captions = KitCaptionStyle{.preset = "caption", .fontScale = 1, .verticalPosition = 0.88};
    // Both roles play one file so that a test can replace one role's sound and check that the
    // other still has its file.
    v3_.settings.sounds =
        std::map<std::string, KitSound>{{"intro", {"sounds/sting.wav", 0}}, {"outro", {"sounds/sting.wav", -3}}};
    // The names are picked to collide or to be refused: Inter.TTF differs from the kit's font only
    // in case, logo.png matches a kit logo exactly, back.tiff passes as a backdrop but not as a
    // logo or reference frame, and notes.txt is neither a font nor a sound.
    for (const char* file :
         {"in/Inter.TTF", "in/logo.png", "in/back.tiff", "in/whoosh.wav", "in/bed.mp3", "in/r4.png", "in/notes.txt"})
      touch(dir_ / file);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The content is a single letter, so drafts that accept these files show that the kind is judged
  // without a readable font, picture or sound.
  static void touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  }
  // Keeps the order of draft.files, which tests rely on when they compare whole lists or look at
  // the last place.
  static Places places(const KitDraft& draft) {
    Places out;
    for (const auto& [source, place] : draft.files) out.push_back(place);
    return out;
  }
  fs::path in(const char* name) const { return dir_ / "in" / name; }
  // The error is read only when the expectation fails, because the streamed message isn't
  // evaluated otherwise. A failed draft comes back as an empty KitDraft, so the test goes on and
  // reports its other expectations too.
  KitDraft drafted(const KitEdit& edit) const {
    auto draft = draft_of(&v3_, edit);
    EXPECT_TRUE(draft) << draft.error().message;
    return draft ? *draft : KitDraft{};
  }
  // Takes the version as a pointer so that a null one can stand for a new kit. An edit that is
  // wrongly accepted gives an empty error, which then fails the caller's comparison of messages.
  ServiceError refused(const KitEdit& edit, const KitVersion* version) const {
    auto draft = draft_of(version, edit);
    EXPECT_FALSE(draft);
    return draft ? ServiceError{} : draft.error();
  }

  fs::path dir_;
  KitVersion v3_;
};

TEST_F(KitEditDraftTest, RenameOnlyCarriesEverythingOver) {
  KitEdit edit;
  // The blanks at both ends are trimmed, while the one between the words stays.
  edit.name.emplace("  Harbour Blue ");
  const KitDraft draft = drafted(edit);
  EXPECT_EQ(draft.name, "Harbour Blue");
  // The order is part of the check: fonts, logos, sounds, references, then templates. direction.md
  // isn't among the places, because the direction travels as parsed text in draft.direction.
  EXPECT_EQ(places(draft),
            (Places{"fonts/inter.ttf", "logos/logo.png", "logos/mark.png", "sounds/sting.wav", "references/r1.png",
                    "references/r2.png", "references/r3.png", "templates/Lower/template.json"}));
  EXPECT_EQ(draft.made_from, "v3, edited");
  EXPECT_EQ(draft.logo, "mark.png");
  EXPECT_EQ(draft.tokens, v3_.tokens);
  EXPECT_EQ(draft.settings, v3_.settings);
  ASSERT_TRUE(draft.direction);
  EXPECT_EQ(draft.direction->get("Pace"), "Brisk.");
  // Parts carried over unchanged give no line, so a rename alone gives exactly one.
  EXPECT_EQ(changes(&v3_, draft), (std::vector<std::string>{"name Harbour \u2192 Harbour Blue"}));
}

TEST_F(KitEditDraftTest, NewKitFromTheDefaults) {
  EXPECT_EQ(refused(KitEdit{}, nullptr).message, "A kit needs a name.");
  KitEdit edit;
  // One character over the limit of 60.
  edit.name = std::string(61, 'a');
  EXPECT_EQ(refused(edit, nullptr).message, "A kit's name is at most 60 characters.");
  std::string accented;
  // Sixty accented letters take 120 bytes in UTF-8 and are still accepted, so the limit counts
  // characters and not bytes.
  for (int i = 0; i < 60; ++i) accented += "\u00e9";
  edit.name = accented;
  edit.tokens["brand.accent"] = std::nullopt;   // back to the default
  edit.tokens["brand.unknown"] = std::nullopt;  // nothing to go back to
  auto draft = draft_of(nullptr, edit);
  ASSERT_TRUE(draft) << draft.error().message;
  // Neither null entry changes the result: brand.accent already has its default, and the unknown
  // token is passed over instead of being refused.
  EXPECT_EQ(draft->tokens, default_tokens().values);
  EXPECT_EQ(draft->made_from, "the defaults");
  EXPECT_TRUE(draft->files.empty());
  EXPECT_FALSE(draft->logo);
  // A new kit starts with a look part and no captions, the same shape new_kit_settings gives.
  EXPECT_TRUE(draft->settings.look);
  EXPECT_FALSE(draft->settings.captions);

  const auto lines = changes(nullptr, *draft);
  ASSERT_FALSE(lines.empty());
  // With no version to compare against, a token line shows just the value, without the arrow or
  // the "(new)" that an edit of an existing kit gives.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "{brand.accent} #E34611"), lines.end());
  for (const std::string& line : lines) {
    EXPECT_FALSE(line.starts_with("file ")) << line;
    EXPECT_FALSE(line.starts_with("main logo")) << line;
  }

  KitEdit remove;
  // The name is filled in so that the refusal for a missing name can't hide the one for the logo.
  remove.name = "New";
  remove.remove_logos = {"logo.png"};
  const ServiceError no_logo = refused(remove, nullptr);
  EXPECT_EQ(no_logo.code, "notFound");
  EXPECT_EQ(no_logo.message, "The kit has no logo \"logo.png\".");
}

TEST_F(KitEditDraftTest, FontsAndLogos) {
  KitEdit edit;
  // Two name clashes with different outcomes: a font equal to an existing one ignoring case
  // replaces it and brings its own spelling, while a logo is kept beside the old one under a
  // numbered name.
  edit.font_files = {in("Inter.TTF")};
  edit.logos = {in("logo.png")};
  edit.main_logo = "logo.png";
  KitDraft draft = drafted(edit);
  const Places got = places(draft);
  EXPECT_EQ(std::count(got.begin(), got.end(), "fonts/Inter.TTF"), 1);
  EXPECT_EQ(std::count(got.begin(), got.end(), "fonts/inter.ttf"), 0);
  EXPECT_EQ(draft.notes,
            (std::vector<std::string>{"The kit has a font file called Inter.TTF already; it's replaced."}));
  // The added logo comes after the files carried over, even after the templates.
  EXPECT_EQ(got.back(), "logos/logo 2.png");
  EXPECT_EQ(draft.logo, "logo.png");  // the existing logo of that name
  const auto lines = changes(&v3_, draft);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "added logos/logo 2.png"), lines.end());
  // The replaced font is spelled differently from its successor, so the old spelling is listed as
  // taken out.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "took out fonts/inter.ttf"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "main logo logo.png"), lines.end());

  // The main logo is looked up among the names the draft ends up with, so the added file is
  // reached by its numbered name and not by the name it had on disk.
  edit.main_logo = "logo 2.png";
  EXPECT_EQ(drafted(edit).logo, "logo 2.png");

  KitEdit drop_main;
  // Taking out the main logo hands the role to the one that remains; with both gone, as below, the
  // draft has no main logo.
  drop_main.remove_logos = {"mark.png"};
  draft = drafted(drop_main);
  EXPECT_EQ(draft.logo, "logo.png");
  EXPECT_NE(std::find(changes(&v3_, draft).begin(), changes(&v3_, draft).end(), "took out logos/mark.png"),
            changes(&v3_, draft).end());
  drop_main.remove_logos = {"mark.png", "logo.png"};
  EXPECT_FALSE(drafted(drop_main).logo);

  struct Refusal {
    KitEdit edit;
    std::string code;
    std::string message;
  };
  KitEdit not_a_font;
  not_a_font.font_files = {in("notes.txt")};
  KitEdit missing_font;
  // The extension is a font's, so only the absence of the file can refuse it.
  missing_font.font_files = {in("gone.ttf")};
  KitEdit not_a_logo;
  not_a_logo.logos = {in("back.tiff")};
  KitEdit unknown_main;
  // An unknown name is notFound, whereas a file of the wrong kind is badRequest.
  unknown_main.main_logo = "other.png";
  for (const Refusal& r : std::vector<Refusal>{
           {not_a_font, "badRequest", in("notes.txt").string() + " isn't a font file (ttf, otf, ttc, woff, woff2)."},
           {missing_font, "badRequest", in("gone.ttf").string() + " isn't a file."},
           {not_a_logo, "badRequest",
            in("back.tiff").string() + " isn't a logo the kit takes (png, jpg, jpeg, svg, webp)."},
           {unknown_main, "notFound", "The kit has no logo \"other.png\" to make the main one."},
       }) {
    const ServiceError error = refused(r.edit, &v3_);
    EXPECT_EQ(error.code, r.code);
    EXPECT_EQ(error.message, r.message);
  }
}

TEST_F(KitEditDraftTest, LookCaptionsAndVoice) {
  KitEdit edit;
  edit.backdrop = KitBackdrop{KitBackdrop::Picture{in("back.tiff")}};
  LayoutBubble bubble;
  bubble.relativeHeight = 0.02;
  edit.bubble = bubble;
  edit.screen = ScreenPlacement{{0.5, 0.5}, 5};
  // Layout names match whatever their case; the draft stores the preset as split-r, together with
  // its arrangement.
  edit.layout = std::string("SPLIT-R");
  edit.aspect = CanvasAspect::ratio9x16;
  edit.captions = KitCaptionStyle{.preset = "caption-bold", .fontScale = 0.1, .verticalPosition = 1};
  edit.voice_chain = NoVoiceChain{};
  const KitDraft draft = drafted(edit);
  const KitLook& look = *draft.settings.look;
  ASSERT_TRUE(look.canvas);
  const auto* image = std::get_if<CanvasBackdrop::Image>(&look.canvas->backdrop.value);
  ASSERT_TRUE(image);
  // The look points at the picture's place inside the kit, not at the file it was taken from.
  EXPECT_EQ(image->path, "images/back.tiff");
  EXPECT_EQ(image->blur, 0);
  // The edit names only a backdrop, so the padding comes from the suggested canvas style.
  EXPECT_EQ(look.canvas->padding, CanvasStyle::suggested().padding);
  // Sizes out of range are pulled to the nearest limit instead of being refused: bubble height
  // 0.02 becomes 0.08, screen scale 5 becomes 2, caption font scale 0.1 becomes 0.4 and vertical
  // position 1 becomes 0.95.
  EXPECT_EQ(look.camera->relativeHeight, 0.08);
  EXPECT_EQ(look.screen->scale, 2);
  ASSERT_TRUE(look.defaultLayout);
  EXPECT_EQ(look.defaultLayout->preset, "split-r");
  EXPECT_TRUE(look.defaultLayout->arrangement);
  EXPECT_EQ(look.aspect, CanvasAspect::ratio9x16);
  EXPECT_EQ(draft.settings.captions->fontScale, 0.4);
  EXPECT_EQ(draft.settings.captions->verticalPosition, 0.95);
  // Two levels are checked: the kit does set the voice chain, and what it sets is that there is
  // none. An unset outer value would mean the kit makes no choice.
  ASSERT_TRUE(draft.settings.voiceChain);
  EXPECT_FALSE(*draft.settings.voiceChain);
  EXPECT_EQ(places(draft).back(), "images/back.tiff");

  KitEdit none;
  // A backdrop that is given but empty leaves the look without a canvas.
  none.backdrop = KitBackdrop{};
  EXPECT_FALSE(drafted(none).settings.look->canvas);

  KitEdit cleared;
  // ClearChoice takes the captions out of the kit, while an edit that leaves captions unset
  // carries them over.
  cleared.captions = ClearChoice{};
  const auto lines = changes(&v3_, drafted(cleared));
  EXPECT_EQ(lines, (std::vector<std::string>{"captions: no longer set by the kit"}));
  KitEdit resized;
  // Only the font scale differs from the fixture, 1.5 against 1, so no line may concern another
  // part or say that the captions were cleared.
  resized.captions = KitCaptionStyle{.preset = "caption", .fontScale = 1.5, .verticalPosition = 0.88};
  for (const std::string& line : changes(&v3_, drafted(resized))) {
    EXPECT_TRUE(line.starts_with("captions: ")) << line;
    EXPECT_EQ(line.find("no longer"), std::string::npos) << line;
  }

  struct Refusal {
    KitEdit edit;
    std::string message;
  };
  KitEdit bad_colour;
  bad_colour.backdrop = KitBackdrop{KitBackdrop::Solid{"blue"}};
  KitEdit bad_gradient;
  bad_gradient.backdrop = KitBackdrop{KitBackdrop::Gradient{"Midnight"}};
  KitEdit bad_layout;
  bad_layout.layout = std::string("nowhere");
  KitEdit blank_preset;
  // A preset of nothing but blanks counts as missing.
  blank_preset.captions = KitCaptionStyle{.preset = "  "};
  for (const Refusal& r : std::vector<Refusal>{{bad_colour, "blue isn't a colour like #101014."},
                                               {bad_gradient, "There's no gradient \"Midnight\"."},
                                               {blank_preset, "A caption style needs a preset."}}) {
    EXPECT_EQ(refused(r.edit, &v3_).message, r.message);
  }
  // The message goes on to list the layouts, so only its start is compared and later entries can
  // change freely.
  EXPECT_TRUE(refused(bad_layout, &v3_).message.starts_with("There's no layout \"nowhere\"; they are split-r, "));
}

TEST_F(KitEditDraftTest, Sounds) {
  // A role mapped to nullopt is taken out, and a role mapped to a SoundChange is added or altered.
  // Within the change the level comes first and the file second, and whichever is absent keeps its
  // old value or takes the role's default.
  auto with = [](std::map<std::string, std::optional<SoundChange>> sounds) {
    KitEdit edit;
    edit.sounds = std::move(sounds);
    return edit;
  };
  KitDraft draft = drafted(with({{"whoosh", SoundChange{std::nullopt, in("whoosh.wav")}},
                                 {"bed", SoundChange{std::nullopt, in("bed.mp3")}},
                                 {"outro", SoundChange{3.25, std::nullopt}},
                                 {"intro", SoundChange{-2.25, std::nullopt}}}));
  // This refers into draft, so it mustn't be read once draft is assigned again below.
  const auto& sounds = *draft.settings.sounds;
  EXPECT_EQ(sounds.at("whoosh").level, 0);
  EXPECT_EQ(sounds.at("whoosh").file, "sounds/whoosh.wav");
  // Without a given level a new bed starts at -18 dB, while whoosh above starts at 0.
  EXPECT_EQ(sounds.at("bed").level, -18);
  // Levels are kept to one decimal with halves going away from zero: 3.25 becomes 3.3 and -2.25
  // becomes -2.3.
  EXPECT_EQ(sounds.at("outro").level, 3.3);
  EXPECT_EQ(sounds.at("intro").level, -2.3);

  // A new file for intro keeps the old one while outro still plays it.
  draft = drafted(with({{"intro", SoundChange{std::nullopt, in("whoosh.wav")}}}));
  Places got = places(draft);
  EXPECT_NE(std::find(got.begin(), got.end(), "sounds/sting.wav"), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), "sounds/whoosh.wav"), got.end());

  // Taking out both sounds leaves no sounds part and no sound files.
  draft = drafted(with({{"intro", std::nullopt}, {"outro", std::nullopt}}));
  EXPECT_FALSE(draft.settings.sounds);
  got = places(draft);
  EXPECT_TRUE(std::none_of(got.begin(), got.end(), [](const std::string& p) { return p.starts_with("sounds/"); }));
  // The lower limit itself is allowed.
  EXPECT_TRUE(drafted(with({{"outro", SoundChange{-60, std::nullopt}}})).settings.sounds);

  struct Refusal {
    KitEdit edit;
    std::string code;
    std::string message;
  };
  // The level is checked before it is rounded: -60.04 would round to -60.0, yet it is refused and
  // quoted in full. The empty change for tick fails because a role the kit doesn't have needs a
  // file.
  for (const Refusal& r : std::vector<Refusal>{
           {with({{"Bed", std::nullopt}}), "badRequest",
            "\"Bed\" isn't a sound role: intro, outro, bed, whoosh, pop, tick, or a name of your own in lower-case "
            "letters, digits and hyphens."},
           {with({{"bed", std::nullopt}}), "notFound", "The kit has no bed sound to take out."},
           {with({{"intro", SoundChange{-60.04, std::nullopt}}}), "badRequest",
            "A sound's level is -60.0 to 12.0 dB, not -60.04."},
           {with({{"tick", SoundChange{}}}), "badRequest",
            "The kit has no tick sound yet: give it a file (--sound tick=<file>)."},
           {with({{"tick", SoundChange{std::nullopt, in("notes.txt")}}}), "badRequest",
            in("notes.txt").string() + " isn't a sound file the engine plays (m4a, mp3, wav, aif, aiff, caf)."},
       }) {
    const ServiceError error = refused(r.edit, &v3_);
    EXPECT_EQ(error.code, r.code);
    EXPECT_EQ(error.message, r.message);
  }
}

TEST_F(KitEditDraftTest, DirectionAndReferences) {
  KitEdit edit;
  // Headings are matched loosely, so "dont:" finds Don't without the apostrophe and despite the
  // colon and the case. Blank text empties a heading.
  edit.headings = {{"dont:", "Never shout."}, {"pace", "  "}};
  KitDraft draft = drafted(edit);
  ASSERT_TRUE(draft.direction);
  EXPECT_EQ(draft.direction->get("Don't"), "Never shout.");
  EXPECT_EQ(draft.direction->get("Pace"), "");

  KitEdit pace;
  pace.headings = {{"Pace", "Slow."}};
  EXPECT_EQ(changes(&v3_, drafted(pace)), (std::vector<std::string>{"direction: Pace"}));

  KitEdit swap;
  swap.references = {in("r4.png")};
  // The kit already holds the full three frames; the removal makes room within the same edit, 3 -
  // 1 + 1 = 3.
  swap.remove_references = {"r1.png"};
  const Places got = places(drafted(swap));
  EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const std::string& p) { return p.starts_with("references/"); }),
            3);

  KitEdit fourth;
  fourth.references = {in("r4.png")};
  KitEdit intro;
  intro.headings = {{"Intro", "x"}};
  KitEdit long_text;
  // One character over the limit of 2000.
  long_text.headings = {{"Music", std::string(2001, 'm')}};
  KitEdit unknown_frame;
  unknown_frame.remove_references = {"r9.png"};
  KitEdit tiff_frame;
  // This would also be a fourth frame, yet the message is about the kind of file, so the kind is
  // checked before the number of frames.
  tiff_frame.references = {in("back.tiff")};
  for (const auto& [e, message] : std::vector<std::pair<KitEdit, std::string>>{
           {fourth, "A direction holds up to 3 reference frames; take one out first."},
           {intro,
            "A direction's headings are Pace, Cuts, Fillers, Graphics, B-roll, Music, Do, Don't, not \"Intro\"."},
           {long_text, "Music is at most 2000 characters."},
           {unknown_frame, "The kit has no reference frame \"r9.png\"."},
           {tiff_frame, in("back.tiff").string() + " isn't a picture a reference frame takes (png, jpg, jpeg, webp)."},
       }) {
    EXPECT_EQ(refused(e, &v3_).message, message);
  }
}

TEST_F(KitEditDraftTest, TokenChangeLines) {
  KitEdit edit;
  // The colour is given in lower case and comes out as #2255DD, so colours are put in upper case
  // before they are compared and shown.
  edit.tokens["brand.accent"] = ParamValue::string("#2255dd");
  edit.tokens["motion.speed"] = ParamValue::number(1.5);
  edit.tokens["type.heading"] = std::nullopt;  // back to the default family
  edit.tokens["brand.logo"] = ParamValue::string("x");
  KitEdit bad_token = edit;
  bad_token.tokens["brand.logo"] = std::nullopt;
  // A number where a colour belongs refuses the whole edit, though its other tokens are fine.
  bad_token.tokens["brand.accent"] = ParamValue::number(3);
  EXPECT_EQ(refused(bad_token, &v3_).message, "brand.accent takes a colour like #2255DD, not 3.0.");

  // The defaults have no such token, so resetting it takes it out, while type.heading has a
  // default to go back to.
  v3_.tokens["old.token"] = ParamValue::boolean(true);
  edit.tokens["old.token"] = std::nullopt;
  const auto lines = changes(&v3_, drafted(edit));
  // Read from the defaults, so the expectation follows if the default family changes.
  const std::string default_heading = describe_value(*default_tokens().value("type.heading"));
  // Tokens that have a value come first in name order and those taken out follow, which is why
  // old.token stands after type.heading.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "{brand.accent} #E34611 \u2192 #2255DD", "{brand.logo} x (new)", "{motion.speed} 1.5 (new)",
                       "{type.heading} Inter \u2192 " + default_heading, "{old.token} taken out"}));
}

}  // namespace
}  // namespace corvelin::kits
