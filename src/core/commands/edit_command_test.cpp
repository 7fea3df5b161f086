#include "core/commands/edit_command.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/json/json_test_support.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

using testing_support::read_then_write;

// Canonical texts of the model values commands carry, as their own writers give them, so that the
// tables below can say "$CLIP" instead of spelling every default out.
template <class T>
std::string canonical(std::string_view json) {
  std::string text = read_then_write<T>(json);
  EXPECT_EQ(text.find("error"), std::string::npos) << json << " -> " << text;
  return text;
}

const std::vector<std::pair<std::string, std::string>>& placeholders() {
  static const auto* table = new std::vector<std::pair<std::string, std::string>>{
      {"$CLIP", canonical<Clip>(R"({"id":"clip_a","content":{"adjustment":{}},"duration":2})")},
      {"$MEDIA", canonical<MediaItem>(R"({"id":"med_a","path":"clips/a.mov","kind":"video","role":"camera"})")},
      {"$TEMPLATE",
       canonical<Template>(R"({"id":"card","duration":3,"fields":[{"key":"title"}],)"
                           R"("clips":[{"track":"Text","clip":{"id":"clip_t","content":{"adjustment":{}},"duration":3}}]})")},
      {"$SOUND", canonical<SectionCardSound>(R"({"mediaID":"med_s","gainDB":-12,"offset":0.5})")},
  };
  return *table;
}

std::string expand(std::string text) {
  for (const auto& [name, value] : placeholders())
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
      text.replace(at, name.size(), value);
  return text;
}

