/*
 * Builds the schemas of a clip and of what hangs on it: picture and sound settings, effects,
 * keyframes, graphics, transitions, markers and templates. Clip sits at the centre and refers by
 * name to VideoProperties, AudioProperties and Keyframe, while the helpers in the unnamed
 * namespace are embedded whole where they are used. Values of effects, keyframes and graphic props
 * all go through ParamValue, so a new kind of value is added there once. Transitions come in two
 * forms, by clip ID in a project and by clip index in a template, and the two have to be kept in
 * step by hand.
 */
#include "api/schema/definitions_clip.h"

#include <utility>

#include "core/model/picture_words.h"
#include "core/model/transition.h"
#include "core/params/effect_registry.h"

namespace corvelin::command_schema {

namespace {

// Shared by effect and clip. The view is turned into a std::string at each use because that
// conversion is explicit in C++.
constexpr std::string_view kBatchID = "Optional; set one to refer to it in the same batch.";

// Used by both keyframe and camera_move, so a word added here is accepted in both places at once.
// The list is written out by hand and has to match what reads these values.
std::vector<std::string> eases() { return into_names({"linear", "easeIn", "easeOut", "easeInOut", "hold"}); }

// Shared by the project and template forms of a transition. The direction of a camera move is an
// open string and isn't held to these four.
std::vector<std::string> directions() { return into_names({"up", "down", "left", "right"}); }

// Nothing is required because missing members have defaults: {"size": 40} alone means strength 60
// in the kit's accent. The size is tied to a 1080-pixel canvas, so the number keeps its meaning
// when the output size changes.
JSONValue glow() {
  return S::object(
      {
          {"color", S::typed("string",
                             "#RRGGBB, or a kit reference: {brand.accent} (the default) follows the kit's accent, "
                             "white without a kit.")},
          {"strength", S::number("How strongly it shows.", 0, 100)},
          {"size", S::number("How far it reaches, px on a 1080-pixel canvas.", 1, 120)},
      },
      {},
      "Nimbrello: a soft outer glow round a title or a graphic, from its alpha, drawn beneath it. Missing fields "
      "take the defaults ({brand.accent}, 60, 24); null takes it off. One step: label it \"Change Glow\".",
      Closed::yes);
}

// The members are independent: an amount of 0 with a blur of 10 is valid and asks for a blurred
// room that isn't darkened.
JSONValue spotlight() {
  return S::object(
      {
          {"amount", S::number("How much darker the room gets (100: black).", 0, 100)},
          {"softness", S::number("How soft the edge round the person is, px on a 1080-pixel canvas.", 0, 100)},
          {"blur", S::number("How much the room is blurred, px on a 1080-pixel canvas (0: not at all).", 0, 40)},
      },
      {},
      "Nimbrello: on a camera take, the room around the person darkened through the take's matte, the person "
      "untouched; with no matte yet it draws as a plain vignette (the timeline says so) and the matte is made in "
      "the background. Missing fields take the defaults (55, 24, 0); null takes it off. One step: label it "
      "\"Change Spotlight\".",
      Closed::yes);
}

// This only describes the record of the preset; the motion itself lives in the clip's keyframes.
// Dropping the record with null therefore leaves those keyframes in place, while the tool's remove
// takes both.
JSONValue camera_move() {
  return S::object(
      {
          {"move", S::enumeration(into_names({"push", "drift", "whip", "dollyZoom"}))},
          {"strength", S::number("1 to 100.", 1, 100)},
          {"direction", S::typed("string")},
          {"start", S::number("From the clip's start.")},
          {"duration", seconds()},
          {"anchor", S::ref_("Point")},
          {"ease", S::enumeration(eases())},
          {"speed", S::number(std::nullopt, 0.5, 2)},
          {"personScale", S::number()},
      },
      {},
      "Nimbrello: the camera-move preset whose keyframes the clip's transform carries; with it the keyframed "
      "transform moves the picture inside its frame. Written by the camera_move tool (use that, not this); null "
      "takes the record off (camera_move remove takes the keyframes too).",
      Closed::yes);
}

JSONValue template_field() {
  return S::object({{"key", S::typed("string")}, {"label", S::typed("string")}, {"defaultValue", S::typed("string")}},
                   {"key"}, std::nullopt, Closed::yes);
}

// Indexes stand in for clip IDs because a template's clips have no IDs in the project until it is
// put in. Only type is required, since either end may be left out: from 0 with to 1 joins the
// first two clips, to 0 alone is a transition at the head of the first, and from 1 alone one at
// the tail of the second. Reordering clips means renumbering from, to and sound.
JSONValue template_transition() {
  return S::object(
      {
          {"from",
           S::typed("integer", "The outgoing clip's index in clips; leave out for a transition at the head of to.")},
          {"to", S::typed("integer", "The incoming clip's index; leave out for one at the tail of from.")},
          {"type", S::enumeration(enum_names<TransitionType>())},
          {"direction", S::enumeration(directions())},
          {"duration", seconds()},
          {"sound", S::typed("integer",
                             "The index in clips of the clip, on an audio track, that plays its sound: tied to it "
                             "once the template goes in.")},
      },
      {"type"}, std::nullopt, Closed::yes);
}

}  // namespace

// The separator is chosen before each name but the first: " or " when the name is the last one, a
// comma otherwise. For a, b and c, index 1 gets ", " and index 2 gets " or ", giving "a, b or c".
// With two names index 1 is already the last, so no comma appears.
std::string joined_with_or(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " or " : ", ";
    out += names[i];
  }
  return out;
}

