/*
 * Checks what the kit sheet's sections show for a kit: the slider bars, the direction text, the
 * sound rows, their preview, and the voice choices. Most tests walk a table of cases and print the
 * failing one. The sound tests write real WAV files into a library fixture, because both adding a
 * sound and making a preview start from a path. The preview test is one continuous run on a single
 * BrandsUi: its steps build on the state the earlier ones left, and the log captured around them
 * is compared whole at the end, so moving a step changes the expected text too.
 */
#include "app/kit_editor/kit_section_reads.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/kit_editor/kit_editor.h"
#include "app/kit_editor/kit_sound_preview.h"
#include "app/kit_editor/testing/kit_library_fixture.h"
#include "app/player/player.h"
#include "media/auphonic/wav/wav_writer.h"

namespace corvelin::app::kit_editor {
namespace {

namespace fs = std::filesystem;

// A player handle that is only ever compared with null: these reads never play it, and a real player costs
// seconds to make and stop.
std::shared_ptr<player::Player> some_player() {
  // Static, so the address outlives each handle made from it. The aliasing constructor gets an
  // empty owner: get() is not null, yet nothing is owned and no deleter ever runs on the int.
  static int token = 0;
  return std::shared_ptr<player::Player>(std::shared_ptr<void>(), reinterpret_cast<player::Player*>(&token));
}

// A mono 48 kHz WAV of that many frames of a quiet tone.
fs::path wav(const fs::path& path, std::size_t frames) {
  // The writer comes back in a wrapper that is tested before use. EXPECT rather than ASSERT, since
  // ASSERT returns without a value and this function returns a path.
  auto writer = auphonic::WavWriter::create(path, 48000, 1);
  EXPECT_TRUE(writer);
  // Zero frames gives an empty vector, which must still write and finish without an error: the
  // silent.wav case below depends on it.
  std::vector<float> samples(frames, 0.1f);
  EXPECT_TRUE(writer->write(samples));
  // Finishing consumes the writer, so it comes last, after the samples and before the path is
  // handed to a reader.
  EXPECT_TRUE(std::move(*writer).finish());
  return path;
}

// Follows a token the way a slider does: graphics_shown turns the stored value, or its absence,
// into text, and graphics_bar turns that text into a bar position and a label.
TEST(KitSectionReads, PixelSlidersReadTheShownValue) {
  struct Case {
    const char* token;
    std::optional<double> kit;  // the kit's value; none leaves the token out
    GraphicsBar bar;
  };
  // An absent value and a zero are different things: no radius reads "own" with the bar at 16,
  // while a radius of 0 reads "0 px" at 0. The other two have a plain number when absent, 0 for
  // the stroke and 24 for the blur. A stored 12.5 is shown as it is, without rounding.
  for (const Case& c : std::vector<Case>{
           {"graphics.radius", std::nullopt, {16, "own"}},
           {"graphics.radius", 0, {0, "0 px"}},
           {"graphics.radius", 12.5, {12.5, "12.5 px"}},
           {"graphics.strokeWidth", std::nullopt, {0, "0 px"}},
           {"graphics.strokeWidth", 3, {3, "3 px"}},
           {"graphics.glassBlur", std::nullopt, {24, "24 px"}},
       }) {
    Tokens tokens;
    if (c.kit) tokens.values[c.token] = ParamValue::number(*c.kit);
    EXPECT_EQ(graphics_bar(*graphics_token(c.token), graphics_shown(tokens, c.token)), c.bar)
        << c.token << " " << c.kit.value_or(-1);
  }
  // A drag sets whole pixels, and the corners are no longer left to each template.
  EXPECT_EQ(whole_pixels(12.5), 13);
  // Just under the half goes down, where 12.5 itself went up to 13.
  EXPECT_EQ(whole_pixels(12.49), 12);
  // NaN and infinity have no whole pixel, so the result is empty and a caller has to check it
  // before storing.
  EXPECT_EQ(whole_pixels(std::nan("")), std::nullopt);
  EXPECT_EQ(whole_pixels(INFINITY), std::nullopt);
  KitEditor kit;
  kit.edit.name = "Fresh";
  EXPECT_EQ(graphics_shown(Tokens{kit.current().tokens}, "graphics.radius"), "as designed");
  // 20.6 rounds to 21 before it is stored, and the shown text is then the bare "21"; the "px" is
  // added by graphics_bar.
  kit.set_graphics("graphics.radius", ParamValue::number(*whole_pixels(20.6)));
  EXPECT_EQ(graphics_shown(Tokens{kit.current().tokens}, "graphics.radius"), "21");
}

// The rule has two parts: a focused area is left alone whatever the kit says, and an idle one is
// refreshed only if the texts differ once the whitespace around them is ignored.
TEST(KitSectionReads, AnIdleDirectionTextTakesTheKitsTextOnlyWhenItReallyDiffers) {
  struct Case {
    bool focused;
    const char* area;
    const char* kit;
    bool refreshes;
  };
  // Stray spaces and line breaks may sit on either side without causing a refresh. An empty kit
  // text still counts as different, so an idle "Typed" is replaced by nothing. The two focused
  // rows repeat earlier differing pairs, which shows that focus alone decides them.
  for (const Case& c : std::vector<Case>{{false, "Brisk.", "Brisk.", false},
                                         {false, "\n  Brisk. \n\n", "Brisk.", false},
                                         {false, "Brisk.", "  Brisk.\n", false},
                                         {false, "Brisk", "Slow.", true},
                                         {false, "", "Slow.", true},
                                         {false, "Typed", "", true},
                                         {true, "Brisk", "Slow.", false},
                                         {true, "", "Slow.", false}}) {
    EXPECT_EQ(area_refreshes(c.focused, c.area, c.kit), c.refreshes)
        << c.focused << " '" << c.area << "' '" << c.kit << "'";
  }
  // Only the last flag differs between these two references, and it alone adds the "added, not
  // saved" mark.
  EXPECT_EQ(reference_label({"wide.png", "/x/wide.png", false, true}), "wide.png · added, not saved");
  EXPECT_EQ(reference_label({"wide.png", "/x/wide.png", false, false}), "wide.png");
}

// A fresh kit already lists its standard roles without files; the two added sounds get roles made
// from their file names, so "Drum Roll.wav" becomes "drum-roll".
TEST(KitSectionReads, SoundRowsFallIntoTheirGroupsInOrder) {
  testing::KitLibraryFixture kits;
  KitEditor kit;
  kit.edit.name = "Fresh";
  kit.add_own_sound(wav(kits.root / "files" / "Drum Roll.wav", 480));
  // Begins with the name of a real role on purpose: "intro-ish" has to land among the effects, so
  // the kind cannot be decided by a prefix.
  kit.add_own_sound(wav(kits.root / "files" / "intro-ish.wav", 480));
  // The message dereferences the error only when the assertion fails, which is exactly when there
  // is one.
  ASSERT_EQ(kit.error, std::nullopt) << *kit.error;
  std::vector<std::vector<std::string>> grouped;
  // Groups outside, rows inside: the outer order comes from kSoundGroups, and within a group the
  // rows keep the kit's order. A row whose kind matched no group would be missing from the lists
  // below and fail the comparison.
  for (const SoundGroup& group : kSoundGroups) {
    grouped.emplace_back();
    for (const SoundRow& row : kit.sounds())
      if (sound_kind(row.role) == group.kind) grouped.back().push_back(row.role);
  }
  EXPECT_EQ(grouped, (std::vector<std::vector<std::string>>{
                         {"intro", "outro"}, {"bed"}, {"whoosh", "pop", "tick", "drum-roll", "intro-ish"}}));
  EXPECT_EQ(kSoundGroups[0].title, "Stings");
  EXPECT_EQ(kSoundGroups[1].title, "Music bed");
  EXPECT_EQ(kSoundGroups[2].title, "Sound effects");

  // The flag beside the text is true for a row without a file, where "none" stands in for a name.
  for (const SoundRow& row : kit.sounds()) {
    const SoundFileText text = sound_file_text(row);
    if (row.role == "drum-roll") {
      EXPECT_EQ(text, (SoundFileText{"Drum Roll.wav · not saved", false}));
    } else if (!row.file) {
      EXPECT_EQ(text, (SoundFileText{"none", true})) << row.role;
    }
  }
  // Built by hand, because the fresh kit above holds only unsaved sounds. With a file and neither
  // flag set, the bare file name is shown.
  SoundRow saved{"bed", "Music bed", "bed.wav", fs::path("/k/bed.wav"), -18, false, false};
  EXPECT_EQ(sound_file_text(saved), (SoundFileText{"bed.wav", false}));
  EXPECT_EQ(level_label("bed"), "Under speech");
  EXPECT_EQ(level_label("intro"), "Level");
  EXPECT_EQ(level_label("drum-roll"), "Level");
}

TEST(KitSectionReads, ThePlayLabelAndTheDumpFollowThePreview) {
  const std::shared_ptr<player::Player> player = some_player();
  struct Case {
    std::optional<SoundPreview> preview;
    const char* play;  // the bed's button
    const char* state;
  };
  // The button belongs to the bed, so a pop that is being made or played leaves it at "▶". The
  // state text names whichever sound the preview holds.
  for (const Case& c : std::vector<Case>{{std::nullopt, "▶", "none"},
                                         {SoundPreview{"pop", 3, nullptr}, "▶", "pop making"},
                                         {SoundPreview{"pop", 3, player}, "▶", "pop playing"},
                                         {SoundPreview{"bed", 1, nullptr}, "…", "bed making"},
                                         {SoundPreview{"bed", 2, player}, "■ Stop", "bed playing"}}) {
    EXPECT_EQ(play_label(c.preview, "bed"), c.play) << c.state;
    EXPECT_EQ(preview_state(c.preview), c.state);
  }
}

// Making a sound ready finishes later than the click that asked for it, so a late result or timer
// must prove that it belongs to the present preview. Name and generation together do that.
TEST(KitSectionReads, ThePreviewStepsGuardByNameAndGeneration) {
  BrandsUi ui;
  // The sheet has to exist: a failed preview leaves its message there.
  ui.sheet.emplace();
  ::testing::internal::CaptureStderr();
  // True tells the caller to go and make the sound; false, further down, means that the click
  // stopped it.
  EXPECT_TRUE(play_click(ui, "bed", "/k/bed.wav"));
  EXPECT_EQ(ui.sound->generation, 1u);
  EXPECT_TRUE(play_click(ui, "pop", "/k/pop.wav"));  // replaces the bed
  EXPECT_EQ(ui.sound->generation, 2u);
  EXPECT_FALSE(preview_current(ui, "bed", 1));  // the bed's late result is dropped
  // The right name with an old generation is refused as well, so a second click on one sound
  // cannot pick up the first click's result.
  EXPECT_FALSE(preview_current(ui, "pop", 1));
  EXPECT_TRUE(preview_current(ui, "pop", 2));
  // Stands for the making having finished, so that the preview now counts as playing.
  ui.sound->player = some_player();
  // The timer carries generation 1 and the preview has 2, so nothing ends.
  preview_ended(ui, 1);  // an old timer
  EXPECT_TRUE(ui.sound.has_value());
  preview_ended(ui, 2);
  EXPECT_FALSE(ui.sound.has_value());
  EXPECT_TRUE(play_click(ui, "pop", "/k/pop.wav"));
  EXPECT_EQ(ui.sound->generation, 1u) << "counting starts again without a preview";
  EXPECT_FALSE(play_click(ui, "pop", "/k/pop.wav"));  // the same button stops it
  EXPECT_FALSE(ui.sound.has_value());
  EXPECT_TRUE(play_click(ui, "tick", "/k/tick.wav"));
  stop_preview_of(ui, "pop");
  EXPECT_TRUE(ui.sound.has_value()) << "Remove on another row leaves the preview";
  // The row's own name does stop it, though without a line in the log.
  stop_preview_of(ui, "tick");
  EXPECT_FALSE(ui.sound.has_value());
  EXPECT_TRUE(play_click(ui, "tick", "/k/tick.wav"));
  // A failure both clears the preview and puts the sentence on the sheet.
  preview_failed(ui, "tick", "/k/tick.wav has no length.");
  EXPECT_FALSE(ui.sound.has_value());
  EXPECT_EQ(ui.sheet->error, "That sound can't play: /k/tick.wav has no length.");
  // Replacing the bed, the old timer and stop_preview_of leave no line, so "making tick ready"
  // appears twice in a row.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "corvelin-app: kit sound: making bed ready (/k/bed.wav)\n"
            "corvelin-app: kit sound: making pop ready (/k/pop.wav)\n"
            "corvelin-app: kit sound: pop played to its end\n"
            "corvelin-app: kit sound: making pop ready (/k/pop.wav)\n"
            "corvelin-app: kit sound: stopped pop\n"
            "corvelin-app: kit sound: making tick ready (/k/tick.wav)\n"
            "corvelin-app: kit sound: making tick ready (/k/tick.wav)\n"
            "corvelin-app: kit sound: tick can't play: /k/tick.wav has no length.\n");
}

TEST(KitSectionReads, ASoundIsMadeReadyAsAProjectWouldPlayIt) {
  testing::KitLibraryFixture kits;
  // 24000 frames at 48 kHz are half a second, the duration expected below.
  const fs::path half = wav(kits.root / "files" / "half.wav", 24000);
  auto made = sound_preview(half);
  ASSERT_TRUE(made) << made.error();
  EXPECT_NEAR(made->duration.seconds(), 0.5, 0.01);
  EXPECT_EQ(made->sound.size(), 1u);

  const fs::path silent = wav(kits.root / "files" / "silent.wav", 0);
  const fs::path empty = kits.file("empty.wav", "");
  const fs::path words = kits.file("words.wav", "not a sound at all");
  // Four ways to fail: a WAV with no samples, a file with no bytes, text under a WAV name, and a
  // path where nothing was written. Each must give a reason, not just a refusal.
  for (const fs::path& bad : {silent, empty, words, kits.root / "files" / "gone.wav"}) {
    auto refused = sound_preview(bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_FALSE(refused.error().empty()) << bad;
  }
  // A WAV without samples is already refused by the probe, in a sentence that names it.
  auto none = sound_preview(silent);
  ASSERT_FALSE(none);
  EXPECT_NE(none.error().find("silent.wav"), std::string::npos) << none.error();
}

// Reads one voice setting through the choice functions behind the rows. A step that is absent or
// disabled reads "off".
TEST(KitSectionReads, EachVoiceRowShowsTheKitsChoice) {
  // Builds a step; no amount means automatic strength, which is not the same as an amount of 0.
  const auto step = [](VoiceStepKind kind, std::optional<double> amount, std::map<std::string, ParamValue> params = {},
                       bool enabled = true) {
    VoiceStep s;
    s.type = kind;
    s.enabled = enabled;
    s.strength = amount ? VoiceStrength::amount(*amount) : VoiceStrength::automatic();
    s.params = std::move(params);
    return s;
  };
  using K = VoiceStepKind;
  struct Case {
    const char* what;
    VoiceSetting setting;
    std::string auphonic, dereverb, denoise, eq;
  };
  // Steps without a preset show their defaults, "studioVoice" and "clear". 0.999 sits just below
  // the line: only a full 1 reads "full", anything this close still reads "gentle". The loudness
  // step has no column in the table and must not disturb the others.
  const VoiceChain full{{step(K::auphonic, 1), step(K::deReverb, 0.999), step(K::denoise, std::nullopt),
                         step(K::eq, std::nullopt), step(K::loudness, 1)}};
  // "Not set" and "no chain" are separate settings, yet they read alike. In the warm case the
  // equaliser's strength of 0.5 does not show, as its choice comes from the preset.
  for (const Case& c : std::vector<Case>{
           {"not set", std::nullopt, "off", "off", "off", "off"},
           {"no chain", VoiceSetting{std::optional<VoiceChain>{}}, "off", "off", "off", "off"},
           {"full", VoiceSetting{full}, "studioVoice", "gentle", "auto", "clear"},
           {"aligned, full amount, warm",
            VoiceSetting{
                VoiceChain{{step(K::auphonic, 1, {{"preset", ParamValue::string("aligned")}}), step(K::deReverb, 1),
                            step(K::eq, 0.5, {{"preset", ParamValue::string("warm")}})}}},
            "aligned", "full", "off", "warm"},
           {"disabled steps",
            VoiceSetting{VoiceChain{
                {step(K::auphonic, 1, {}, false), step(K::deReverb, 1, {}, false), step(K::eq, 1, {}, false)}}},
            "off", "off", "off", "off"},
       }) {
    EXPECT_EQ(auphonic_choice(c.setting), c.auphonic) << c.what;
    EXPECT_EQ(amount_choice(c.setting, K::deReverb), c.dereverb) << c.what;
    EXPECT_EQ(amount_choice(c.setting, K::denoise), c.denoise) << c.what;
    EXPECT_EQ(eq_choice(c.setting), c.eq) << c.what;
  }
  // Auphonic on leaves De-reverb and Denoise as the kit sets them.
  EXPECT_NE(voice_step(VoiceSetting{full}, K::deReverb), nullptr);
  // A kind the chain does not hold gives null, so callers check before they use the step.
  EXPECT_EQ(voice_step(VoiceSetting{full}, K::leveler), nullptr);

  EXPECT_EQ(voice_closing(std::nullopt), "No chain: applying this kit takes the chain off each voice track.");
  // The expected text is built with describe(), so the chain's wording can change there without
  // breaking this test; the find() below makes sure that the step is really named.
  const std::string line = voice_closing(VoiceChain{{step(K::leveler, 0.5)}});
  EXPECT_EQ(line, voice_chain::describe(VoiceChain{{step(K::leveler, 0.5)}}) +
                      ". Applying the kit sets it on every voice track; a new project from the kit gets it on its Mic "
                      "track.");
  EXPECT_NE(line.find("leveler"), std::string::npos) << line;
}

}  // namespace
}  // namespace corvelin::app::kit_editor