// Every command in its full form (every argument present) and in its least form (required arguments
// only). Each text is already in written form: keys in byte order, times on the sample grid.
const std::vector<const char*> kCommands = {
    R"({"updateProject":{"patch":{"metadata":{"a":"b"},"name":"Demo"}}})",
    R"({"updateProject":{"patch":null}})",
    R"({"updateSettings":{"patch":{"frameRate":null,"width":1920}}})",
    R"({"addTrack":{"id":"trk_new","index":2,"kind":"audio","name":"Music","rippleMode":"follow"}})",
    R"({"addTrack":{"kind":"zoom"}})",
    R"({"removeTrack":{"trackID":"Voice"}})",
    R"({"moveTrack":{"index":-1,"trackID":"trk_a"}})",
    R"({"updateTrack":{"patch":{"muted":true},"trackID":"trk_a"}})",
    R"({"addMedia":{"item":$MEDIA}})",
    R"({"updateMedia":{"mediaID":"med_a","patch":{"role":"music"}}})",
    R"({"removeMedia":{"mediaID":"med_a"}})",
    R"({"placeMedia":{"anchor":"center","at":12.5,"audioTrackID":"trk_b","duration":3,"includeAudio":false,)"
    R"("mediaIDs":["med_a","med_b"],"mode":"insert","pop":true,"sourceStart":1.5,"speed":2,"videoTrackID":"trk_a"}})",
    R"({"placeMedia":{"at":0,"mediaIDs":[]}})",
    R"({"placeSynced":{"mediaID":"med_a","trackID":"Angle 2"}})",
    R"({"placeSynced":{"mediaID":"med_a"}})",
    R"({"insertClip":{"clip":$CLIP,"mode":"overwrite","trackID":"trk_a"}})",
    R"({"insertClip":{"clip":$CLIP,"trackID":"trk_a"}})",
    R"({"removeClips":{"clipIDs":["c1","c2"],"includeLinked":false,"ripple":true}})",
    R"({"removeClips":{"clipIDs":["c1"]}})",
    R"({"rippleDeleteRange":{"range":{"duration":2,"start":1},"trackIDs":["trk_a"]}})",
    R"({"rippleDeleteRange":{"range":{"duration":2,"start":1}}})",
    R"({"cutRanges":{"ranges":[{"duration":1,"start":5},{"duration":0.5,"start":1}],"trackIDs":[]}})",
    R"({"cutRanges":{"ranges":[]}})",
    R"({"closeGap":{"at":3,"trackID":"trk_a"}})",
    R"({"insertTime":{"at":1,"duration":2,"trackIDs":["trk_a"]}})",
    R"({"insertTime":{"at":1,"duration":2}})",
    R"({"moveTime":{"range":{"duration":2,"start":10},"to":0}})",
    R"({"insertTemplate":{"at":4,"mode":"insert","template":$TEMPLATE,"values":{"title":"Intro"}}})",
    R"({"insertTemplate":{"at":4,"template":$TEMPLATE}})",
    R"({"addSectionCards":{"cuts":{"mk_1":2.5},"duration":3,"kicker":"","markerIDs":["mk_1"],"mode":"insert",)"
    R"("soundIn":$SOUND,"soundOut":{"mediaID":"med_s"},"trackID":"Graphics"}})",
    R"({"addSectionCards":{}})",
    R"({"fitSectionCards":{"clipIDs":["c1"]}})",
    R"({"fitSectionCards":{}})",
    R"({"blade":{"at":12.5,"clipIDs":["c1"],"trackIDs":["trk_a"]}})",
    R"({"blade":{"at":12.5}})",
    R"({"join":{"clipID":"c1"}})",
    R"({"showAngle":{"range":{"duration":4,"start":2},"trackID":"Angle 2"}})",
    R"({"joinThroughEdits":{"range":{"duration":4,"start":2}}})",
    R"({"joinThroughEdits":{}})",
    R"({"trim":{"clipID":"c1","edge":"end","includeLinked":false,"ripple":true,"to":8}})",
    R"({"trim":{"clipID":"c1","edge":"start","to":-1}})",
    R"({"roll":{"delta":-0.5,"leftClipID":"c1","rightClipID":"c2"}})",
    R"({"slip":{"clipID":"c1","delta":0.25,"includeLinked":true}})",
    R"({"slip":{"clipID":"c1","delta":0.25}})",
    R"({"slide":{"clipID":"c1","delta":1}})",
    R"({"holdFrame":{"clipID":"c1","range":{"duration":0.5,"start":3}}})",
    R"({"setSpeed":{"clipID":"c1","includeLinked":false,"ripple":true,"speed":2}})",
    R"({"setSpeed":{"clipID":"c1","speed":-1.5}})",
    R"({"moveClips":{"clipIDs":["c1"],"delta":2,"includeLinked":false,"mode":"overwrite","toTrackID":"trk_b"}})",
    R"({"moveClips":{"clipIDs":["c1"]}})",
    R"({"updateClip":{"clipID":"c1","patch":{"video":{"opacity":0.5}}}})",
    R"({"link":{"clipIDs":["c1","c2"]}})",
    R"({"unlink":{"clipIDs":["c1"]}})",
    R"({"applyLayout":{"clipIDs":["c1"],"preset":"pipRight"}})",
    R"({"applyScenePreset":{"clipIDs":["c1"],"preset":"studio"}})",
    R"({"applyScenePreset":{"preset":"studio"}})",
    R"({"setCaptionText":{"clipID":"c1","text":"Hello\nthere"}})",
    R"({"setTranscriptWords":{"end":2.5,"media":"clips/a.mov","start":1,"text":""}})",
};

// Decode, encode, decode: the written text is the input's own, and reading it back gives an equal
// command. A key the decoder did not read, or an absent optional that came back, would change the text.
TEST(EditCommandJson, EveryCommandDecodesAndEncodesBack) {
  std::set<std::size_t> seen;
  for (const char* entry : kCommands) {
    const std::string text = expand(entry);
    auto parsed = parse(text);
    ASSERT_TRUE(parsed) << text;
    auto command = from_json<EditCommand>(*parsed);
    ASSERT_TRUE(command) << text << " -> " << command.error().to_string();
    EXPECT_EQ(command->name(), parsed->as_object()->begin()->key);
    const std::string written = to_compact(to_json(*command));
    EXPECT_EQ(written, to_compact(*parsed));
    auto again = from_json<EditCommand>(parse(written).value());
    ASSERT_TRUE(again) << written;
    EXPECT_EQ(*again, *command) << written;
    seen.insert(command->index());
  }
  EXPECT_EQ(seen.size(), 39u);
}

