/*
 * Builds small projects and sound states, reads the sound panel from them and compares the cards
 * with what should be shown. line() turns a row into one string and card() gathers the strings of
 * one titled card, so an expectation reads like the card itself, wording and order included.
 * read_mix takes the measurement or the check from the state it is given. read_clip also needs a
 * clip reader, so its test passes a fake one that records the tabs it was asked for.
 */
#include "app/inspector/sound/sound_read.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/sound/sound_state.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::sound::sound_read_test {
namespace {

using namespace test_timeline;

// Replaces the clip's audio properties as a whole, so whatever was set on them before is lost.
// Without `normalise` the clip counts as speech that isn't levelled.
Clip gained(Clip clip, double gain, std::optional<double> normalise = std::nullopt) {
  clip.audio = AudioProperties{};
  clip.audio->gainDB = gain;
  clip.audio->normalizeTo = normalise;
  return clip;
}

// A row as one line: the kind's word and what it shows.
std::string line(const Row& row) {
  // A slider without a value stands for clips that differ, so it reads "mixed"; its empty optional
  // must not be read.
  if (const auto* s = std::get_if<Row::Slider>(&row.value))
    return "slider " + s->slider.label + " " + (s->slider.value ? s->slider.format.show(*s->slider.value) : "mixed");
  if (const auto* f = std::get_if<Row::Fact>(&row.value)) return "fact " + f->label + " " + f->value;
  if (const auto* n = std::get_if<Row::Note>(&row.value)) return "note " + n->text;
  if (const auto* t = std::get_if<Row::Toggle>(&row.value))
    return "toggle " + t->label + " " + std::to_string(t->state);
  if (const auto* g = std::get_if<Row::Segmented>(&row.value)) return "choice " + g->value.value_or("-");
  if (const auto* l = std::get_if<Row::Loudness>(&row.value)) return "meter " + l->reading.describe();
  return "other";
}

// Gives the rows of the first card with this title, after the card's scope in brackets if it has
// one. A missing card gives "no card", which keeps it apart from a card without rows, an empty
// list.
std::vector<std::string> card(const Panel& panel, std::string_view title) {
  for (const Card& c : panel.cards)
    if (c.title == title) {
      std::vector<std::string> out;
      if (c.scope) out.push_back("(" + *c.scope + ")");
      for (const Row& row : c.rows) out.push_back(line(row));
      return out;
    }
  return {"no card"};
}

using Lines = std::vector<std::string>;

TEST(SoundRead, Levels) {
  // Mic's gains differ by 0.0000000001 dB and still count as one value, while Camera's -3 and -2.9
  // read as mixed. Empty has no clips and gets no row.
  Project p =
      test_timeline::timeline({audio("mic", "Mic", RippleMode::cut,
                                     {gained(media_clip("a", 0, 2), -3), gained(media_clip("b", 2, 2), -3.0000000001)}),
                               audio("cam", "Camera", RippleMode::cut,
                                     {gained(media_clip("c", 0, 2), -3), gained(media_clip("d", 2, 2), -2.9)}),
                               audio("sfx", "SFX", RippleMode::follow, {gained(media_clip("e", 0, 2), -6)}),
                               audio("music", "Music", RippleMode::follow, {media_clip("f", 0, 2)}),
                               audio("empty", "Empty", RippleMode::follow, {})});
  // SFX is both muted and locked, and its row shows that locked wins. Music is muted alone; its
  // clip has no audio properties, so its gain reads 0.0 dB.
  p.audioTracks[2].muted = p.audioTracks[2].locked = true;
  p.audioTracks[3].muted = true;
  const Panel panel = read_mix(p, SoundState{});
  EXPECT_EQ(card(panel, "Levels"), (Lines{"(whole track)", "slider Mic \u22123.0 dB", "fact Music muted \u00b7 0.0 dB",
                                          "fact SFX locked \u00b7 \u22126.0 dB", "slider Camera mixed"}));
  // The level controls count from this list, so it has to keep the order of the rows above: Camera
  // and Music trade places against the project's list, and Empty is left out.
  EXPECT_EQ(panel.targets.sound_tracks, (std::vector<std::string>{"mic", "music", "sfx", "cam"}));
  // Every clip plays the camera take, so every unlocked track holds speech.
  EXPECT_EQ(panel.targets.voice_tracks, (std::vector<std::string>{"mic", "cam", "music"}));
  EXPECT_EQ(panel.kind, Kind::Mix);
  EXPECT_EQ(panel.tabs, (std::vector<Tab>{Tab::Sound, Tab::Clip}));
  EXPECT_EQ(card(read_mix(test_timeline::timeline({}), SoundState{}), "Levels"),
            (Lines{"note No sound on the timeline yet."}));
}

TEST(SoundRead, ExportAndLoudness) {
  Project p = test_timeline::timeline({});
  SoundState state;
  // With `changed_at` set and both fingerprints left at 0, the reading passes for a measurement of
  // the present sound, so the meter below says fresh.
  state.reading.changed_at = Instant{};
  auto measured = [&](double lufs) {
    state.reading.measured = Measured{Measured::Sound{lufs, std::nullopt}};
    return read_mix(p, state);
  };
  const Lines master{
      "choice levelled", "slider Target \u221214.0 LUFS",
      "note Every export is levelled to \u221214.0 LUFS, peaks under \u22121.0 dBTP. New speech you place "
      "is levelled too."};
  EXPECT_EQ(card(measured(-40), "Export"), master) << "26 dB under: the master reaches";
  Lines quiet = master;
  quiet.push_back(
      "note This mix is too quiet to get there: the master adds at most 30 dB, so it comes out near "
      "\u221220.0 LUFS.");
  // From -50 the target of -14 is 36 dB away. The limit of 30 dB leaves the mix at -50 + 30 = -20
  // LUFS, the figure in the extra note.
  EXPECT_EQ(card(measured(-50), "Export"), quiet);
  EXPECT_EQ(card(measured(-50), "Loudness"),
            (Lines{"(target \u221214.0 LUFS)", "meter loudness=fresh -50.00 - [\u221250.0 LUFS]"}));
  p.settings.loudness = LoudnessMode::raw;
  EXPECT_EQ(card(measured(-50), "Export"), (Lines{"choice raw", "note The mix as you hear it in the editor."}));
}

TEST(SoundRead, Speech) {
  // Reads the Speech card of a project with three tracks: Mic with the given clips, Booth with one
  // plain clip that can be locked, and Music, whose file isn't speech.
  auto speech = [](std::vector<Clip> mic, bool booth_locked, std::optional<SoundCheck> check = std::nullopt) {
    Project p =
        test_timeline::timeline({audio("mic", "Mic", RippleMode::cut, std::move(mic)),
                                 audio("booth", "Booth", RippleMode::cut, {media_clip("z", 0, 1)}),
                                 audio("music", "Music", RippleMode::follow, {media_clip("m", 0, 1, "med_m")})});
    p.audioTracks[1].locked = booth_locked;
    SoundState state;
    state.check = std::move(check);
    return card(read_mix(p, state), "Speech");
  };
  const std::string toggle = "toggle Normalise speech to \u221220.0 LUFS ";
  const std::string slider = "slider Speech \u221220.0 LUFS";
  SoundCheck two;
  two.unmeasured = 2;
  // One of Mic's two clips is normalised and the other isn't, so the toggle shows its mixed state,
  // 2, and the slider appears with the one target found.
  EXPECT_EQ(speech({gained(media_clip("a", 0, 1), 0, -20.0), gained(media_clip("b", 1, 1), 0)}, true, two),
            (Lines{toggle + "2", slider, "note Measuring 2 files first. They play as recorded until then.",
                   "note Booth is locked, so these leave it as it is."}));
  SoundCheck one;
  one.unmeasured = 1;
  // Mic is empty, so Booth's unlocked clip is the speech here. It isn't normalised: the toggle is
  // 0 and no slider follows.
  EXPECT_EQ(speech({}, false, one),
            (Lines{toggle + "0", "note Measuring the file first. It plays as recorded until then."}));
  EXPECT_EQ(speech({}, true),
            (Lines{"note The speech is on a locked track, so nothing here can change. Unlock it on the timeline."}));
  EXPECT_EQ(card(read_mix(test_timeline::timeline(
                              {audio("music", "Music", RippleMode::follow, {media_clip("m", 0, 1, "med_m")})}),
                          SoundState{}),
                 "Speech"),
            (Lines{"note No speech on the timeline: camera or mic sound."}));
}

TEST(SoundRead, TheMixEndsWithTheVoiceAndFadeCards) {
  const Project p = test_timeline::timeline({audio("mic", "Mic", RippleMode::cut, {media_clip("a", 0, 1)})});
  std::vector<std::string> titles;
  for (const Card& c : read_mix(p, SoundState{}).cards) titles.push_back(c.title);
  // A fatal check, because taking five titles from a shorter list would run past its end.
  ASSERT_EQ(titles.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(titles.begin(), titles.begin() + 5),
            (std::vector<std::string>{"Loudness", "Export", "Levels", "Speech", "Voice"}));
}

TEST(SoundRead, ClipTab) {
  Project p = test_timeline::timeline({audio("mic", "Mic", RippleMode::cut, {media_clip("a", 0, 1)}),
                                       audio("music", "Music", RippleMode::follow, {media_clip("m", 0, 1, "med_m")})});
  SoundState state;
  state.check = SoundCheck{};
  state.check->measured = {{"med_a", -23.0}};
  state.check->allowed = true;
  std::vector<std::map<Kind, Tab>> asked;
  // A stand-in for the inspector's clip reader: the selection's panel on the tab it is told to open.
  auto reader_on = [&](Kind kind, std::vector<std::string> clips) {
    // The reader is used after reader_on has returned, so it copies `kind` and `clips`; `asked`
    // lives in the test and is held by reference.
    return ClipReader([&asked, kind, clips](const std::map<Kind, Tab>& tabs) {
      asked.push_back(tabs);
      Panel panel;
      panel.kind = kind;
      const auto tab = tabs.find(kind);
      panel.tab = tab != tabs.end() ? tab->second : Tab::Text;
      panel.tabs = {panel.tab, Tab::Info};
      for (const std::string& id : clips) panel.targets.clips.push_back(id);
      // The fake adds a Level card even for a title, so a result without "Level" shows that
      // read_clip dropped the reader's cards.
      panel.cards.push_back(Card{"Level", {}, std::nullopt, std::nullopt, std::nullopt});
      return panel;
    });
  };
  auto shown = [](const Panel& panel) {
    std::vector<std::string> out;
    for (const Card& c : panel.cards) {
      out.push_back(c.title);
      for (const Row& row : c.rows)
        if (const auto* n = std::get_if<Row::Note>(&row.value); n && c.title == "Clip") out.push_back(n->text);
    }
    return out;
  };

  const Panel none = read_clip(p, state, {}, reader_on(Kind::Camera, {}));
  EXPECT_EQ(shown(none),
            (std::vector<std::string>{"Clip", "Select a clip on the timeline to set its level and fades."}));
  EXPECT_TRUE(asked.empty()) << "nothing picked, nothing read";
  EXPECT_EQ(none.tabs, (std::vector<Tab>{Tab::Sound, Tab::Clip}));

  const Panel title = read_clip(p, state, {"t"}, reader_on(Kind::Text, {"t"}));
  EXPECT_EQ(shown(title), (std::vector<std::string>{"Clip", "This has no sound of its own."}));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], (std::map<Kind, Tab>{{Kind::Camera, Tab::Audio},
                                           {Kind::Screen, Tab::Audio},
                                           {Kind::Video, Tab::Audio},
                                           {Kind::Sound, Tab::Audio}}));

  // Speech picked: the reader's cards, then the voice card of the picked clip, with the check in the targets.
  const Panel speech = read_clip(p, state, {"a"}, reader_on(Kind::Camera, {"a"}));
  EXPECT_EQ(shown(speech), (std::vector<std::string>{"Level", "Voice"}));
  // The reader's panel came with kind Camera and the tabs Audio and Info. These must be replaced,
  // or the panel would leave the sound mode's tabs.
  EXPECT_EQ(speech.kind, Kind::Mix);
  EXPECT_EQ(speech.tab, Tab::Clip);
  EXPECT_EQ(speech.tabs, (std::vector<Tab>{Tab::Sound, Tab::Clip}));
  EXPECT_EQ(speech.targets.picked, std::vector<std::string>{"a"});
  EXPECT_EQ(speech.targets.voice_tracks, std::vector<std::string>{"mic"});
  EXPECT_EQ(speech.targets.values, state.check->measured);
  EXPECT_EQ(speech.targets.flag, 1);

  // Music is no speech: its level, and no voice card.
  EXPECT_EQ(shown(read_clip(p, state, {"m"}, reader_on(Kind::Sound, {"m"}))), std::vector<std::string>{"Level"});
  // A mixed selection counts when it targets clips.
  EXPECT_EQ(shown(read_clip(p, state, {"a", "t"}, reader_on(Kind::Mixed, {"a"}))),
            (std::vector<std::string>{"Level", "Voice"}));
  // The kind is Mixed as before but no clips are targeted, so the targets decide whether the
  // selection has sound.
  EXPECT_EQ(shown(read_clip(p, state, {"t", "u"}, reader_on(Kind::Mixed, {}))),
            (std::vector<std::string>{"Clip", "This has no sound of its own."}));
}

}  // namespace
}  // namespace corvelin::app::inspector::sound::sound_read_test