// Takes the registry as a parameter, so the text can be built for one other than the standard
// registry that effect uses. The loop variable is a non-const reference so that each type can be
// moved out instead of copied; the definitions are not read again afterwards.
std::string effect_type_description(const EffectRegistry& registry) {
  std::vector<std::string> types;
  for (EffectDefinition& definition : registry.sorted()) types.push_back(std::move(definition.type));
  return joined_with_or(types) + " (see `effects`).";
}

// The type is a string with the known identifiers in its description, not an enumeration, so this
// schema doesn't itself refuse an unknown one. The params map takes any key for the same reason:
// which ones apply depends on the type.
JSONValue effect() {
  return S::object(
      {
          {"id", S::typed("string", std::string(kBatchID))},
          {"type", S::typed("string", effect_type_description(EffectRegistry::standard()))},
          {"enabled", S::typed("boolean")},
          {"params", S::map(S::ref_("ParamValue"), "Missing ones use the defaults.")},
      },
      {"type"}, std::nullopt, Closed::yes);
}

// Time counts from the clip's start, not the timeline's: in a clip that starts at 10 s, a keyframe
// at 2 plays at 12 s and moves along with the clip.
JSONValue keyframe() {
  return S::object(
      {
          {"time", S::number("Seconds from the clip's start.")},
          {"value", S::ref_("ParamValue")},
          {"interpolation", S::enumeration(eases(), "Default easeInOut.")},
      },
      {"time", "value"}, std::nullopt, Closed::yes);
}

// Levelling comes first and gain is added to its result: a file measured at -20 LUFS with
// normalizeTo -14 is raised 6 dB, and a gainDB of -3 then leaves it 3 dB above the recording.
JSONValue audio_properties() {
  return S::object(
      {
          {"gainDB", S::number("Clip gain in dB, added after normalizeTo's levelling.")},
          {"fadeIn", seconds()},
          {"fadeOut", seconds()},
          {"muted", S::typed("boolean")},
          {"normalizeTo", S::number("Level the clip to this loudness (LUFS) from its file's measured loudness "
                                    "(within ±30 dB); gainDB goes on top. Speech clips use settings.speechLoudness.")},
          {"voiceIsolation", S::number("0 original, 1 fully isolated voice (Apple's isolation, kept for projects "
                                       "made before the voice chain).",
                                       0, 1)},
          {"effects", S::array(S::ref_("Effect"))},
          {"voiceChain", S::ref_("VoiceChain")},
      },
      {}, std::nullopt, Closed::yes);
}