// Inputs that are not in written form, and what they come back as.
TEST(EditCommandJson, DecodingNormalises) {
  struct Case {
    const char* json;
    const char* written;
  };
  const Case cases[] = {
      // optional arguments given as null are absent
      {R"({"placeMedia":{"at":1,"mediaIDs":["m"],"mode":null,"speed":null,"anchor":null}})",
       R"({"placeMedia":{"at":1,"mediaIDs":["m"]}})"},
      // keys a command does not define are dropped; updateClip takes exactly one clip
      {R"({"updateClip":{"clipID":"c","clipIDs":["x","y"],"patch":{},"extra":1}})",
       R"({"updateClip":{"clipID":"c","patch":{}}})"},
      {R"({"addTrack":{"kind":"video","index":2.0}})", R"({"addTrack":{"index":2,"kind":"video"}})"},
      // times land on the 48 kHz grid
      {R"({"blade":{"at":0.00001}})", R"({"blade":{"at":0}})"},
      {R"({"blade":{"at":1e1}})", R"({"blade":{"at":10}})"},
      // the last of repeated keys wins, for the command and for an argument
      {R"({"blade":{"at":1},"blade":{"at":2}})", R"({"blade":{"at":2}})"},
      {R"({"join":{"clipID":"a","clipID":"b"}})", R"({"join":{"clipID":"b"}})"},
      // a present empty text is not absent
      {R"({"addSectionCards":{"kicker":"","trackID":null}})", R"({"addSectionCards":{"kicker":""}})"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_then_write<EditCommand>(c.json), c.written) << c.json;
}

TEST(EditCommandJson, EnvelopeAndArgumentErrors) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      // the envelope
      {R"([])", "expected an object"},
      {R"("blade")", "expected an object"},
      {R"(null)", "expected an object"},
      {R"({})", "Invalid number of keys found, expected one."},
      {R"({"blade":{"at":1},"join":{"clipID":"c"}})", "Invalid number of keys found, expected one."},
      {R"({"Blade":{"at":1}})", R"(Unknown command "Blade")"},
      {R"({" blade":{"at":1}})", R"(Unknown command " blade")"},
      {R"({"":{}})", R"(Unknown command "")"},
      {R"({"blade":null})", "blade: expected an object"},
      {R"({"blade":5})", "blade: expected an object"},
      {R"({"fitSectionCards":[]})", "fitSectionCards: expected an object"},
      // required arguments, in table order
      {R"({"closeGap":{}})", R"(trackID: no value for key "trackID")"},
      {R"({"trim":{"edge":"middle"}})", R"(clipID: no value for key "clipID")"},
      {R"({"trim":{"clipID":"c"}})", R"(edge: no value for key "edge")"},
      {R"({"join":{"clipID":null}})", R"(clipID: null for key "clipID")"},
      {R"({"updateProject":{}})", R"(patch: no value for key "patch")"},
      {R"({"updateClip":{"clipIDs":["a"],"patch":{}}})", R"(clipID: no value for key "clipID")"},
      // integers
      {R"({"addTrack":{"kind":"video","index":2.5}})", "index: number does not fit in an integer"},
      {R"({"addTrack":{"kind":"video","index":"2"}})", "index: expected an integer"},
      {R"({"moveTrack":{"trackID":"t","index":1e300}})", "index: number does not fit in an integer"},
      // enumeration words, byte for byte
      {R"({"addTrack":{"kind":"Video"}})", "kind: cannot initialize TrackKind from invalid String value Video"},
      {R"({"insertClip":{"trackID":"t","clip":$CLIP,"mode":"Place"}})",
       "mode: cannot initialize InsertMode from invalid String value Place"},
      {R"({"insertClip":{"trackID":"t","clip":$CLIP,"mode":1}})", "mode: expected a string"},
      {R"({"trim":{"clipID":"c","edge":"middle","to":1}})",
       "edge: cannot initialize ClipEdge from invalid String value middle"},
      {R"({"moveClips":{"clipIDs":[],"mode":"insert"}})",
       "mode: cannot initialize MoveMode from invalid String value insert"},
      {R"({"placeMedia":{"mediaIDs":[],"at":0,"anchor":"centre"}})",
       "anchor: cannot initialize StickerAnchor from invalid String value centre"},
      {R"({"applyLayout":{"clipIDs":[],"preset":"Full"}})",
       "preset: cannot initialize LayoutPreset from invalid String value Full"},
      // other kinds, and paths into lists, maps and model values
      {R"({"setSpeed":{"clipID":"c","speed":"2"}})", "speed: expected a number"},
      {R"({"removeClips":{"clipIDs":[],"ripple":1}})", "ripple: expected a bool"},
      {R"({"blade":{"at":"1"}})", "at: expected a number"},
      {R"({"placeMedia":{"mediaIDs":["a",3],"at":0}})", "mediaIDs.[1]: expected a string"},
      {R"({"placeMedia":{"mediaIDs":"a","at":0}})", "mediaIDs: expected an array"},
      {R"({"cutRanges":{"ranges":[{"start":1}]}})", R"(ranges.[0].duration: no value for key "duration")"},
      {R"({"addSectionCards":{"cuts":{"mk_1":"x"}}})", "cuts.mk_1: expected a number"},
      {R"({"addSectionCards":{"soundIn":{"gainDB":1}}})", R"(soundIn.mediaID: no value for key "mediaID")"},
      {R"({"insertTemplate":{"template":{"id":"t","duration":1},"at":0}})",
       R"(template.clips: no value for key "clips")"},
      {R"({"insertTemplate":{"template":$TEMPLATE,"at":0,"values":{"a":1}}})", "values.a: expected a string"},
      {R"({"insertClip":{"trackID":"t","clip":{"duration":1}}})", R"(clip.content: no value for key "content")"},
  };
  for (const Case& c : cases) {
    const std::string json = expand(c.json);
    EXPECT_EQ(read_then_write<EditCommand>(json), std::string("error: ") + c.error) << json;
  }
}

