/*
 * Pins down the JSON form of edit commands and the value behaviour of EditCommand. One table of
 * texts in written form is decoded, encoded and decoded again, and has to reach every command
 * number; two smaller tables hold inputs that change on the way and inputs that are refused. Rows
 * may contain $NAME placeholders, which expand() replaces before parsing with text that
 * canonical() obtains from the model value's own codec. The remaining tests cover equality,
 * assignment and the agreement of names with numbers.
 */
#include "core/commands/edit_command.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

using testing_support::read_then_write;

// Canonical texts of the model values commands carry, as their own writers give them, so that the
// tables below can say "$CLIP" instead of spelling every default out.
template <class T>
std::string canonical(std::string_view json) {
  // Reading and writing once fills in whatever the value's writer adds to the short input, so a
  // row using the placeholder already has the written form and can be compared with the encoder's
  // output unchanged.
  std::string text = read_then_write<T>(json);
  // A failed read comes back as text beginning with "error", which is reported here together with
  // the short input. The search covers the whole text, so a placeholder value must not contain
  // that word itself, not even inside a name or a path.
  EXPECT_EQ(text.find("error"), std::string::npos) << json << " -> " << text;
  return text;
}

// Pairs of placeholder name and replacement text, in the order expand() applies them. Since the
// replacement is plain text search, no name may be the beginning of another: a "$T" placed ahead
// of "$TAKE" would consume its first two characters. The leading "$" keeps "$SOUND" from matching
// inside "$TSOUND", and "$TRANSITION" from matching inside "$LTRANSITION".
const std::vector<std::pair<std::string, std::string>>& placeholders() {
  // Filled on the first call and reused by later ones; it is held by pointer and not deleted, so
  // no destructor runs for it at program exit. The checks in canonical() also run during that
  // first call, so a bad placeholder is reported against whichever test expands a text first, even
  // if that test does not use the placeholder.
  static const auto* table = new std::vector<std::pair<std::string, std::string>>{
      {"$CLIP", canonical<Clip>(R"({"id":"clip_a","content":{"adjustment":{}},"duration":2})")},
      {"$MEDIA", canonical<MediaItem>(R"({"id":"med_a","path":"clips/a.mov","kind":"video","role":"camera"})")},
      {"$TEMPLATE",
       canonical<Template>(
           R"({"id":"card","duration":3,"fields":[{"key":"title"}],)"
           R"("clips":[{"track":"Text","clip":{"id":"clip_t","content":{"adjustment":{}},"duration":3}}]})")},
      {"$SOUND", canonical<SectionCardSound>(R"({"mediaID":"med_s","gainDB":-12,"offset":0.5})")},
      {"$RECT", canonical<Rect>(R"({"x":0.25,"y":0,"width":0.5,"height":0.5})")},
      {"$TRANSITION", canonical<Transition>(R"({"id":"tr_1","type":"push","fromClipID":"c1","toClipID":"c2"})")},
      {"$TSOUND", canonical<TransitionSound>(R"({"mediaID":"med_w","gainDB":-6,"offset":-0.1})")},
      {"$EFFECT", canonical<Effect>(R"({"id":"fx_1","type":"blur","params":{"radius":4}})")},
      {"$KEYFRAME", canonical<Keyframe>(R"({"time":0.5,"value":0.25})")},
      {"$MARKER", canonical<Marker>(R"({"id":"mk_1","time":3,"name":"Intro","kind":"section"})")},
      {"$SCRIPT", canonical<ProductionScript>(R"({"id":"s1","name":"Intro"})")},
      {"$TAKE", canonical<ProductionTake>(R"({"id":"t2","mediaIDs":["med_a"]})")},
      {"$ARRANGEMENT", canonical<LayoutArrangement>(R"({"base":"screen","overlay":{"source":"camera"}})")},
      {"$LTRANSITION", canonical<LayoutTransition>(R"({"style":"dissolve","duration":0.5})")},
      {"$POINT", canonical<Point>(R"({"x":0.25,"y":0.75})")},
      {"$FOLLOW", canonical<ZoomFollow>(R"({"source":"pointer","smoothing":0.3})")},
      {"$RGBA", canonical<RGBA>(R"({"r":1,"g":0.5,"b":0,"a":0.75})")},
      {"$BUBBLE", canonical<LayoutBubble>(R"({"visible":false,"shape":"circle"})")},
      {"$SCREEN", canonical<ScreenPlacement>(R"({"center":{"x":0.5,"y":0.4},"scale":0.8})")},
  };
  return *table;
}

