/*
 * Checks the exact wording of command summaries, batch labels, plurals and numbers. Commands are
 * written as JSON and decoded through JsonCodec, so the rows also depend on the decoder's defaults
 * for fields left out. Each test walks a local table with non-fatal expectations, so one wrong row
 * doesn't hide the ones after it. The expected strings are compared in full, so any change of
 * wording, spacing or time format in the code under test has to be matched here.
 */
#include "api/schema/command_text.h"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/number_text.h"
#include "core/json/parse.h"

namespace corvelin::command_text {
namespace {

// Decodes one command in two stages, first text to JSON and then JSON to EditCommand. A failure at
// either stage is recorded with the offending text, and a default command is returned so the
// calling loop can go on. EXPECT is used because gtest's ASSERT macros can't be used in a function
// that returns a value.
EditCommand command(std::string_view text) {
  auto parsed = parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  // The codec below dereferences the parsed value, so a failed parse has to leave here.
  if (!parsed) return {};
  auto read = JsonCodec<EditCommand>::read(*parsed);
  // The error is asked for only when there is no value; a successful read supplies an empty string
  // instead.
  EXPECT_TRUE(read.has_value()) << text << ": " << (read ? "" : read.error().to_string());
  // After a failed read the row's text comparison runs against a default command, so it may report
  // a second failure. The decoding message above is the one to look at first.
  return read ? *read : EditCommand{};
}

// Keeps the order of the texts, which matters because label names the first command. A text that
// fails to decode still adds a default command, so the batch keeps its size.
std::vector<EditCommand> commands(std::initializer_list<std::string_view> texts) {
  std::vector<EditCommand> out;
  for (const std::string_view text : texts) out.push_back(command(text));
  return out;
}

// Many commands appear more than once, with an optional field left out, set one way and set the
// other, since absence often has wording of its own. For setMotionBlur, no amount, 0 and 0.75 give
// three different lines. For removeClips, a missing ripple and a false one must both give "Lift 1
// clip". Where two fields compete, a row sets both to fix which wins: applyLayoutPreset with a
// range and words must quote the words, and addLayoutRegion with a kind and a preset must name the
// preset.
TEST(CommandText, SummaryOfEachKind) {
  // The long caption row checks the cut: three groups of ten digits with their spaces make 33
  // characters, so seven digits of the fourth group remain and the quote ends in "0123456". The
  // row of "é" checks that the cut counts characters, as counting bytes would keep half as many.
  // Rows with tabs, newlines or double spaces check that words are rejoined with single spaces,
  // and the path ending in a slash checks that the last named part is still found.
  struct Case {
    std::string_view command, summary;
  } cases[] = {
      // project, tracks and media
      {R"({"updateProject":{"patch":{}}})", "Update project"},
      {R"({"updateSettings":{"patch":{}}})", "Change project settings"},
      {R"({"addTrack":{"kind":"audio"}})", "Add audio track"},
      {R"({"addTrack":{"kind":"video","name":"B-roll"}})", "Add track B-roll"},
      {R"({"removeTrack":{"trackID":"Music"}})", "Remove track"},
      {R"({"moveTrack":{"trackID":"Music","index":0}})", "Move track"},
      {R"({"updateTrack":{"trackID":"Music","patch":{}}})", "Update track"},
      {R"({"addMedia":{"item":{"path":"clips/take 1.mov/"}}})", "Add take 1.mov"},
      {R"({"updateMedia":{"mediaID":"m1","patch":{}}})", "Update media"},
      {R"({"removeMedia":{"mediaID":"m1"}})", "Remove media"},
      {R"({"placeMedia":{"mediaIDs":["m1"],"at":62.5}})", "Place 1 file at 01:02.500"},
      {R"({"placeMedia":{"mediaIDs":[],"at":3600}})", "Place 0 files at 1:00:00.000"},
      {R"({"placeSynced":{"mediaID":"m1"}})", "Place a synced file"},
      // clips and time
      {R"({"insertClip":{"trackID":"V","clip":{"id":"c","content":{"adjustment":{}},"start":4,"duration":2}}})",
       "Add clip at 00:04.000"},
      {R"({"insertClip":{"trackID":"V","mode":"insert","clip":{"id":"c","content":{"adjustment":{}},"duration":2}}})",
       "Insert clip at 00:00.000"},
      {R"({"removeClips":{"clipIDs":["c1"]}})", "Lift 1 clip"},
      {R"({"removeClips":{"clipIDs":["c1","c2"],"ripple":true}})", "Ripple delete 2 clips"},
      {R"({"removeClips":{"clipIDs":["c1"],"ripple":false}})", "Lift 1 clip"},
      {R"({"rippleDeleteRange":{"range":{"start":1,"duration":2}}})", "Ripple delete 00:01.000-00:03.000"},
      // overlapping ranges cover 5.3 s together, not 7.3 s
      {R"({"cutRanges":{"ranges":[{"start":1,"duration":3},{"start":2,"duration":4.3}]}})", "Cut 2 ranges (5.300s)"},
      {R"({"cutRanges":{"ranges":[{"start":0,"duration":90}]}})", "Cut 1 range (01:30.000)"},
      {R"({"closeGap":{"trackID":"Voice","at":3}})", "Close gap at 00:03.000"},
      {R"({"insertTime":{"at":1,"duration":2}})", "Insert 2.000s at 00:01.000"},
      {R"({"moveTime":{"range":{"start":10,"duration":2},"to":0}})", "Move 00:10.000-00:12.000 to 00:00.000"},
      {R"({"insertTemplate":{"template":{"id":"card","name":"Lower third","duration":3,"clips":[]},"at":4}})",
       "Insert Lower third at 00:04.000"},
      {R"({"addSectionCards":{}})", "Add section cards at section markers"},
      {R"({"addSectionCards":{"markerIDs":["a","b"],"mode":"insert"}})", "Add section cards at 2 markers, making room"},
      {R"({"fitSectionCards":{}})", "Fit section cards to their words"},
      {R"({"fitSectionCards":{"clipIDs":["s"]}})", "Fit 1 section card to their words"},
      {R"({"blade":{"at":62.5}})", "Cut at 01:02.500"},
      {R"({"join":{"clipID":"c1"}})", "Join a through-edit"},
      {R"({"joinThroughEdits":{}})", "Join through-edits"},
      {R"({"joinThroughEdits":{"range":{"start":1,"duration":1}}})", "Join through-edits from 00:01.000 to 00:02.000"},
      {R"({"showAngle":{"range":{"start":2,"duration":4},"trackID":"Angle 2"}})",
       "Show Angle 2 from 00:02.000 to 00:06.000"},
      {R"({"trim":{"clipID":"c1","edge":"start","to":1}})", "Trim start"},
      {R"({"trim":{"clipID":"c1","edge":"end","to":1,"ripple":true}})", "Ripple trim end"},
      {R"({"roll":{"leftClipID":"c1","rightClipID":"c2","delta":-0.5}})", "Roll edit"},
      {R"({"slip":{"clipID":"c1","delta":0.25}})", "Slip clip"},
      {R"({"slide":{"clipID":"c1","delta":1}})", "Slide clip"},
      {R"({"holdFrame":{"clipID":"c1","range":{"start":3,"duration":0.5}}})", "Hold the frame before 00:03.000"},
      {R"({"setSpeed":{"clipID":"c1","speed":1.5}})", "Speed 1.5x"},
      {R"({"setSpeed":{"clipID":"c1","speed":2}})", "Speed 2x"},
      {R"({"setSpeed":{"clipID":"c1","speed":0.333333333}})", "Speed 0.333333x"},
      {R"({"moveClips":{"clipIDs":["c1","c2","c3"]}})", "Move 3 clips"},
      {R"({"updateClip":{"clipID":"c1","patch":{}}})", "Update clip"},
      {R"({"link":{"clipIDs":["c1","c2"]}})", "Link clips"},
      {R"({"unlink":{"clipIDs":["c1"]}})", "Unlink clips"},
      // looks, captions and formats
      {R"({"applyLayout":{"clipIDs":["c1"],"preset":"pipRight"}})", "Layout PiP right"},
      {R"({"applyLayout":{"clipIDs":["c1"],"preset":"full"}})", "Layout Full"},
      {R"({"applyScenePreset":{"preset":"STUDIO"}})", "Scene Studio"},
      {R"({"applyScenePreset":{"preset":"nowhere"}})", "Scene nowhere"},
      {R"({"setCaptionText":{"clipID":"c1","text":"Hello\nthere  you"}})", R"(Caption "Hello there you")"},
      {R"({"setCaptionText":{"clipID":"c1","text":"0123456789 0123456789 0123456789 0123456789 0123456789"}})",
       R"(Caption "0123456789 0123456789 0123456789 0123456")"},
      {R"({"setCaptionText":{"clipID":"c1","text":"ééééééééééééééééééééééééééééééééééééééééé"}})",
       R"(Caption "éééééééééééééééééééééééééééééééééééééééé")"},
      {R"({"setTranscriptWords":{"media":"a.mov","start":1,"end":2,"text":" \n "}})", "Put back the heard words"},
      {R"({"setTranscriptWords":{"media":"a.mov","start":1,"end":2,"text":"the  cat\tsat"}})",
       R"(Fix Word "the cat sat")"},
      {R"({"zoomToRegion":{"clipID":"c1","rect":{"x":0,"y":0,"width":1,"height":1}}})", "Zoom"},
      {R"({"zoomToRegion":{"clipID":"c1","rect":{"x":0,"y":0,"width":1,"height":1},"at":2}})", "Zoom at 00:02.000"},
      {R"({"setFormatLayout":{"clipIDs":["c1"],"format":"portrait","slot":"top"}})",
       "Place 1 clip in the top of portrait"},
      {R"({"adoptFormat":{"format":"portrait"}})", "Make portrait the canvas"},
      {R"({"addMotion":{"clipIDs":["c1","c2"],"style":"panDown"}})", "Pan down on 2 clips"},
      {R"({"addTransition":{"trackID":"V","transition":{"id":"t","type":"fadeToBlack"}}})", "Add fadeToBlack"},
      {R"({"addTransition":{"trackID":"V","transition":{"id":"t","type":"push"},"sound":{"mediaID":"whoosh"}}})",
       "Add push with a sound"},
      {R"({"updateTransition":{"transitionID":"t","patch":{}}})", "Update transition"},
      {R"({"removeTransition":{"transitionID":"t"}})", "Remove transition"},
      {R"({"addEffect":{"clipID":"c1","effect":{"id":"fx","type":"blur"}}})", "Add blur"},
      {R"({"updateEffect":{"clipID":"c1","effectID":"fx","patch":{}}})", "Update effect"},
      {R"({"removeEffect":{"clipID":"c1","effectID":"fx"}})", "Remove effect"},
      {R"({"moveEffect":{"clipID":"c1","effectID":"fx","index":3}})", "Reorder effects"},
      {R"({"setKeyframes":{"clipID":"c1","parameter":"video.opacity","keyframes":[]}})",
       "Remove video.opacity animation"},
      {R"({"setKeyframes":{"clipID":"c1","parameter":"video.opacity","keyframes":[{"time":0,"value":1}]}})",
       "Animate video.opacity"},
      {R"({"normalizeSpeech":{}})", "Normalise speech clips"},
      {R"({"addMarker":{"marker":{"id":"mk","time":3,"name":"Intro"}}})", "Add marker Intro"},
      {R"({"addMarker":{"marker":{"id":"mk","time":3,"name":""}}})", "Add marker"},
      {R"({"updateMarker":{"markerID":"mk","patch":{}}})", "Update marker"},
      {R"({"removeMarker":{"markerID":"mk"}})", "Remove marker"},
      {R"({"updateProduction":{}})", "Update 0 production takes"},
      {R"({"updateProduction":{"removeTakes":["a","b"]}})", "Remove 2 production takes"},
      {R"({"updateProduction":{"takes":[{"id":"t1"}],"removeTakes":["a","b"]}})", "Update 1 production take, remove 2"},
      // canvas, layout regions, zooms and pointer
      {R"({"setCanvasStyle":{"patch":null}})", "Remove the canvas style"},
      {R"({"setCanvasStyle":{"patch":{},"format":"portrait"}})", "Canvas style in portrait"},
      {R"({"setCanvas":{"aspect":"9:16"}})", "Canvas 9:16"},
      {R"({"setDefaultLayout":{}})", "Default layout the scene's own"},
      {R"({"setDefaultLayout":{"arrangement":{},"format":"portrait"}})", "Default layout custom in portrait"},
      {R"({"setDefaultLayout":{"preset":"Side by side","arrangement":{}}})", "Default layout Side by side"},
      {R"({"addLayoutRegion":{"range":{"start":1,"duration":2}}})", "Layout custom from 00:01.000 to 00:03.000"},
      {R"({"addLayoutRegion":{"range":{"start":1,"duration":2},"kind":"cameraFull"}})",
       "Layout cameraFull from 00:01.000 to 00:03.000"},
      {R"({"addLayoutRegion":{"range":{"start":1,"duration":2},"kind":"swap","preset":"Mine"}})",
       "Layout Mine from 00:01.000 to 00:03.000"},
      {R"({"setLayoutRegion":{"clipID":"lr"}})", "Change a layout region"},
      {R"({"removeLayoutRegion":{"clipIDs":["a","b","c"]}})", "Remove 3 layout regions"},
      {R"({"applyLayoutPreset":{"preset":"split"}})", "Layout split"},
      {R"({"applyLayoutPreset":{"preset":"split","range":{"start":1,"duration":1}}})",
       "Layout split from 00:01.000 to 00:02.000"},
      {R"({"applyLayoutPreset":{"preset":"split","range":{"start":1,"duration":1},"words":{"text":"look here"}}})",
       R"(Layout split over "look here")"},
      {R"({"setProjectFade":{}})", "Fade "},
      {R"({"setProjectFade":{"fadeIn":1,"fadeOut":61}})", "Fade in 1.000s, out 01:01.000"},
      {R"({"setProjectFade":{"fadeOut":0.5}})", "Fade out 0.500s"},
      {R"({"addZoom":{"range":{"start":1,"duration":2}}})", "Zoom screen from 00:01.000 to 00:03.000"},
      {R"({"addZoom":{"range":{"start":1,"duration":2},"target":"camera"}})",
       "Zoom camera from 00:01.000 to 00:03.000"},
      {R"({"setZoom":{"clipID":"zm"}})", "Change a zoom"},
      {R"({"removeZoom":{"clipIDs":["zm"]}})", "Remove 1 zoom"},
      {R"({"zoomToWords":{"words":{"text":"hi there"},"target":"visual"}})", R"(Zoom visual on "hi there")"},
      {R"({"setPointerStyle":{}})", "Pointer style"},
      {R"({"setPointerStyle":{"clipIDs":["c1","c2"]}})", "Pointer style on 2 clips"},
      {R"({"setClickRipples":{}})", "Click ripples"},
      {R"({"setClickRipples":{"enabled":false,"clipIDs":["c1"]}})", "Click ripples off on 1 clip"},
      {R"({"hidePointer":{"range":{"start":1,"duration":2}}})", "Hide the pointer from 00:01.000 to 00:03.000"},
      {R"({"hidePointer":{"range":{"start":1,"duration":2},"hidden":false}})",
       "Show the pointer from 00:01.000 to 00:03.000"},
      {R"({"setReframe":{}})", "Follow camera"},
      {R"({"setReframe":{"mode":"fit","format":"portrait"}})", "Fit in portrait"},
      {R"({"setReframe":{"mode":"fill"}})", "Fill"},
      {R"({"setZoomFollow":{"clipIDs":["zm"]}})", "1 zoom following the pointer"},
      {R"({"setZoomFollow":{"clipIDs":["a","b"],"follow":false}})", "2 zooms holding still"},
      {R"({"setMotionBlur":{}})", "Motion blur back to SV's"},
      {R"({"setMotionBlur":{"amount":0}})", "Motion blur off"},
      {R"({"setMotionBlur":{"amount":0.75}})", "Motion blur 0.75"},
      {R"({"setVisualTrack":{}})", "Visuals in layout from Visuals"},
      {R"({"setVisualTrack":{"name":"  B-roll "}})", "Visuals in layout from B-roll"},
      {R"({"setVisualTrack":{"name":" \t"}})", "Visuals in layout from Visuals"},
      {R"({"setScene":{}})", "Place the screen"},
      {R"({"setScene":{"screen":{}}})", "Place the screen"},
      {R"({"setScene":{"camera":{}}})", "Place the camera"},
      {R"({"setScene":{"camera":{},"screen":{}}})", "Place the camera and screen"},
  };
  // The JSON is added to the message because several rows expect the same text, such as "Lift 1
  // clip", and the expected line alone wouldn't tell which one failed.
  for (const Case& c : cases) EXPECT_EQ(summary(command(c.command)), c.summary) << c.command;
}

// Covers each path through label: no commands, one command, a batch of one counted kind, a mixed
// batch, and a batch of one kind that has no counted phrase. All four counted kinds appear, since
// each has its own wording. In the mixed batch of a cut and two trims, the first command is
// spelled out and the other two become "and 2 more".
TEST(CommandText, LabelOfABatch) {
  // One of the counted kinds. It is used alone, repeated and mixed, so the same command shows
  // three forms of label: its own summary, "3 cuts", and a summary with a remainder.
  const auto blade = R"({"blade":{"at":1}})";
  // Has no counted phrase, so two of these must give "Trim start and 1 more" although they are of
  // one kind.
  const auto trim = R"({"trim":{"clipID":"c1","edge":"start","to":1}})";
  // Its summary alone is "Update clip"; five of them must give the counted "Update 5 clips".
  const auto update = R"({"updateClip":{"clipID":"c1","patch":{}}})";
  struct Case {
    // The row owns its commands, so the span that label takes from it stays valid through the
    // call. The empty braces in the first row make an empty batch.
    std::vector<EditCommand> batch;
    std::string label;
  } cases[] = {
      {{}, "Edit"},
      {commands({blade}), "Cut at 00:01.000"},
      {commands({blade, blade, blade}), "3 cuts"},
      {commands({R"({"rippleDeleteRange":{"range":{"start":1,"duration":2}}})",
                 R"({"rippleDeleteRange":{"range":{"start":5,"duration":2}}})"}),
       "2 ripple deletes"},
      {commands({R"({"join":{"clipID":"a"}})", R"({"join":{"clipID":"b"}})"}), "Join 2 through-edits"},
      {commands({update, update, update, update, update}), "Update 5 clips"},
      {commands({blade, trim, trim}), "Cut at 00:01.000 and 2 more"},
      {commands({trim, trim}), "Trim start and 1 more"},
  };
  for (const Case& c : cases) EXPECT_EQ(label(c.batch), c.label) << c.label;
}

// Sets number beside format_g to show where they part. Whole values below 10^15 in magnitude are
// written out, so 999999999999999 keeps its digits while format_g rounds it to "1e+15". At 1e15
// itself both give "1e+15". Fractions go the same way in both, with six significant digits: 1/3
// gives "0.333333". Negative zero is a whole number, so number drops the sign that format_g keeps.
TEST(CommandText, Numbers) {
  // With the NaN row, the infinities check that values which aren't finite come out as text and
  // aren't treated as whole numbers.
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double x;
    // g is what format_g must write and number what the function of that name must write, for the
    // same x.
    std::string_view g, number;
  } cases[] = {
      {1234567, "1.23457e+06", "1234567"},
      {0.0001, "0.0001", "0.0001"},
      {0.00001, "1e-05", "1e-05"},
      {100000, "100000", "100000"},
      {1e15, "1e+15", "1e+15"},
      {999999999999999, "1e+15", "999999999999999"},
      {-999999999999999, "-1e+15", "-999999999999999"},
      {1.5e6, "1.5e+06", "1500000"},
      {12.5, "12.5", "12.5"},
      {1.0 / 3, "0.333333", "0.333333"},
      {123456.5, "123456", "123456"},  // ties round to even in the sixth digit
      {-2.5e-7, "-2.5e-07", "-2.5e-07"},
      {1.23456789e10, "1.23457e+10", "12345678900"},
      {0.0, "0", "0"},
      {-0.0, "-0", "0"},
      {std::numeric_limits<double>::quiet_NaN(), "nan", "nan"},
      {kInf, "inf", "inf"},
      {-kInf, "-inf", "-inf"},
  };
  // The streamed value has the default six digits, so the rows for 1e15 and 999999999999999 both
  // show as 1e+15 in a failure message; the expected text tells them apart.
  for (const Case& c : cases) {
    EXPECT_EQ(format_g(c.x), c.g) << c.x;
    EXPECT_EQ(number(c.x), c.number) << c.x;
  }
  // Zero takes the plural, which the lines rely on for empty lists, as in "Place 0 files at
  // 1:00:00.000".
  EXPECT_EQ(count(0, "zoom"), "0 zooms");
  EXPECT_EQ(count(1, "zoom"), "1 zoom");
  // With a noun of two words the "s" goes at the very end.
  EXPECT_EQ(count(3, "layout region"), "3 layout regions");
}

}  // namespace
}  // namespace corvelin::command_text