TEST(EditCommandJson, EqualityComparesCommandAndEveryArgument) {
  const auto read = [](const char* json) { return from_json<EditCommand>(parse(json).value()).value(); };
  EXPECT_EQ(read(R"({"moveClips":{"clipIDs":["a"]}})"), read(R"({"moveClips":{"clipIDs":["a"],"mode":null}})"));
  EXPECT_NE(read(R"({"moveClips":{"clipIDs":["a"]}})"), read(R"({"moveClips":{"clipIDs":["a"],"mode":"place"}})"));
  EXPECT_NE(read(R"({"link":{"clipIDs":["a"]}})"), read(R"({"unlink":{"clipIDs":["a"]}})"));
  EXPECT_NE(read(R"({"updateProject":{"patch":null}})"), read(R"({"updateProject":{"patch":{}}})"));
}

TEST(EditCommandNames, NumbersAndNamesAgree) {
  EXPECT_EQ(kEditCommandCount, 76u);
  EXPECT_EQ(edit_command_index("updateProject"), 0u);
  EXPECT_EQ(edit_command_index("blade"), 21u);
  EXPECT_EQ(edit_command_index("setScene"), 75u);
  EXPECT_EQ(edit_command_index("Blade"), std::nullopt);

  const EditCommand trim{TrimArgs{.clipID = "clip_1", .edge = ClipEdge::end, .to = Time{705'600'000}}};
  EXPECT_EQ(trim.name(), "trim");
  EXPECT_EQ(trim.index(), 25u);
  EXPECT_EQ(to_compact(to_json(trim)), R"({"trim":{"clipID":"clip_1","edge":"end","to":1}})");
}

}  // namespace
}  // namespace corvelin
