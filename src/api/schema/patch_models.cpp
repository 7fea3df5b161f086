/*
 * Builds the models that merge patches of settings, tracks and transitions are checked against. At
 * the top level nothing is required, since a patch names only the fields it changes, while closing
 * the objects still refuses unknown names. Nested shapes are reached by "$ref", apart from the
 * alternate formats, which are written out here.
 */
#include "api/schema/patch_models.h"

#include "api/schema/definitions_clip.h"
#include "api/schema/schema_builder.h"
#include "core/model/loudness.h"
#include "core/model/track.h"

namespace corvelin::command_schema {

namespace {

// Unlike the models around it, each format needs all of its members: a JSON merge patch replaces
// an array whole, so an entry can't lean on the old one for what it leaves out.
JSONValue alternate_format() {
  return S::object({{"id", S::typed("string")},
                    {"name", S::typed("string")},
                    {"width", S::typed("integer")},
                    {"height", S::typed("integer")}},
                   {"id", "name", "width", "height"}, std::nullopt, Closed::yes);
}

}  // namespace

// Only speechLoudness carries bounds, -40 to -10 with both ends allowed; the defaults live in the
// descriptions. The loudness names come from the core enumeration, so a word added there appears
// here too.
JSONValue project_settings() {
  return S::object(
      {
          {"width", S::typed("integer")},
          {"height", S::typed("integer")},
          {"frameRate", S::ref_("FrameRate")},
          {"sampleRate", S::typed("integer")},
          {"loudnessTarget", S::number("The master's loudness, in LUFS (default -14).")},
          {"truePeakCeiling", S::number("The master limiter's ceiling, in dBTP (default -1).")},
          {"speechLoudness", S::number("The level speech clips are normalised to, in LUFS (default -20). Changing "
                                       "it moves the clips normalised to the old level.",
                                       -40, -10)},
          {"loudness", S::enumeration(enum_names<LoudnessMode>(),
                                      "raw plays sound as recorded: speech isn't levelled when placed and exports "
                                      "leave the mix as it is (export with master to master it). levelled levels "
                                      "placed speech to speechLoudness and masters every export. New projects start "
                                      "raw.")},
          {"colorSpace", S::typed("string")},
          {"alternateFormats", S::array(alternate_format())},
      },
      {}, std::nullopt, Closed::yes);
}

JSONValue track() {
  return S::object(
      {
          {"id", S::typed("string")},
          {"kind", S::enumeration(into_names({"video", "audio"}))},
          {"name", S::typed("string")},
          {"clips", S::array(S::ref_("Clip"))},
          {"transitions", S::array(S::ref_("Transition"))},
          {"muted", S::typed("boolean")},
          {"solo", S::typed("boolean")},
          {"locked", S::typed("boolean")},
          {"hidden", S::typed("boolean")},
          {"targeted", S::typed("boolean")},
          {"rippleMode", S::enumeration(enum_names<RippleMode>())},
      },
      {}, std::nullopt, Closed::yes);
}

// The shared transition fields come first and win in merging(), so this sound schema takes effect
// only while transition_fields() has no "sound" key of its own. The required list is empty so that
// a patch may send a single field.
JSONValue transition_patch() {
  Properties sound{
      {"sound", transition_sound("Changes the sound, or adds one (mediaID needed then); null removes it.", true)}};
  return S::object(merging(transition_fields(), std::move(sound)), {}, std::nullopt, Closed::yes);
}

}  // namespace corvelin::command_schema