// Glow, spotlight and cameraMove are embedded here and have no definition name of their own, so
// other schemas can't refer to them. Format overrides are keyed by format ID, which leaves the set
// of formats open.
JSONValue video_properties() {
  return S::object(
      {
          {"transform", S::ref_("Transform")},
          {"crop", S::ref_("Crop")},
          {"opacity", S::number(std::nullopt, 0, 1)},
          {"cutout", S::ref_("Cutout")},
          {"effects", S::array(S::ref_("Effect"))},
          {"layoutPreset", S::typed("string")},
          {"formatOverrides", S::map(S::ref_("FormatOverride"), "By format ID, like portrait.")},
          {"blend", S::enumeration(enum_names<BlendMode>(),
                                   "Nimbrello: how the picture meets what's under it, in linear light with its "
                                   "opacity (normal covers; screen for light on black, overlay for grain on grey, "
                                   "multiply for a vignette on white).")},
          {"glow", glow()},
          {"spotlight", spotlight()},
          {"cameraMove", camera_move()},
          {"ownFraming", S::typed("boolean",
                                  "Drawn where its transform puts it even on a track the look lays out as a pane; "
                                  "adoptFormat sets it on the clips it frames for the new canvas.")},
      },
      {}, std::nullopt, Closed::yes);
}

// Template is an open string because names like remotion:BarChart can't be listed ahead. Props
// likewise accepts any key, so the ones a sectionCard reads are given in words only and have to be
// updated there when the card changes.
JSONValue graphic_content() {
  return S::object(
      {
          {"template", S::typed("string",
                                "sectionCard (built in: the section card), or a template like "
                                "remotion:BarChart.")},
          {"props",
           S::map(S::ref_("ParamValue"),
                  "A sectionCard takes title, subtitle, number (like \"01\"), total (sections, for the progress "
                  "bars; 0 hides them), kicker (\"Section\" or \"Tip\", shown as SECTION 1 OF 3), cursor (false "
                  "turns off the text cursor blinking after the title; on by default), and colours accent (first "
                  "band, chip, subtitle, lit bars, cursor), band2, band3 and background. Missing words are left "
                  "off; colours default to SV's accent #E34611, #F0562A and #BE3000 on #101014, with the chip's "
                  "number white.")},
          {"propsJSON", S::typed("string")},
      },
      {"template"}, std::nullopt, Closed::yes);
}

// Only duration is in the required list. Content can't be, because a template clip may name its
// file through mediaPath instead; template_clip adds that check for its own use. Each entry of
// keyframes maps one parameter path to its list, as in {"video.transform.scale": [{"time": 0,
// "value": 1}, {"time": 2, "value": 1.2}]}. With holdEdges, a sourceStart of -1 at normal speed
// shows the first frame for one second before the media begins.
JSONValue clip() {
  return S::object(
      {
          {"id", S::typed("string", std::string(kBatchID))},
          {"name", S::typed("string")},
          {"content", S::ref_("ClipContent")},
          {"start", S::number("Timeline start.")},
          {"duration", S::number("Timeline length.")},
          {"sourceStart", S::number("Where playback starts in the media (media time).")},
          {"speed", S::number()},
          {"freezeFrame", S::typed("boolean")},
          {"holdEdges", S::typed("boolean",
                                 "Lets the clip run past its media's ends, holding the first frame before the file "
                                 "starts (a negative sourceStart) and the last after it ends.")},
          {"loop", S::typed("boolean",
                            "Nimbrello: plays the media again from its start when the clip runs past its end, so a "
                            "short seamless loop fills any length.")},
          {"enabled", S::typed("boolean")},
          {"linkGroup", S::typed("string")},
          {"video", S::ref_("VideoProperties")},
          {"audio", S::ref_("AudioProperties")},
          {"keyframes", S::map(S::array(S::ref_("Keyframe")), "By parameter path, like video.transform.scale.")},
          {"tags", S::array(S::typed("string"))},
          {"pointer", S::ref_("PointerStyle")},
          {"alternates", S::array(S::typed("string"),
                                  "Nimbrello: media IDs of the takes this clip can swap between, its own media among "
                                  "them; a proposal until accepted (null).")},
          {"depth", S::enumeration(into_names({"front", "behindSubject", "background"}),
                                   "Nimbrello: where a picture that isn't the person sits around them.")},
      },
      {"duration"}, "A clip. content is required (except in a template clip with mediaPath).", Closed::yes);
}

