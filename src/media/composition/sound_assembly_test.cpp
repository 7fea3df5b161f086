/*
 * Tests the layout of sound at two levels. The first tests call sound_assembly::insert directly
 * and compare the edits it appends and where it leaves the cursor. Most of the later ones run
 * assemble_sound over a fixture whose assets, renders and loader are fakes answering from memory,
 * so nothing is decoded and the path in an edit tells which render was used. The last two call the
 * assembler without the fixture.
 */
#include "media/composition/sound_assembly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/params/voice_chain.h"
#include "media/composition/composition_assembler.h"
#include "media/sound/mix/audio_gain.h"

namespace corvelin::render {
namespace {

using av::audio::mix::TrackEdit;

Time assembly_sec(double s) { return Time::from_seconds(s); }
// One frame at 30 a second: the hold length handed to insert, and so the length expected of a held
// piece.
const Time kFrame = Time{Time::per_second / 30};

// The path is fixed to the one the direct insert tests pass. gap and stretch carry no path, so the
// fixture tests use them too.
TrackEdit src(Time from, Time length, Time at) { return TrackEdit{TrackEdit::Insert{"a.wav", from, length, at}}; }
TrackEdit gap(Time at, Time duration) { return TrackEdit{TrackEdit::InsertEmpty{at, duration}}; }
TrackEdit stretch(Time at, Time length, Time duration) { return TrackEdit{TrackEdit::Scale{at, length, duration}}; }

// Each row lays one segment on an empty lane with the cursor at 0, so a start after 0 must show up
// as silence first.
TEST(SoundAssembly, InsertLaysASegmentGaplessly) {
  struct Case {
    const char* name;
    double start, duration, source_start, speed;
    // hold is insert's hold_edges. The freeze rows leave it off, since a freeze frame holds its
    // piece regardless.
    bool freeze, hold;
    // Where the file's sound lies: a start of 1 and a length of 10 mean sound from 1 s to 11 s.
    double audio_start, audio_length;
    // The complete list in order, so a stray edit fails the row as much as a missing one.
    std::vector<TrackEdit> edits;
  };
  // Before the sound at speed 2: 3 s need 6 s of source, the first of which lies before the sound
  // and becomes 0.5 s of silence; the other 5 s go in at 0.5 s and are squeezed to 2.5 s. Held
  // last piece: reading from 1 s in a 2 s file gives 1 s of sound, then the frame ending at 2 s is
  // stretched over the remaining 2 s. Entirely past the file: nothing can be read, so the tail
  // alone fills the 2 s with silence.
  const std::vector<Case> cases = {
      {"silence up to the segment",
       1,
       2,
       0,
       1,
       false,
       false,
       0,
       10,
       {gap(assembly_sec(0), assembly_sec(1)), src(assembly_sec(0), assembly_sec(2), assembly_sec(1))}},
      {"speed 2 reads twice as much",
       0,
       2,
       0,
       2,
       false,
       false,
       0,
       10,
       {src(assembly_sec(0), assembly_sec(4), assembly_sec(0)),
        stretch(assembly_sec(0), assembly_sec(4), assembly_sec(2))}},
      {"speed 0 counts as 1",
       0,
       2,
       0,
       0,
       false,
       false,
       0,
       10,
       {src(assembly_sec(0), assembly_sec(2), assembly_sec(0))}},
      {"before the file's sound",
       0,
       3,
       0,
       1,
       false,
       false,
       1,
       10,
       {gap(assembly_sec(0), assembly_sec(1)), src(assembly_sec(1), assembly_sec(2), assembly_sec(1))}},
      {"before the file's sound at speed 2",
       0,
       3,
       0,
       2,
       false,
       false,
       1,
       10,
       {gap(assembly_sec(0), assembly_sec(0.5)), src(assembly_sec(1), assembly_sec(5), assembly_sec(0.5)),
        stretch(assembly_sec(0.5), assembly_sec(5), assembly_sec(2.5))}},
      {"past the file's end",
       0,
       3,
       1,
       1,
       false,
       false,
       0,
       2,
       {src(assembly_sec(1), assembly_sec(1), assembly_sec(0)), gap(assembly_sec(1), assembly_sec(2))}},
      {"entirely past the file", 0, 2, 5, 1, false, false, 0, 2, {gap(assembly_sec(0), assembly_sec(2))}},
      {"held first piece",
       0,
       3,
       0,
       1,
       false,
       true,
       1,
       10,
       {src(assembly_sec(1), kFrame, assembly_sec(0)), stretch(assembly_sec(0), kFrame, assembly_sec(1)),
        src(assembly_sec(1), assembly_sec(2), assembly_sec(1))}},
      {"held last piece",
       0,
       3,
       1,
       1,
       false,
       true,
       0,
       2,
       {src(assembly_sec(1), assembly_sec(1), assembly_sec(0)), src(assembly_sec(2) - kFrame, kFrame, assembly_sec(1)),
        stretch(assembly_sec(1), kFrame, assembly_sec(2))}},
      {"freeze frame",
       0,
       2,
       4,
       1,
       true,
       false,
       0,
       10,
       {src(assembly_sec(4), kFrame, assembly_sec(0)), stretch(assembly_sec(0), kFrame, assembly_sec(2))}},
      {"freeze frame past the end",
       1,
       2,
       20,
       1,
       true,
       false,
       0,
       10,
       {gap(assembly_sec(0), assembly_sec(1)), src(assembly_sec(10) - kFrame, kFrame, assembly_sec(1)),
        stretch(assembly_sec(1), kFrame, assembly_sec(2))}},
      {"freeze frame before the sound",
       0,
       2,
       0,
       1,
       true,
       false,
       1,
       10,
       {src(assembly_sec(1), kFrame, assembly_sec(0)), stretch(assembly_sec(0), kFrame, assembly_sec(2))}},
  };
  for (const Case& c : cases) {
    PlannedSegment segment =
        PlannedSegment::create("clip", "med", SegmentKind::FileSound, assembly_sec(c.start), assembly_sec(c.duration),
                               assembly_sec(c.source_start), c.speed, c.freeze);
    std::vector<TrackEdit> edits;
    Time cursor;
    sound_assembly::insert(segment, edits, "a.wav", assembly_sec(c.audio_start), assembly_sec(c.audio_length), cursor,
                           c.hold, kFrame);
    EXPECT_EQ(edits, c.edits) << c.name;
    // The cursor reaches the segment's end even when nothing of the file could be read.
    EXPECT_EQ(cursor, assembly_sec(c.start + c.duration)) << c.name;
  }
}

// Segments share one lane and one cursor: 0 to 1 s, an empty one, and 3 to 4 s. The 2 s between
// them become a single silence, from where the cursor stood to the next start.
TEST(SoundAssembly, InsertFollowsTheLaneCursor) {
  std::vector<TrackEdit> edits;
  Time cursor;
  // Reading starts at 0 each time, so the two pieces differ only in where they land on the lane.
  const auto lay = [&](double start, double duration) {
    sound_assembly::insert(PlannedSegment::create("c", "m", SegmentKind::FileSound, assembly_sec(start),
                                                  assembly_sec(duration), assembly_sec(0), 1, false),
                           edits, "a.wav", assembly_sec(0), assembly_sec(10), cursor, false, kFrame);
  };
  lay(0, 1);
  lay(1, 0);  // lasts nothing: no edit, the cursor stays
  EXPECT_EQ(cursor, assembly_sec(1));
  lay(3, 1);
  EXPECT_EQ(edits, (std::vector<TrackEdit>{src(assembly_sec(0), assembly_sec(1), assembly_sec(0)),
                                           gap(assembly_sec(1), assembly_sec(2)),
                                           src(assembly_sec(0), assembly_sec(1), assembly_sec(3))}));
  EXPECT_EQ(cursor, assembly_sec(4));
}

// A freeze frame in a file with 1000 ticks of sound, less than a frame. The held piece shrinks to
// those 1000 ticks and is stretched over the whole second; a full frame would read past the sound.
TEST(SoundAssembly, HoldPieceIsTheSoundWhenShorterThanAFrame) {
  std::vector<TrackEdit> edits;
  Time cursor;
  const Time tiny{1000};
  sound_assembly::insert(PlannedSegment::create("c", "m", SegmentKind::FileSound, assembly_sec(0), assembly_sec(1),
                                                assembly_sec(0), 1, true),
                         edits, "a.wav", assembly_sec(0), tiny, cursor, false, kFrame);
  EXPECT_EQ(edits, (std::vector<TrackEdit>{src(assembly_sec(0), tiny, assembly_sec(0)),
                                           stretch(assembly_sec(0), tiny, assembly_sec(1))}));
}

}  // namespace
}  // namespace corvelin::render