// Works on its own copy of the text, so the tables stay as written. A name missing from the
// placeholder table is left standing, and the text then fails to parse, because a bare "$" cannot
// begin a JSON value.
std::string expand(std::string text) {
  // After each replacement the search goes on behind the inserted text, so a value is not searched
  // again for its own name and the loop ends. In "[$POINT,$POINT]" with a value of 20 characters,
  // the first hit is at 1, the search resumes at 21 on the comma, and the second hit is at 22.
  // Other names are still looked for inside inserted text when their turn comes.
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
    R"({"zoomToRegion":{"at":2,"clipID":"c1","duration":0.5,"rect":$RECT}})",
    R"({"zoomToRegion":{"clipID":"c1","rect":$RECT}})",
    R"({"setFormatLayout":{"clipIDs":["c1"],"cutout":false,"format":"portrait","slot":"top"}})",
    R"({"setFormatLayout":{"clipIDs":["c1"],"format":"portrait","slot":"full"}})",
    R"({"adoptFormat":{"format":"portrait"}})",
    R"({"addMotion":{"amount":5,"clipIDs":["c1"],"style":"panLeft"}})",
    R"({"addMotion":{"clipIDs":["c1"],"style":"zoomIn"}})",
    R"({"addTransition":{"sound":$TSOUND,"trackID":"trk_a","transition":$TRANSITION}})",
    R"({"addTransition":{"trackID":"trk_a","transition":$TRANSITION}})",
    R"({"updateTransition":{"patch":{"sound":null,"soundClipID":null},"transitionID":"tr_1"}})",
    R"({"updateTransition":{"patch":null,"transitionID":"tr_1"}})",
    R"({"removeTransition":{"transitionID":"tr_1"}})",
    R"({"addEffect":{"clipID":"c1","effect":$EFFECT,"index":0}})",
    R"({"addEffect":{"clipID":"c1","effect":$EFFECT}})",
    R"({"updateEffect":{"clipID":"c1","effectID":"fx_1","patch":{"enabled":false}}})",
    R"({"removeEffect":{"clipID":"c1","effectID":"fx_1"}})",
    R"({"moveEffect":{"clipID":"c1","effectID":"fx_1","index":3}})",
    R"({"setKeyframes":{"clipID":"c1","keyframes":[$KEYFRAME,$KEYFRAME],"parameter":"video.opacity"}})",
    R"({"setKeyframes":{"clipID":"c1","keyframes":[],"parameter":"audio.gainDB"}})",
    R"({"normalizeSpeech":{"measured":{"med_a":{"integratedLUFS":-20.5,"truePeakDBTP":-1.5}}}})",
    R"({"normalizeSpeech":{"measured":{}}})",
    R"({"normalizeSpeech":{}})",
    R"({"addMarker":{"marker":$MARKER}})",
    R"({"updateMarker":{"markerID":"mk_1","patch":{"name":"Intro"}}})",
    R"({"removeMarker":{"markerID":"mk_1"}})",
    R"({"updateProduction":{"removeTakes":["t1"],"scripts":[$SCRIPT],"takes":[$TAKE]}})",
    R"({"updateProduction":{}})",
    R"({"setCanvasStyle":{"format":"portrait","patch":{"backdrop":{"color":"#000000"},"padding":0.05}}})",
    R"({"setCanvasStyle":{"patch":null}})",
    R"({"setCanvas":{"aspect":"4:5"}})",
    R"({"setCanvas":{"aspect":"original"}})",
    R"({"setDefaultLayout":{"arrangement":$ARRANGEMENT,"format":"portrait","preset":"pipRight"}})",
    R"({"setDefaultLayout":{}})",
    R"({"addLayoutRegion":{"arrangement":$ARRANGEMENT,"id":"lr_1","kind":"sideBySide","preset":"split",)"
    R"("range":{"duration":2,"start":1},"transition":$LTRANSITION}})",
    R"({"addLayoutRegion":{"range":{"duration":2,"start":1}}})",
    R"({"setLayoutRegion":{"arrangement":$ARRANGEMENT,"clipID":"lr_1","kind":"custom","preset":"split",)"
    R"("range":{"duration":2,"start":1},"transition":$LTRANSITION}})",
    R"({"setLayoutRegion":{"clipID":"lr_1"}})",
    R"({"removeLayoutRegion":{"clipIDs":["lr_1"]}})",
    R"({"applyLayoutPreset":{"preset":"split","range":{"duration":2,"start":1},"transition":$LTRANSITION,)"
    R"("words":{"occurrence":2,"text":"click export"}}})",
    R"({"applyLayoutPreset":{"preset":"split"}})",
    R"({"setProjectFade":{"fadeIn":1,"fadeOut":0}})",
    R"({"setProjectFade":{}})",
    R"({"addZoom":{"center":$POINT,"follow":$FOLLOW,"id":"zm_1","level":2,"rampIn":0.5,"rampOut":0.25,)"
    R"("range":{"duration":2,"start":1},"rect":$RECT,"target":"camera"}})",
    R"({"addZoom":{"range":{"duration":2,"start":1}}})",
    R"({"setZoom":{"center":$POINT,"clipID":"zm_1","follow":$FOLLOW,"level":2,"rampIn":0.5,"rampOut":0.25,)"
    R"("range":{"duration":2,"start":1},"rect":$RECT,"target":"visual"}})",
    R"({"setZoom":{"clipID":"zm_1"}})",
    R"({"removeZoom":{"clipIDs":["zm_1"]}})",
    R"({"zoomToWords":{"center":$POINT,"level":1.5,"rampIn":0.5,"rampOut":0.5,"range":{"duration":2,"start":1},)"
    R"("rect":$RECT,"target":"screen","words":{"text":"click export"}}})",
    R"({"zoomToWords":{"words":{"text":"hi"}}})",
    R"({"setPointerStyle":{"clipIDs":["c1"],"hidden":false,"hidesWhenIdle":true,"reset":true,"scale":2,"smoothing":false}})",
    R"({"setPointerStyle":{}})",
    R"({"setClickRipples":{"clipIDs":["c1"],"color":$RGBA,"enabled":true,"reset":false,"style":"ring"}})",
    R"({"setClickRipples":{}})",
    R"({"hidePointer":{"hidden":false,"range":{"duration":2,"start":1}}})",
    R"({"hidePointer":{"range":{"duration":2,"start":1}}})",
    R"({"setReframe":{"comfortWidening":true,"deadZone":0.2,"follow":false,"format":"portrait","mode":"fill",)"
    R"("reset":true,"smoothing":0.5}})",
    R"({"setReframe":{}})",
    R"({"setZoomFollow":{"clipIDs":["zm_1"],"follow":false,"smoothing":0.3}})",
    R"({"setZoomFollow":{"clipIDs":["zm_1"]}})",
    R"({"setMotionBlur":{"amount":0.5,"reset":true}})",
    R"({"setMotionBlur":{}})",
    R"({"setVisualTrack":{"name":"B-roll"}})",
    R"({"setVisualTrack":{}})",
    R"({"setScene":{"camera":$BUBBLE,"screen":$SCREEN}})",
    R"({"setScene":{}})",
};

