#include "app/inspector/sound/sound_read.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/sound/sound_state.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::sound::sound_read_test {
namespace {

using namespace test_timeline;

Clip gained(Clip clip, double gain, std::optional<double> normalise = std::nullopt) {
  clip.audio = AudioProperties{};
  clip.audio->gainDB = gain;
  clip.audio->normalizeTo = normalise;
  return clip;
}

// A row as one line: the kind's word and what it shows.
std::string line(const Row& row) {
  if (const auto* s = std::get_if<Row::Slider>(&row.value))
    return "slider " + s->slider.label + " " + (s->slider.value ? s->slider.format.show(*s->slider.value) : "mixed");
  if (const auto* f = std::get_if<Row::Fact>(&row.value)) return "fact " + f->label + " " + f->value;
  if (const auto* n = std::get_if<Row::Note>(&row.value)) return "note " + n->text;
  if (const auto* t = std::get_if<Row::Toggle>(&row.value)) return "toggle " + t->label + " " + std::to_string(t->state);
  if (const auto* g = std::get_if<Row::Segmented>(&row.value)) return "choice " + g->value.value_or("-");
  if (const auto* l = std::get_if<Row::Loudness>(&row.value)) return "meter " + l->reading.describe();
  return "other";
}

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
  Project p = test_timeline::timeline({audio("mic", "Mic", RippleMode::cut, {gained(media_clip("a", 0, 2), -3),
                                                              gained(media_clip("b", 2, 2), -3.0000000001)}),
                        audio("cam", "Camera", RippleMode::cut,
                              {gained(media_clip("c", 0, 2), -3), gained(media_clip("d", 2, 2), -2.9)}),
                        audio("sfx", "SFX", RippleMode::follow, {gained(media_clip("e", 0, 2), -6)}),
                        audio("music", "Music", RippleMode::follow, {media_clip("f", 0, 2)}),
                        audio("empty", "Empty", RippleMode::follow, {})});
  p.audioTracks[2].muted = p.audioTracks[2].locked = true;
  p.audioTracks[3].muted = true;
  const Panel panel = read_mix(p, SoundState{});
  EXPECT_EQ(card(panel, "Levels"), (Lines{"(whole track)", "slider Mic \u22123.0 dB", "fact Music muted \u00b7 0.0 dB",
                                          "fact SFX locked \u00b7 \u22126.0 dB", "slider Camera mixed"}));
  EXPECT_EQ(panel.targets.sound_tracks, (std::vector<std::string>{"mic", "music", "sfx", "cam"}));
  // Every clip plays the camera take, so every unlocked track holds speech.
  EXPECT_EQ(panel.targets.voice_tracks, (std::vector<std::string>{"mic", "cam", "music"}));
  EXPECT_EQ(panel.kind, Kind::Mix);
  EXPECT_EQ(panel.tabs, (std::vector<Tab>{Tab::Sound, Tab::Clip}));
  EXPECT_EQ(card(read_mix(test_timeline::timeline({}), SoundState{}), "Levels"), (Lines{"note No sound on the timeline yet."}));
}

TEST(SoundRead, ExportAndLoudness) {
  Project p = test_timeline::timeline({});
  SoundState state;
  state.reading.changed_at = Instant{};
  auto measured = [&](double lufs) {
    state.reading.measured = Measured{Measured::Sound{lufs, std::nullopt}};
    return read_mix(p, state);
  };
  const Lines master{"choice levelled", "slider Target \u221214.0 LUFS",
                     "note Every export is levelled to \u221214.0 LUFS, peaks under \u22121.0 dBTP. New speech you place "
                     "is levelled too."};
  EXPECT_EQ(card(measured(-40), "Export"), master) << "26 dB under: the master reaches";
  Lines quiet = master;
  quiet.push_back("note This mix is too quiet to get there: the master adds at most 30 dB, so it comes out near "
                  "\u221220.0 LUFS.");
  EXPECT_EQ(card(measured(-50), "Export"), quiet);
  EXPECT_EQ(card(measured(-50), "Loudness"),
            (Lines{"(target \u221214.0 LUFS)", "meter loudness=fresh -50.00 - [\u221250.0 LUFS]"}));
  p.settings.loudness = LoudnessMode::raw;
  EXPECT_EQ(card(measured(-50), "Export"), (Lines{"choice raw", "note The mix as you hear it in the editor."}));
}

TEST(SoundRead, Speech) {
  auto speech = [](std::vector<Clip> mic, bool booth_locked, std::optional<SoundCheck> check = std::nullopt) {
    Project p = test_timeline::timeline({audio("mic", "Mic", RippleMode::cut, std::move(mic)),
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
  EXPECT_EQ(speech({gained(media_clip("a", 0, 1), 0, -20.0), gained(media_clip("b", 1, 1), 0)}, true, two),
            (Lines{toggle + "2", slider, "note Measuring 2 files first. They play as recorded until then.",
                   "note Booth is locked, so these leave it as it is."}));
  SoundCheck one;
  one.unmeasured = 1;
  EXPECT_EQ(speech({}, false, one), (Lines{toggle + "0", "note Measuring the file first. It plays as recorded until then."}));
  EXPECT_EQ(speech({}, true),
            (Lines{"note The speech is on a locked track, so nothing here can change. Unlock it on the timeline."}));
  EXPECT_EQ(card(read_mix(test_timeline::timeline({audio("music", "Music", RippleMode::follow, {media_clip("m", 0, 1, "med_m")})}),
                          SoundState{}),
                 "Speech"),
            (Lines{"note No speech on the timeline: camera or mic sound."}));
}

}  // namespace
}  // namespace corvelin::app::inspector::sound::sound_read_test