namespace corvelin::render {
namespace {

using av::audio::mix::MixTrack;

// Where the cleaned voices of media "med_a" are; each is absent unless set.
struct FakeAssets final : RenderAssets {
  std::optional<std::filesystem::path> auphonic;
  std::optional<DenoisedVoice> denoised;
  std::optional<DereverbedVoice> dereverbed;
  bool no_denoiser = false;
  // Lookups in the order they were made, so a test can tell that a voice wasn't even asked for.
  // Mutable because the lookups are const.
  mutable std::vector<std::string> asked;

  // Picks which of the two denoise warnings appears when there is no cleaned voice.
  bool denoiser_missing() const override { return no_denoiser; }

  std::optional<std::filesystem::path> proxy_url(const MediaItem&) const override { return std::nullopt; }
  std::optional<std::filesystem::path> matte_url(const MediaItem&) const override { return std::nullopt; }
  std::optional<std::filesystem::path> matte_url_mode(const MediaItem&, CutoutMode) const override {
    return std::nullopt;
  }
  // Listed in the fixture's sources with a format unlike that of a.wav, which gives isolated
  // voices a lane of their own.
  std::optional<std::filesystem::path> isolated_voice_url(const MediaItem&) const override { return "/voices/iso.wav"; }
  std::optional<DenoisedVoice> denoised_voice(const MediaItem&) const override {
    asked.push_back("denoised");
    return denoised;
  }
  std::optional<DereverbedVoice> dereverbed_voice(const MediaItem&) const override {
    asked.push_back("dereverbed");
    return dereverbed;
  }
  std::optional<std::filesystem::path> auphonic_voice(const MediaItem&, std::string_view choice) const override {
    // The choice is recorded as well, since it shows whether the preset led to the aligned or the
    // studio voice.
    asked.push_back("auphonic " + std::string(choice));
    return auphonic;
  }
  std::optional<Loudness> loudness(const MediaItem&) const override { return std::nullopt; }
  std::optional<std::filesystem::path> converted_url(const MediaItem&) const override { return std::nullopt; }
  std::optional<std::filesystem::path> matte_url_cutout(const MediaItem&, const Cutout&) const override {
    return std::nullopt;
  }
};

// What the fake voice-chain render was asked for.
struct ChainCall {
  std::optional<double> denoised, dereverb, auphonic;  // the weights handed in
  bool cleaned = false;                                // the de-reverbed voice came with its cleaned version
  // Lets whole lists of calls be compared, which checks the number of renders along with their
  // weights.
  friend bool operator==(const ChainCall&, const ChainCall&) = default;
};

CompositionAssembler assembler_at(const char* folder) {
  return CompositionAssembler::create(Project{}, project_folder::ProjectFolder::create(folder));
}

// An automatic step unless a strength is given. The preset parameter is set only when one is
// named, so by default it is absent rather than empty.
VoiceStep voice_step(VoiceStepKind kind, VoiceStrength strength = VoiceStrength::automatic(), std::string preset = "") {
  VoiceStep s;
  s.type = kind;
  s.strength = strength;
  if (!preset.empty()) s.params["preset"] = ParamValue::string(std::move(preset));
  return s;
}

MediaItem audio_item(std::string id, std::string path) {
  MediaItem item;
  item.id = std::move(id);
  item.path = std::move(path);
  item.kind = MediaKind::audio;
  return item;
}

// A source with sound, as the loader would hand it over: where the sound lies in the file, and the
// format that becomes the lane key.
av::LoadedSource sounding(std::filesystem::path path, Time audio_start, Time audio_duration, std::string format) {
  av::LoadedSource source;
  source.path = std::move(path);
  source.has_audio = true;
  source.audio_start = audio_start;
  source.audio_duration = audio_duration;
  source.audio_format = std::move(format);
  return source;
}

// An assembler over a project folder "/p" with media "med_a" ("a.wav") and "med_b" ("b.wav") and one audio track
// whose clips are added by the tests; renders and opens go to fakes that succeed unless told otherwise.
struct SoundFixture {
  CompositionAssembler assembler = assembler_at("/p");
  std::shared_ptr<FakeAssets> assets = std::make_shared<FakeAssets>();
  // Stands for the files opened before assembly. b.wav isn't among them, so clips of med_b have a
  // path but no sound.
  OpenSources sources;
  std::map<std::filesystem::path, av::LoadedSource> renders;  // what the fake loader opens
  std::vector<ChainCall> chain_calls;
  // When set, the matching fake render fails with this sentence; when unset, it returns its fixed
  // path.
  std::optional<std::string> chain_failure, effects_failure, pitch_failure;
  // What the loudness fake measures, whatever the file.
  std::optional<double> render_loudness;
  RenderPlannerWarnings warnings;