// Decode, encode, decode: the written text is the input's own, and reading it back gives an equal
// command. A key the decoder did not read, or an absent optional that came back, would change the text.
TEST(EditCommandJson, EveryCommandDecodesAndEncodesBack) {
  // Collects the number of each command that came through. The full and the least form of a
  // command share one number, so the two updateProject rows add only 0. The size check at the end
  // thus fails when a command is added to the variant without a row in kCommands.
  std::set<std::size_t> seen;
  for (const char* entry : kCommands) {
    const std::string text = expand(entry);
    auto parsed = parse(text);
    // ASSERT leaves the whole test at the first bad row, because the next step dereferences the
    // result; rows after it are then not tried. The EXPECT checks further down let the loop carry
    // on.
    ASSERT_TRUE(parsed) << text;
    auto command = from_json<EditCommand>(*parsed);
    ASSERT_TRUE(command) << text << " -> " << command.error().to_string();
    // A row has a single outer key, so the first member's key is the command name. Comparing it
    // with name() catches a family reader that accepts the arguments but builds a different
    // alternative.
    EXPECT_EQ(command->name(), parsed->as_object()->begin()->key);
    const std::string written = to_compact(to_json(*command));
    // Both sides go through to_compact, so spaces in a row make no difference. What is compared is
    // the decoded command's output against the parsed input, which reveals an argument that was
    // lost, added or altered between the two.
    EXPECT_EQ(written, to_compact(*parsed));
    auto again = from_json<EditCommand>(parse(written).value());
    ASSERT_TRUE(again) << written;
    // The two commands come from separate decodes and share no storage, so this also requires
    // operator== to compare contents, such as the strings in a list of clip ids.
    EXPECT_EQ(*again, *command) << written;
    seen.insert(command->index());
  }
  EXPECT_EQ(seen.size(), kEditCommandCount);
}

