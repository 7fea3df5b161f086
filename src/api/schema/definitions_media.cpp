/*
 * Builds the schemas of media files and their pointer logs, of the voice chain, and of the small
 * values that other schemas lean on, such as TimeRange, FrameRate and ParamValue. Most are closed
 * objects with a short required list. Two rules don't fit such a list, the end of a time range and
 * the content of a template clip, so those schemas add a set of alternatives on top of the object.
 * Nested parts are referred to by definition name, which has to match the name they are served
 * under.
 */
#include "api/schema/definitions_media.h"

#include "api/schema/schema_builder.h"
#include "core/model/media_item.h"

namespace corvelin::command_schema {

// A fraction keeps broadcast rates exact: 30000 over 1001 is about 29.97, which a decimal could
// only approximate. Both parts are required, so a whole rate is sent as 30 over 1.
JSONValue frame_rate() {
  return S::object({{"numerator", S::typed("integer")}, {"denominator", S::typed("integer")}},
                   {"numerator", "denominator"}, std::nullopt, Closed::yes);
}

// {"start": 2, "duration": 3} and {"start": 2, "end": 5} name the same range, and either one
// passes. Start alone fails both alternatives.
JSONValue time_range() {
  // The end stands in for the duration, and one of the two must be there: a range of a start alone says nothing.
  return S::also_any_of(
      S::object({{"start", seconds()}, {"duration", seconds()}, {"end", S::number("Instead of duration.")}}, {"start"},
                "start plus duration (or end), in seconds.", Closed::yes),
      {S::requiring({"duration"}), S::requiring({"end"})});
}

// Only the path is required, so a file can be named before anything about it is known. The look
// applies to the file and so reaches every clip cut from it, unlike the effects on a single clip's
// video.
JSONValue media_item() {
  return S::object(
      {
          {"id", S::typed("string", "Optional.")},
          {"path", S::typed("string", "Relative to the project folder, or absolute.")},
          {"kind", S::enumeration(enum_names<MediaKind>())},
          {"role", S::enumeration(enum_names<MediaRole>())},
          {"takeID", S::typed("string")},
          {"takeOffset", seconds()},
          {"duration", seconds()},
          {"frameRate", S::ref_("FrameRate")},
          {"width", S::typed("integer")},
          {"height", S::typed("integer")},
          {"hasVideo", S::typed("boolean")},
          {"hasAudio", S::typed("boolean")},
          {"hasAlpha", S::typed("boolean")},
          {"variableFrameRate", S::typed("boolean")},
          {"undecodableCodec",
           S::typed("string",
                    "Set by scanning: the codec the system can't decode (\"rle \" or \"png \"). The engine plays a "
                    "converted copy.")},
          {"fingerprint", S::typed("string")},
          {"look", S::array(S::ref_("Effect"), "Colour grade for every clip of the file.")},
          {"livePhotoVideo", S::typed("string",
                                      "Set by scanning on a Live Photo's still: its motion clip (the short .mov "
                                      "beside it), which isn't media of its own.")},
          {"transcribe", S::typed("boolean",
                                  "Make this file's transcript whatever its role or track. Set by `nimbrello "
                                  "transcribe`.")},
          {"sourceEncoding", S::enumeration(enum_names<SourceEncoding>(),
                                            "How the pixels are really encoded when the tags say otherwise. The SV "
                                            "importer sets srgb on screen recordings.")},
          {"pointer", S::ref_("PointerSource")},
      },
      {"path"}, std::nullopt, Closed::yes);
}

// Only the position log is required, since the artwork only adds the pointer's images and ripples
// can be drawn without them. The offset is added to each line's own time: with an offset of 1.5, a
// line at t 2 counts as 3.5.
JSONValue pointer_source() {
  return S::object(
      {
          {"cursor", S::typed("string",
                              "SV's cursor.jsonl: positions and presses, one JSON object a line. Relative to the "
                              "project folder, or absolute.")},
          {"artwork", S::typed("string",
                               "SV's cursor-artwork.jsonl: the pointer images and when each was in force. Without "
                               "it, ripples only.")},
          {"segment", S::typed("integer", "The seg this file's lines carry; left out takes every line.")},
          {"offset", S::number("A line's time in the file: its t plus this.")},
          {"baked",
           S::typed("boolean", "The recording already shows the pointer: ripples only, no pointer drawn over it.")},
      },
      {"cursor"}, "A screen recording's pointer log (SV's cursor sidecars). The SV importer sets it.", Closed::yes);
}

// Any-of is used because a value may fit more than one branch, which one-of would refuse. The
// schema doesn't know which parameter the value is for, so matching the kind to the parameter is
// left to whatever reads it.
JSONValue param_value() {
  return S::any_of({S::typed("number"), S::typed("boolean"), S::typed("string"), S::ref_("Color"), S::ref_("Point")});
}

// The steps are a list and not a map because their order counts, and the same type of step may
// appear more than once as far as this schema goes.
JSONValue voice_chain() {
  return S::object({{"steps", S::array(S::ref_("VoiceStep"), "In order.")}}, {},
                   "What's done to the voice as it plays, rendered into a cached copy; the recording is never "
                   "changed. null or no steps on: as recorded.",
                   Closed::yes);
}

// Strength takes either the single word auto or a number from 0 to 1. The two branches can't
// overlap, as one is a string and the other a number, so "0.5" in quotes fails both. Only type is
// required: {"type": "denoise"} is a whole step.
JSONValue voice_step() {
  return S::object(
      {
          {"type",
           S::enumeration(into_names({"auphonic", "deReverb", "denoise", "deEss", "leveler", "eq", "loudness"}),
                          "auphonic: the voice file cleaned by Auphonic (NB5), params.preset studioVoice (default; "
                          "replaces at full strength) or aligned (mixed by strength); bypasses deReverb and denoise "
                          "while on. deReverb: WPE de-reverb (TQ4b), no params. denoise: DeepFilterNet 3, then a "
                          "high-pass (highPass, Hz) and an expander (expanderThreshold dBFS as the clip plays, "
                          "expanderRange dB).")},
          {"enabled", S::typed("boolean", "Default true.")},
          {"strength",
           S::any_of({S::enumeration(into_names({"auto"})), S::number(std::nullopt, 0, 1)},
                     "auto, or 0 (off) to 1. De-reverb: the share of the de-reverbed sound; auto picks it from the "
                     "room's measured decay (none on a dry room). Denoise: 0.5 is gentle (a 12 dB cap on what it "
                     "takes out), 1 full (no cap); auto picks gentle when full strength would take the voice for "
                     "noise.")},
          {"params", S::map(S::ref_("ParamValue"), "The step's own settings; missing ones take their defaults.")},
      },
      {"type"}, std::nullopt, Closed::yes);
}

// The key tells what the clip shows, so there is no separate type member to keep in agreement with
// it. An adjustment clip has nothing of its own to set and is written {"adjustment": {}}. The
// colour of a solid is optional here, unlike in the solid canvas backdrop.
JSONValue clip_content() {
  return S::one_of(
      {
          one_key("media", S::object({{"mediaID", S::typed("string")}}, {"mediaID"}, std::nullopt, Closed::yes)),
          one_key("text", S::ref_("TextContent")),
          one_key("graphic", S::ref_("GraphicContent")),
          one_key("solid", S::object({{"color", S::ref_("Color")}}, {}, std::nullopt, Closed::yes)),
          one_key("adjustment", S::object({}, {}, std::nullopt, Closed::yes)),
      },
      "One key: media, text, graphic, solid or adjustment.");
}

JSONValue template_clip() {
  // A clip of a named file shows that file; any other clip says what it shows.
  JSONObject clip_with_content;
  // These two steps nest a condition one level down: the alternative reads {"properties": {"clip":
  // {"required": ["content"]}}}. In JSON Schema, properties says nothing about a member that is
  // absent, so this works only because clip is also in the required list below.
  clip_with_content.set("clip", S::requiring({"content"}));
  JSONObject content_given;
  content_given.set("properties", JSONValue(std::move(clip_with_content)));
  // At least one of three has to hold: mediaPath is given, media is given, or the clip has
  // content. A clip of just {"duration": 2} passes with a mediaPath beside it and fails without
  // one, and giving several of the three is accepted.
  return S::also_any_of(
      S::object(
          {
              {"track", S::typed("string", "Track name, created if missing.")},
              {"trackKind", S::enumeration(into_names({"video", "audio"}))},
              {"offset", S::number("Start relative to the template.")},
              {"clip", S::ref_("Clip")},
              {"mediaPath", S::typed("string",
                                     "For media clips: the path of the file, as the project has it. A clip may carry "
                                     "the item to add under media (saved segments and the section card's whooshes do) "
                                     "when the project has nothing there yet; its path is used when mediaPath is left "
                                     "out.")},
              {"media", S::ref_("MediaItem")},
          },
          {"track", "clip"}, std::nullopt, Closed::yes),
      {S::requiring({"mediaPath"}), S::requiring({"media"}), JSONValue(std::move(content_given))});
}

// Neither member is required, and metadata takes any key but only string values, so a number has
// to be sent as text.
JSONValue project_header() {
  return S::object({{"name", S::typed("string")}, {"metadata", S::map(S::typed("string"))}}, {}, std::nullopt,
                   Closed::yes);
}

// The modes differ when the target range is occupied. With a clip on 4 to 8 s, placing one on 6 to
// 9 s fails, while overwrite replaces what lies in that range.
JSONValue insert_mode() {
  return S::enumeration(into_names({"place", "overwrite", "insert"}),
                        "place (default) fails if the range is taken, overwrite replaces what's there, insert "
                        "pushes later clips right.");
}

}  // namespace corvelin::command_schema