  // The sound of the three renders starts at 0, 1 and 0.5 s, so the source start in an edit shows
  // how it was adjusted. The fakes capture this, so a fixture has to stay where it was built: in a
  // copy they would still write to the original.
  SoundFixture() {
    assembler.project.media = {audio_item("med_a", "a.wav"), audio_item("med_b", "b.wav")};
    assembler.project.audioTracks.emplace_back().kind = TrackKind::audio;
    assembler.assets = assets;
    sources.emplace("/p/a.wav", sounding("/p/a.wav", Time{}, assembly_sec(10), "pcm 48000 2"));
    sources.emplace("/voices/iso.wav", sounding("/voices/iso.wav", Time{}, assembly_sec(10), "pcm 48000 1"));
    renders.emplace("/cache/chain.wav", sounding("/cache/chain.wav", Time{}, assembly_sec(10), "pcm 48000 2"));
    renders.emplace("/cache/dynamics.wav",
                    sounding("/cache/dynamics.wav", assembly_sec(1), assembly_sec(10), "pcm 48000 2"));
    renders.emplace("/cache/pitch.wav",
                    sounding("/cache/pitch.wav", assembly_sec(0.5), assembly_sec(2), "pcm 48000 2"));

    SoundRenders& r = assembler.sound_renders;
    // Keeps the weights and whether a cleaned de-reverbed voice came along, and ignores the path,
    // chain and gain. The call is recorded before a failure is returned, so failed renders count
    // too.
    r.voice_chain = [this](const std::filesystem::path&, const VoiceChain&,
                           const std::optional<voice_chain::WeightedVoice>& denoised,
                           const std::optional<voice_chain::DereverbInput>& dereverb,
                           const std::optional<voice_chain::WeightedVoice>& auphonic,
                           double) -> Result<std::filesystem::path, RenderError> {
      const auto weight = [](const auto& v) { return v ? std::optional<double>(v->weight) : std::nullopt; };
      chain_calls.push_back({weight(denoised), weight(dereverb), weight(auphonic), dereverb && dereverb->cleaned});
      if (chain_failure) return unexpected(RenderError::other(*chain_failure));
      return std::filesystem::path("/cache/chain.wav");
    };
    r.loudness = [this](const std::filesystem::path&, double) { return render_loudness; };
    // Calls aren't recorded here; a test that expects none sets effects_failure and checks that no
    // warning appears.
    r.effects = [this](const std::filesystem::path&, std::span<const Effect>, const EffectRegistry&,
                       double) -> Result<std::filesystem::path, RenderError> {
      if (effects_failure) return unexpected(RenderError::other(*effects_failure));
      return std::filesystem::path("/cache/dynamics.wav");
    };
    r.pitch = [this](const PlannedSegment&, const Clip&, const Effect&, const std::filesystem::path&,
                     const EffectRegistry&) -> Result<std::filesystem::path, RenderError> {
      if (pitch_failure) return unexpected(RenderError::other(*pitch_failure));
      return std::filesystem::path("/cache/pitch.wav");
    };
  }