// Inputs that are not in written form, and what they come back as.
TEST(EditCommandJson, DecodingNormalises) {
  struct Case {
    const char* json;
    const char* written;
  };
  // A time of 0.00001 is 0.48 of a sample at 48,000 per second and lands on sample 0, while 1e1 is
  // exactly 480,000 samples and is written as 10. The index 2.0 is whole and becomes 2; the error
  // table below shows 2.5 being refused. Two "blade" keys leave one member after parsing, so the
  // envelope still counts one key, whereas two different command names count as two and are
  // refused.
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
      // the camera bubble travels as "camera"; "bubble" is no key of setScene
      {R"({"setScene":{"bubble":{"visible":false}}})", R"({"setScene":{}})"},
      {R"({"zoomToWords":{"words":{"text":"hi","occurrence":null},"range":null}})",
       R"({"zoomToWords":{"words":{"text":"hi"}}})"},
  };
  // An input that is unexpectedly refused appears here as its "error: " text in place of the
  // expected JSON, so the failure output already tells which argument was at fault.
  for (const Case& c : cases) EXPECT_EQ(read_then_write<EditCommand>(c.json), c.written) << c.json;
}

// The front of a message shows how far decoding got. Envelope errors have no path, apart from the
// command name when the arguments are not an object. Argument errors begin with the argument's
// name and omit the command. Deeper ones add a map key or a bracketed position: in
// "mediaIDs":["a",3] the 3 is at position 1, giving "mediaIDs.[1]: expected a string".
TEST(EditCommandJson, EnvelopeAndArgumentErrors) {
  struct Case {
    const char* json;
    // Held without the "error: " that read_then_write puts in front of a failure; the loop below
    // adds it.
    const char* error;
  };
  // Arguments are read in a fixed order and the first failure ends the read, so rows with several
  // faults pin that order. An empty closeGap lacks both arguments and names trackID. A trim with
  // only the edge "middle" names the missing clipID, not the bad edge; once clipID is given, the
  // missing edge is named ahead of the missing "to". Reordering the fields of a command therefore
  // changes these texts even though valid input reads the same.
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
      // the look and production commands
      {R"({"zoomToRegion":{"clipID":"c"}})", R"(rect: no value for key "rect")"},
      {R"({"setFormatLayout":{"clipIDs":[],"format":"portrait","slot":"middle"}})",
       "slot: cannot initialize PortraitSlot from invalid String value middle"},
      {R"({"addMotion":{"clipIDs":[],"style":"zoom"}})",
       "style: cannot initialize MotionStyle from invalid String value zoom"},
      {R"({"setKeyframes":{"clipID":"c","parameter":"video.opacity"}})", R"(keyframes: no value for key "keyframes")"},
      {R"({"setKeyframes":{"clipID":"c","parameter":"p","keyframes":[{"time":1}]}})",
       R"(keyframes.[0].value: no value for key "value")"},
      {R"({"normalizeSpeech":{"measured":[]}})", "measured: expected an object"},
      {R"({"normalizeSpeech":{"measured":{"med_a":{"truePeakDBTP":-1}}}})",
       R"(measured.med_a.integratedLUFS: no value for key "integratedLUFS")"},
      {R"({"updateProduction":{"takes":[{"name":"x"}]}})", R"(takes.[0].id: no value for key "id")"},
      {R"({"setCanvasStyle":{"format":"portrait"}})", R"(patch: no value for key "patch")"},
      {R"({"setCanvas":{"aspect":"16:10"}})", "aspect: cannot initialize CanvasAspect from invalid String value 16:10"},
      {R"({"addLayoutRegion":{"range":{"start":0,"duration":1},"kind":"full"}})",
       "kind: cannot initialize LayoutKind from invalid String value full"},
      {R"({"addZoom":{"range":{"start":0,"duration":1},"target":"Screen"}})",
       "target: cannot initialize LayoutSource from invalid String value Screen"},
      {R"({"setZoom":{"clipID":"z","center":[0.5,0.5]}})", "center: expected an object"},
      {R"({"zoomToWords":{"range":{"start":0,"duration":1}}})", R"(words: no value for key "words")"},
      {R"({"zoomToWords":{"words":{"occurrence":1}}})", R"(words.text: no value for key "text")"},
      {R"({"applyLayoutPreset":{"preset":"split","words":{"text":"a","occurrence":1.5}}})",
       "words.occurrence: number does not fit in an integer"},
      // "smoothing" is a flag for the pointer style, a number for reframing and zoom following
      {R"({"setPointerStyle":{"smoothing":0.5}})", "smoothing: expected a bool"},
      {R"({"setReframe":{"smoothing":true}})", "smoothing: expected a number"},
      {R"({"setZoomFollow":{"clipIDs":[],"smoothing":false}})", "smoothing: expected a number"},
      {R"({"setClickRipples":{"style":"wave"}})",
       "style: cannot initialize RippleStyle from invalid String value wave"},
      {R"({"setReframe":{"mode":"stretch"}})",
       "mode: cannot initialize CanvasReframe from invalid String value stretch"},
      {R"({"hidePointer":{"range":{"start":0,"duration":1},"hidden":"false"}})", "hidden: expected a bool"},
      {R"({"setScene":{"screen":{"scale":"big"}}})", "screen.scale: expected a number"},
  };
  for (const Case& c : cases) {
    // Some rows use $CLIP or $TEMPLATE to supply a valid value beside the faulty argument, so the
    // error can come only from the argument under test. The expanded text is also what a failure
    // prints.
    const std::string json = expand(c.json);
    // The whole message is compared, path and wording alike, so rewording an error in a codec or
    // renaming an enumeration type that appears in one has to be matched in this table.
    EXPECT_EQ(read_then_write<EditCommand>(json), std::string("error: ") + c.error) << json;
  }
}