JSONValue marker() {
  return S::object(
      {
          {"id", S::typed("string", "Optional.")},
          {"time", seconds()},
          {"duration", seconds()},
          {"name", S::typed("string")},
          {"kind", S::enumeration(into_names({"marker", "section", "chapter", "todo", "comment"}))},
          {"note", S::typed("string")},
      },
      {"time"}, std::nullopt, Closed::yes);
}

// The order of clips carries meaning, since the transitions refer to them by position.
JSONValue template_schema() {
  return S::object(
      {
          {"id", S::typed("string")},
          {"name", S::typed("string")},
          {"duration", seconds()},
          {"fields", S::array(template_field())},
          {"clips", S::array(S::ref_("TemplateClip"))},
          {"transitions", S::array(template_transition(),
                                   "Transitions between its clips (on one track), or at a "
                                   "clip's head or tail.")},
      },
      {"id", "duration", "clips"}, std::nullopt, Closed::yes);
}

// Returns bare members instead of a finished object, so each user can choose its own required
// list. Both clip IDs are optional here because a head transition has no outgoing clip and a tail
// transition no incoming one.
Properties transition_fields() {
  return {
      {"id", S::typed("string", "Optional.")},
      {"type", S::enumeration(enum_names<TransitionType>())},
      {"direction", S::enumeration(directions())},
      {"duration", S::number("Defaults to the type's usual length.")},
      {"fromClipID", S::typed("string", "Outgoing clip; leave out for a head transition.")},
      {"toClipID", S::typed("string", "Incoming clip; leave out for a tail transition.")},
      {"soundClipID",
       S::typed("string",
                "The clip on an audio track that plays its sound, kept in step with it by every edit. sound (on "
                "addTransition and updateTransition) makes one from a media item; naming a clip that's already on "
                "an audio track here ties that one instead (not another transition's sound, nor a clip in a "
                "crossfade), and null in a patch unties it, leaving the clip where it is.")},
  };
}

// The patch flag changes two things together: the wording of mediaID and whether it is required,
// so a patch can send just {"gainDB": -18}. Both vectors are spelled out because a bare braced
// list can't be an operand of the conditional operator.
JSONValue transition_sound(std::string description, bool patch) {
  return S::object(
      {
          {"mediaID", S::typed("string", patch ? "Another sound from the project's media in its place."
                                               : "A sound already in the project's media (nimbrello assets use adds "
                                                 "one).")},
          {"gainDB", S::number("Clip gain in dB. Default -15; the light swoosh sits 15 LU under speech at -23.3.")},
          {"offset", S::number("When the sound starts, in seconds from the middle of the transition (the cut, for "
                               "one between two clips): -0.39 puts the loudest moment of a sound 0.39 s in on the "
                               "cut. Default: as the transition starts.")},
      },
      patch ? std::vector<std::string>{} : std::vector<std::string>{"mediaID"}, std::move(description), Closed::yes);
}

// Offset has a different zero from the one in transition_sound: here 0 is the start of the sweep,
// there it is the middle of the transition. For a move lasting 1 s, the same 0 starts the sound
// half a second later in a transition.
JSONValue section_card_sound(std::string description) {
  return S::object(
      {
          {"mediaID", S::typed("string", "A sound already in the project's media.")},
          {"gainDB", S::number("Clip gain in dB. Default -15.")},
          {"offset", S::number("Seconds after its sweep starts.")},
      },
      {"mediaID"}, std::move(description), Closed::yes);
}

}  // namespace corvelin::command_schema