  // Adds a clip with audio settings present, ready to take a voice chain or effects. The clip
  // supplies settings only: what is laid, and when, comes from the segments passed to assemble,
  // matched to it by id.
  Clip& add_clip(std::string id, std::string media = "med_a") {
    Clip clip = Clip::create(ClipContent::media(std::move(media)), Time{}, assembly_sec(2));
    clip.id = std::move(id);
    clip.audio.emplace();
    return assembler.project.audioTracks[0].clips.emplace_back(std::move(clip));
  }

  // Hands the segments straight to assemble_sound without planning them. Warnings pile up when one
  // fixture assembles more than once.
  std::vector<MixTrack> assemble(const std::vector<PlannedSegment>& segments) {
    const SourceLoader load = [this](const std::filesystem::path& path) -> Result<av::LoadedSource, MediaError> {
      const auto found = renders.find(path);
      // A render whose path isn't in the map fails to open, even though the fake that made it
      // succeeded.
      if (found == renders.end()) return unexpected(MediaError::failed("can't open " + path.string()));
      return found->second;
    };
    return assembler.assemble_sound(segments, media_index(assembler.project), sources, load, warnings);
  }
};

// Reads from source 0 at speed 1, with a flat gain of 1 from the segment's start to its end.
PlannedSegment sound(std::string clip, double start, double duration, std::string media = "med_a",
                     SegmentKind kind = SegmentKind::FileSound) {
  PlannedSegment s = PlannedSegment::create(std::move(clip), std::move(media), kind, assembly_sec(start),
                                            assembly_sec(duration), assembly_sec(0), 1, false);
  s.gain_points = {{assembly_sec(start), 1.0}, {assembly_sec(start + duration), 1.0}};
  return s;
}

// The segments come unsorted. By start, clip_1 (0 to 2 s) opens the first lane and clip_2 (1 to 3
// s) overlaps it, so it goes to a second lane that begins with 1 s of silence. clip_b has a path
// but no opened file and warns; the media of clip_nomedia isn't in the project, so it has no path
// and is dropped without a warning. None of these clips is on the audio track, so no render runs.
TEST(SoundAssembly, MissingFilesWarnAndOverlapsTakeTwoLanes) {
  SoundFixture f;
  const std::vector<MixTrack> tracks =
      f.assemble({sound("clip_2", 1, 2), sound("clip_1", 0, 2), sound("clip_b", 0, 1, "med_b"),
                  sound("clip_nomedia", 0, 1, "med_x"), sound("clip_iso", 5, 1, "med_a", SegmentKind::IsolatedVoice)});
  EXPECT_EQ(f.warnings.messages, std::vector<std::string>{"No sound in the file for clip clip_b."});
  // Must hold before the lanes are indexed below.
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[0].edits, (std::vector<TrackEdit>{TrackEdit{
                                 TrackEdit::Insert{"/p/a.wav", assembly_sec(0), assembly_sec(2), assembly_sec(0)}}}));
  EXPECT_EQ(tracks[1].edits, (std::vector<TrackEdit>{gap(assembly_sec(0), assembly_sec(1)),
                                                     TrackEdit{TrackEdit::Insert{"/p/a.wav", assembly_sec(0),
                                                                                 assembly_sec(2), assembly_sec(1)}}}));
  // The isolated voice has another audio format, so it never shares the file's lanes.
  EXPECT_EQ(tracks[2].edits, (std::vector<TrackEdit>{gap(assembly_sec(0), assembly_sec(5)),
                                                     TrackEdit{TrackEdit::Insert{"/voices/iso.wav", assembly_sec(0),
                                                                                 assembly_sec(1), assembly_sec(5)}}}));
}

// Each row sets which voices the assets have, and gives the weights the chain render must receive,
// the lookups in order and the warnings.
TEST(SoundAssembly, VoiceChainAsksForTheVoicesItUses) {
  struct Case {
    const char* name;
    std::vector<VoiceStep> steps;
    // The voices available. cleaned is the cleaned version of the de-reverbed voice and counts
    // only together with dereverbed.
    bool auphonic, denoised, dereverbed, cleaned;
    // An empty call still means one render: the chain runs with no voice handed in.
    ChainCall call;
    // Where Auphonic takes over, the denoise lookup is absent although a denoised voice is there
    // to be found.
    std::vector<std::string> asked;
    std::vector<std::string> warnings;
  };
  // The row without a cleaned voice has a leveler because the denoise is switched off there, and a
  // chain with nothing left to do returns before the render. A missing de-reverbed voice doesn't
  // change the chain, so that row renders with its one step. An automatic denoise or de-reverb
  // that runs takes its amount from the voice, 0.8 and 0.6 here. When the denoised voice is there
  // but the cleaned version of the de-reverbed one isn't, the denoise stays and the de-reverb is
  // dropped.
  const std::vector<Case> cases = {
      {"auphonic replaces the denoise",
       {voice_step(VoiceStepKind::auphonic), voice_step(VoiceStepKind::denoise)},
       true,
       true,
       false,
       false,
       {std::nullopt, std::nullopt, 1.0, false},
       {"auphonic studioVoice"},
       {}},
      {"aligned auphonic at its strength",
       {voice_step(VoiceStepKind::auphonic, VoiceStrength::amount(0.4), "aligned")},
       true,
       false,
       false,
       false,
       {std::nullopt, std::nullopt, 0.4, false},
       {"auphonic aligned"},
       {}},
      {"auphonic not in yet",
       {voice_step(VoiceStepKind::auphonic, VoiceStrength::amount(1), "without-studio-voice")},
       false,
       false,
       false,
       false,
       {},
       {"auphonic aligned"},
       {"Auphonic's result for a.wav isn't in yet, playing it without Auphonic (and without the de-reverb and "
        "denoise Auphonic replaces)."}},
      {"denoise at its amount",
       {voice_step(VoiceStepKind::denoise, VoiceStrength::amount(0.3))},
       false,
       true,
       false,
       false,
       {voice_chain::voice_chain_render::denoise_weight(true, 0.3, 0.8), std::nullopt, std::nullopt, false},
       {"denoised"},
       {}},
      {"no cleaned voice",
       {voice_step(VoiceStepKind::denoise), voice_step(VoiceStepKind::leveler)},
       false,
       false,
       false,
       false,
       {},
       {"denoised"},
       {"No cleaned voice for a.wav yet, playing it without the denoise."}},
      {"de-reverb on its report's amount",
       {voice_step(VoiceStepKind::deReverb)},
       false,
       false,
       true,
       false,
       {std::nullopt, 0.6, std::nullopt, false},
       {"dereverbed"},
       {}},
      {"de-reverb at an amount over 1",
       {voice_step(VoiceStepKind::deReverb, VoiceStrength::amount(3))},
       false,
       false,
       true,
       false,
       {std::nullopt, 1.0, std::nullopt, false},
       {"dereverbed"},
       {}},
      {"de-reverb at 0 is left out",
       {voice_step(VoiceStepKind::deReverb, VoiceStrength::amount(0)), voice_step(VoiceStepKind::leveler)},
       false,
       false,
       true,
       false,
       {},
       {"dereverbed"},
       {}},
      {"no de-reverbed voice",
       {voice_step(VoiceStepKind::deReverb)},
       false,
       false,
       false,
       false,
       {},
       {"dereverbed"},
       {"No de-reverbed voice for a.wav yet, playing it without the de-reverb."}},
      {"denoised and de-reverbed with the cleaned version",
       {voice_step(VoiceStepKind::deReverb), voice_step(VoiceStepKind::denoise)},
       false,
       true,
       true,
       true,
       {voice_chain::voice_chain_render::denoise_weight(false, 0, 0.8), 0.6, std::nullopt, true},
       {"denoised", "dereverbed"},
       {}},
      {"denoised and de-reverbed without the cleaned version",
       {voice_step(VoiceStepKind::deReverb), voice_step(VoiceStepKind::denoise)},
       false,
       true,
       true,
       false,
       {voice_chain::voice_chain_render::denoise_weight(false, 0, 0.8), std::nullopt, std::nullopt, false},
       {"denoised", "dereverbed"},
       {"No de-reverbed, cleaned voice for a.wav yet, playing it without the de-reverb."}},
  };
  for (const Case& c : cases) {
    SoundFixture f;
    f.add_clip("clip_1").audio->voiceChain = VoiceChain{c.steps};
    if (c.auphonic) f.assets->auphonic = "/voices/auphonic.wav";
    // 0.8 is the voice's automatic amount, which the expected calls pass to denoise_weight.
    if (c.denoised) f.assets->denoised = DenoisedVoice{"/voices/denoised.wav", 0.8};
    if (c.dereverbed)
      f.assets->dereverbed = DereverbedVoice{
          "/voices/dry.wav", c.cleaned ? std::optional<std::filesystem::path>("/voices/dry-clean.wav") : std::nullopt,
          0.6};
    const std::vector<MixTrack> tracks = f.assemble({sound("clip_1", 0, 2)});
    // Exactly one call: rendering the chain twice would fail the row as well.
    EXPECT_EQ(f.chain_calls, std::vector<ChainCall>{c.call}) << c.name;
    EXPECT_EQ(f.assets->asked, c.asked) << c.name;
    EXPECT_EQ(f.warnings.messages, c.warnings) << c.name;
    ASSERT_EQ(tracks.size(), 1u) << c.name;
    // Even with no voice handed in, the edits read the chain's render and not a.wav.
    EXPECT_EQ(tracks[0].edits, (std::vector<TrackEdit>{TrackEdit{TrackEdit::Insert{"/cache/chain.wav", assembly_sec(0),
                                                                                   assembly_sec(2), assembly_sec(0)}}}))
        << c.name;
  }
}

// Without the denoiser's model no cleaned voice will come: the warning says so, names the take a person knows
// (or the file, outside any take) rather than a path inside the package, and plays the clip with the denoise off.
TEST(SoundAssembly, WithoutTheDenoisersModelTheWarningNamesTheTake) {
  for (const bool in_take : {true, false}) {
    SoundFixture f;
    f.assets->no_denoiser = true;
    // The path of the sound is built from the item, so the renamed file needs its own opened
    // source below; otherwise the clip would be reported as having no sound and the chain would
    // not run.
    f.assembler.project.media[0].path = "recordings/rec-003/camera/seg-001.mov";
    if (in_take) {
      ProductionTake take;
      take.id = "tk_5";
      take.take = 5;
      // med_a comes second, so the take must be found by any of its media and not just the first.
      take.mediaIDs = {"med_b", "med_a"};
      f.assembler.project.production.emplace().takes = {take};
    }
    f.sources.emplace("/p/recordings/rec-003/camera/seg-001.mov",
                      sounding("/p/recordings/rec-003/camera/seg-001.mov", Time{}, assembly_sec(10), "pcm 48000 2"));
    // The leveler leaves the chain some work once the denoise is off. With the denoise alone,
    // run_voice_chain would return early and chain_calls would stay empty.
    f.add_clip("clip_1").audio->voiceChain =
        VoiceChain{{voice_step(VoiceStepKind::denoise), voice_step(VoiceStepKind::leveler)}};
    f.assemble({sound("clip_1", 0, 2)});
    EXPECT_EQ(f.warnings.messages,
              std::vector<std::string>{fmt::format("{} plays without the denoise: DeepFilterNet 3's model isn't on "
                                                   "this computer.",
                                                   in_take ? "Take 5" : "seg-001.mov")});
    ASSERT_EQ(f.chain_calls.size(), 1u);
    EXPECT_EQ(f.chain_calls[0].denoised, std::nullopt);
  }
}

// A failed stage keeps the file it had and lets the next one try, so three failures give three
// warnings in render order and the edits still read a.wav.
TEST(SoundAssembly, RenderFailuresPlayTheClipAsItIs) {
  SoundFixture f;
  Clip& clip = f.add_clip("clip_1");
  clip.audio->voiceChain = VoiceChain{{voice_step(VoiceStepKind::leveler)}};
  // The compressor and limiter go into one dynamics render and share its warning; the pitch shift
  // has a render and a warning of its own.
  clip.audio->effects = {Effect{"e1", "compressor", true, {}}, Effect{"e2", "limiter", true, {}},
                         Effect{"e3", "pitchShift", true, {{"semitones", ParamValue::number(3)}}}};
  f.chain_failure = "chain broke";
  f.effects_failure = "dynamics broke";
  f.pitch_failure = "pitch broke";
  const std::vector<MixTrack> tracks = f.assemble({sound("clip_1", 0, 2)});
  EXPECT_EQ(f.warnings.messages,
            (std::vector<std::string>{
                "Couldn't run the voice chain on clip clip_1, playing it as it is: chain broke",
                "Couldn't run the compressor and limiter on clip clip_1, playing it as it is: dynamics broke",
                "Couldn't shift the pitch of clip clip_1, playing it as it is: pitch broke"}));
  EXPECT_EQ(tracks.at(0).edits, (std::vector<TrackEdit>{TrackEdit{TrackEdit::Insert{
                                    "/p/a.wav", assembly_sec(0), assembly_sec(2), assembly_sec(0)}}}));

  // A render that doesn't open is a failure with the opener's sentence.
  SoundFixture unopened;
  unopened.add_clip("clip_1").audio->voiceChain = VoiceChain{{voice_step(VoiceStepKind::leveler)}};
  // The fake chain render still returns its path, but nothing opens it, so the sentence comes from
  // the loader.
  unopened.renders.clear();
  unopened.assemble({sound("clip_1", 0, 2)});
  EXPECT_EQ(unopened.warnings.messages,
            std::vector<std::string>{"Couldn't run the voice chain on clip clip_1, playing it as it is: "
                                     "can't open /cache/chain.wav"});
}

TEST(SoundAssembly, RendersReplaceTheFileInTurn) {
  SoundFixture f;
  Clip& clip = f.add_clip("clip_1");
  clip.audio->effects = {Effect{"e1", "compressor", true, {}}};
  PlannedSegment segment = sound("clip_1", 0, 2);
  // Away from 0, so that a shifted source start can be told from a replaced one.
  segment.source_start = assembly_sec(3);
  // Dynamics render: its sound starts 1 s later than the file's, so the source start moves with it.
  EXPECT_EQ(f.assemble({segment}).at(0).edits,
            (std::vector<TrackEdit>{TrackEdit{
                TrackEdit::Insert{"/cache/dynamics.wav", assembly_sec(4), assembly_sec(2), assembly_sec(0)}}}));

  // Pitch after dynamics: the pitch render starts at its own sound start.
  clip.audio->effects.push_back(Effect{"e2", "pitchShift", true, {{"semitones", ParamValue::number(3)}}});
  // clip refers to the clip inside the project, so the added pitch shift reaches this second run.
  // The 4 s worked out for the dynamics render no longer matter once the pitch render takes over.
  EXPECT_EQ(f.assemble({segment}).at(0).edits,
            (std::vector<TrackEdit>{TrackEdit{
                TrackEdit::Insert{"/cache/pitch.wav", assembly_sec(0.5), assembly_sec(2), assembly_sec(0)}}}));
  EXPECT_TRUE(f.warnings.messages.empty());
}

// The clip has a chain and an effect that would run for an ordinary segment. With the freeze flag
// neither may, and the file's own frame at 1 s is stretched over the 2 s.
TEST(SoundAssembly, FreezeFramesSkipEveryRender) {
  SoundFixture f;
  Clip& clip = f.add_clip("clip_1");
  clip.audio->voiceChain = VoiceChain{{voice_step(VoiceStepKind::leveler)}};
  clip.audio->effects = {Effect{"e1", "compressor", true, {}}};
  // An effects render would now leave a warning, which the check for an empty list would catch.
  f.effects_failure = "not expected";
  PlannedSegment segment = sound("clip_1", 0, 2);
  segment.freeze_frame = true;
  segment.source_start = assembly_sec(1);
  const std::vector<MixTrack> tracks = f.assemble({segment});
  EXPECT_TRUE(f.chain_calls.empty());
  EXPECT_TRUE(f.warnings.messages.empty());
  EXPECT_EQ(tracks.at(0).edits,
            (std::vector<TrackEdit>{TrackEdit{TrackEdit::Insert{"/p/a.wav", assembly_sec(1), kFrame, assembly_sec(0)}},
                                    stretch(assembly_sec(0), kFrame, assembly_sec(2))}));
}

// A chain render changes the loudness, so the gain is corrected to the render's own level; the
// flat variant must be made from the corrected gain.
TEST(SoundAssembly, GainsAreReleveledAndFlattened) {
  SoundFixture f;
  f.add_clip("clip_1").audio->voiceChain = VoiceChain{{voice_step(VoiceStepKind::leveler)}};
  PlannedSegment segment = sound("clip_1", 0, 2);
  // Two unequal points, to show that the correction scales the curve and keeps its shape.
  segment.gain_points = {{assembly_sec(0), 0.5}, {assembly_sec(2), 0.25}};
  segment.gain_db = 1;
  // The target loudness, the strength and the decibels already applied.
  segment.normalization = SegmentNormalization{-16, 0.5, 1};
  f.render_loudness = -20;  // levelling gain 4 dB; half of it is 2 dB, 1 dB of which was applied already
  PlannedSegment releveled = segment;
  // The same expression as in run_voice_chain, since the gains are compared for equality. 1 dB is
  // a factor of about 1.122, which turns 0.5 into about 0.561.
  const double factor = std::pow(10.0, 1.0 / 20);
  releveled.gain_points = {{assembly_sec(0), 0.5 * factor}, {assembly_sec(2), 0.25 * factor}};
  // The 1 dB the segment came with plus the 1 dB still missing.
  releveled.gain_db = 2;
  // The format of the chain's render, which take puts in place of the planned key.
  releveled.lane_key = "pcm 48000 2";
  EXPECT_EQ(f.assemble({segment}).at(0).gain, TrackGain::create(std::vector{releveled}, kFrame));

  // assemble works on copies, so the same segment can go through again and gets the same
  // correction before it is flattened.
  f.assembler.flat_gains = true;
  EXPECT_EQ(f.assemble({segment}).at(0).gain, TrackGain::create(std::vector{flattened(releveled)}, kFrame));
}

// A default project plans to no duration, so build_sound returns before it reaches for the decoder
// or a file.
TEST(SoundAssembly, BuildSoundOfAnEmptyTimeline) {
  CompositionAssembler assembler = assembler_at("/p");
  const auto built = assembler.build_sound();
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().text(), "The timeline is empty.");
}

// A rate of 0 gives no positive frame length and falls back to a thirtieth of a second, while 25 a
// second is used as it stands.
TEST(SoundAssembly, FrameDurationFallsBackForARateWithoutFrames) {
  CompositionAssembler assembler = assembler_at("/p");
  assembler.project.settings.frameRate = FrameRate{0, 1};
  EXPECT_EQ(assembler.frame_duration(), kFrame);
  assembler.project.settings.frameRate = FrameRate{25, 1};
  EXPECT_EQ(assembler.frame_duration(), Time{Time::per_second / 25});
}

}  // namespace
}  // namespace corvelin::render