// Two commands are equal when they hold the same alternative and all its arguments match, with
// absent, null and empty told apart just as far as the decoder tells them apart.
TEST(EditCommandJson, EqualityComparesCommandAndEveryArgument) {
  // Both results are unwrapped without a check, so the texts passed in must be valid JSON and
  // valid commands.
  const auto read = [](const char* json) { return from_json<EditCommand>(parse(json).value()).value(); };
  // For an optional argument, null and a missing key both decode to absent, so nothing remains to
  // tell the two commands apart.
  EXPECT_EQ(read(R"({"moveClips":{"clipIDs":["a"]}})"), read(R"({"moveClips":{"clipIDs":["a"],"mode":null}})"));
  // Decoding fills in no default, so a mode that was spelled out stays different from one left
  // out, whatever an absent mode means when the command is applied.
  EXPECT_NE(read(R"({"moveClips":{"clipIDs":["a"]}})"), read(R"({"moveClips":{"clipIDs":["a"],"mode":"place"}})"));
  // The arguments are the same on both sides and only the command differs, so the alternative
  // itself has to take part in the comparison.
  EXPECT_NE(read(R"({"link":{"clipIDs":["a"]}})"), read(R"({"unlink":{"clipIDs":["a"]}})"));
  // A patch keeps null as a value of its own. Treating it like an absent optional would make these
  // two commands equal.
  EXPECT_NE(read(R"({"updateProject":{"patch":null}})"), read(R"({"updateProject":{"patch":{}}})"));
  // an absent measurement map asks the coordinator to measure; an empty one is a measurement of nothing
  EXPECT_NE(read(R"({"normalizeSpeech":{}})"), read(R"({"normalizeSpeech":{"measured":{}}})"));
  // A null map counts as absent, like a missing key, so the only way to ask for an empty
  // measurement is to write {}. The get by type would throw if the decoder had built another
  // command.
  EXPECT_FALSE(std::get<NormalizeSpeechArgs>(read(R"({"normalizeSpeech":{"measured":null}})").value).measured);
}

// Exercises both assignment operators. Copy assignment first makes a complete temporary copy and
// then moves it in, so the target changes only once the copy exists. The small Time values are
// compared in memory only and do not pass through JSON, so they need not lie on the sample grid.
TEST(EditCommandValue, AssignmentTakesTheOtherCommandWhole) {
  const EditCommand blade{BladeArgs{.at = Time{10}, .clipIDs = std::vector<std::string>{"clip_1", "clip_2"}}};
  const EditCommand trim{TrimArgs{.clipID = "clip_3", .edge = ClipEdge::start, .to = Time{20}}};

  // This line is copy construction, not assignment: the new command starts out as the variant's
  // first alternative, which is then replaced by a copy of the TrimArgs. The assignment after it
  // has to switch the alternative from number 25 to number 21.
  EditCommand across = trim;
  across = blade;  // another command
  EXPECT_EQ(across, blade);
  // The target starts without clipIDs and with another time. Afterwards it must have both from the
  // source, so an assignment that updated only part of the arguments would show.
  EditCommand same_kind{BladeArgs{.at = Time{30}}};
  same_kind = blade;  // the same command, other arguments
  EXPECT_EQ(same_kind, blade);
  EditCommand self = trim;
  // Assigning through a reference makes source and target the same object without writing "self =
  // self", which some compilers warn about. The temporary copy is finished before the target is
  // overwritten, so the strings survive.
  const EditCommand& alias = self;
  self = alias;
  EXPECT_EQ(self, trim);

  EditCommand moved = trim;
  // The temporary on the right selects move assignment directly. It is a copy of blade, which
  // therefore keeps its contents and can serve as the expected value on the next line.
  moved = EditCommand(blade);
  EXPECT_EQ(moved, blade);
}

// The static_assert in edit_command.cpp only ties the names to the alternatives, so it would still
// hold if both lists were reordered or extended together. The literal numbers here catch that at
// the first command, at blade and trim in between, and at the last, whose number 75 is one less
// than the count.
TEST(EditCommandNames, NumbersAndNamesAgree) {
  EXPECT_EQ(kEditCommandCount, 76u);
  EXPECT_EQ(edit_command_index("updateProject"), 0u);
  EXPECT_EQ(edit_command_index("blade"), 21u);
  EXPECT_EQ(edit_command_index("setScene"), 75u);
  // The lookup is case-sensitive, and a miss is an empty optional rather than a number past the
  // end, so callers have to test the result before using it as an index.
  EXPECT_EQ(edit_command_index("Blade"), std::nullopt);

  // The raw count 705,600,000 is written as 1, which makes 14,700 units for each of the 48,000
  // samples in a second. The value lies exactly on the grid, so writing it involves no rounding.
  const EditCommand trim{TrimArgs{.clipID = "clip_1", .edge = ClipEdge::end, .to = Time{705'600'000}}};
  EXPECT_EQ(trim.name(), "trim");
  EXPECT_EQ(trim.index(), 25u);
  EXPECT_EQ(to_compact(to_json(trim)), R"({"trim":{"clipID":"clip_1","edge":"end","to":1}})");
}

}  // namespace
}  // namespace corvelin
