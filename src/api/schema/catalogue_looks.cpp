/*
 * Builds the text and argument schema of the commands that change how clips look, move and sound,
 * and of those for markers and production records. One function appends the entries to a list its
 * caller owns; each pairs a CommandCase with the words an agent reads, a schema per argument and
 * the names of the arguments that must be present. Order matters: an entry must land at the index
 * of its case, so the blocks follow the CommandCase order. A helper builds the one entry that
 * depends on the packs, so they must be readable by then.
 */
#include "api/schema/catalogue_looks.h"

#include <string>
#include <utility>

#include "api/schema/definitions_clip.h"
#include "core/kit/packs.h"
#include "core/look/framing_words.h"
#include "core/production/production_take.h"

namespace corvelin::command_schema {
namespace {

// The only entry whose texts come from data: the scene presets as the packs hold them when the catalogue
// is built, their names for agents to read and their ids for the enumeration.
Entry apply_scene_preset() {
  // The catalogue's test rebuilds this same string and looks for it between "SV's " and ". It
  // sets", so the separator and the pack order are both checked.
  std::string names;
  for (const ScenePreset& preset : packs::scenes()) {
    // The separator goes before a name, not after it, so nothing trails at the end: presets A and
    // B give "A" on the first pass and "A, B" on the second.
    if (!names.empty()) names += ", ";
    names += preset.name;
  }
  std::vector<std::string> ids;
  // Moving the ids out is fine as long as packs::scenes() returns a list of its own on each call.
  // If it ever returned a reference to a shared list, this loop would leave that list with
  // moved-from ids.
  for (ScenePreset& preset : packs::scenes()) ids.push_back(std::move(preset.id));
  // Arguments are closed, so a body that still carries clipIDs fits the schema just because the
  // field is listed here; removing it would turn such bodies away. It's left out of the required
  // names, so new bodies can omit it.
  return command(
      CommandCase::applyScenePreset,
      "Puts a scene preset from a pack on the project: SV's " + names +
          ". It sets the project's look, as SV's Scene menu does: the canvas style (backdrop, padding, corners, "
          "border, shadow), the camera bubble and, with a screen recording, the screen's placement. The default "
          "layout and layout regions stay. `effects` lists the presets.",
      {{"preset", S::enumeration(std::move(ids), "The scene preset's ID.")},
       {"clipIDs", S::ids("Not used any more: the scene is the whole project's look (kept so older journals "
                          "replay).")}},
      {"preset"});
}

}  // namespace

// Expects the 35 earlier entries (11 project, 24 clip) to be in the list already, so the first one
// here lands at index 35. Swapping two blocks, or adding one in the middle without a matching
// CommandCase, shifts the later entries off their cases' positions.
void add_look_entries(std::vector<Entry>& entries) {
  // The allowed presets come from the LayoutPreset enum, but the description spells them out by
  // hand. A new enum value reaches the schema by itself; its explanation has to be added to the
  // text.
  entries.push_back(command(
      CommandCase::applyLayout,
      "Sets a one-key layout on video clips: full, pipRight (50% with the cutout and shadow, bottom right), "
      "pipLeft, split, or fill (covers the whole frame, cropping the edges, for stills in a short). Audio clips in "
      "the list are skipped.",
      {{"clipIDs", S::ids("Video clips.")}, {"preset", S::enumeration(enum_names<LayoutPreset>())}},
      {"clipIDs", "preset"}));

  entries.push_back(apply_scene_preset());

  // The doubled backslash puts the two characters \n in the description, so the reader sees the
  // JSON escape to type. A single backslash would break the description's own line there instead.
  entries.push_back(command(
      CommandCase::setCaptionText,
      "Changes what a caption (or any title) says. A caption's words keep their times where they're the same words "
      "(ignoring case and punctuation); a run of changed words shares the time of the run it replaces, so the "
      "spoken-word highlight stays in step. A line break (\\n) in text breaks the line there. Use this, not "
      "updateClip, to fix a caption: captions draw their words, not text.",
      {{"clipID", S::typed("string", "The caption or title clip.")},
       {"text", S::typed("string", "The new text: words separated by spaces, \\n for a line break.")}},
      {"clipID", "text"}));

  // Text is required even though it may be empty, because empty has a meaning of its own: it
  // restores the heard words. Leaving the field out is therefore a schema error, not a silent
  // restore.
  entries.push_back(command(
      CommandCase::setTranscriptWords,
      "Fixes what a file's transcript heard (a name, a term): its words between start and end (seconds into the "
      "file, as `transcript <media>` lists them) say text from now on, for captions made again, search, cuts by "
      "text, the timeline's words, section cards and script matching. Word times never change; the words keep the "
      "heard text beside the fix (`heard`). Captions already showing those words change with them. Several words "
      "in text over one heard word share its time; fewer words than heard merge into the last one. Empty text puts "
      "back what was heard. The fix stays when the transcript is made again, on the words at the same times.",
      {{"media", S::typed("string", "The media ID (or its path) whose transcript it fixes.")},
       {"start", S::number("Where the heard words start, in seconds into the file.")},
       {"end", S::number("Where they end, in seconds into the file.")},
       {"text", S::typed("string", "What they say: words separated by spaces. Empty puts back what was heard.")}},
      {"media", "start", "end", "text"}));

  // The rectangle is in fractions of the source, which is why the full frame is 0, 0, 1, 1: x 0.25
  // with width 0.5 covers 0.25 to 0.75 of the width. The time stays optional because its absence
  // is what selects a static zoom.
  entries.push_back(command(
      CommandCase::zoomToRegion,
      "Zooms a video clip into a rectangle of its source. Without at the zoom is static; with at it animates there "
      "over duration (default 0.5 s). Zoom back out with {x: 0, y: 0, width: 1, height: 1}.",
      {{"clipID", S::typed("string")},
       {"rect", S::ref_("Rect")},
       {"at", S::number("Timeline time the zoom starts.")},
       {"duration", S::number("How long the zoom takes. Default 0.5.")}},
      {"clipID", "rect"}));

  // The format is a free string because the formats are listed in the project's settings, which
  // this schema can't know. The cutout has three states: true, false, and left out for no change.
  entries.push_back(command(
      CommandCase::setFormatLayout,
      "Places video clips in an alternate output format (settings.alternateFormats), such as the 9:16 short: top "
      "or bottom half, or the full frame, filled edge to edge. cutout turns the cutout on or off in that format "
      "only. The main layout is untouched.",
      {{"clipIDs", S::ids("Video clips.")},
       {"format", S::typed("string", "Format ID, like portrait.")},
       {"slot", S::enumeration(enum_names<PortraitSlot>())},
       {"cutout", S::typed("boolean", "Cutout on or off in this format. Leave out to keep the clip's setting.")}},
      {"clipIDs", "format", "slot"}));

  entries.push_back(command(
      CommandCase::adoptFormat,
      "Makes an alternate output format the canvas, so the app shows it: the project takes the format's size, and "
      "each clip's placement there becomes its main one. Scale-only keyframes (a sticker's pop) are scaled to "
      "match; a zoom that also moves is dropped with a warning, since the format never showed it. A clip hidden in "
      "the format is switched off. Use it on a copy (nimbrello short --copy does both), as the landscape layout is "
      "gone afterwards.",
      {{"format", S::typed("string", "Format ID, like portrait.")}}, {"format"}));

  // The last two arguments of S::number become the schema's minimum and maximum, so 1 and 3 bind.
  // The default of 1.12 is told in words alone.
  entries.push_back(command(
      CommandCase::addMotion,
      "A slow zoom or pan over the whole of each clip (Solvane), for stills and photos. Starts from the clip's "
      "current placement, so apply the fill layout first in a short. amount is how much bigger the zoomed end is "
      "(default 1.12). Replaces the clip's position and scale animation.",
      {{"clipIDs", S::ids("Video clips.")},
       {"style", S::enumeration(enum_names<MotionStyle>())},
       {"amount", S::number("How much bigger the zoomed end is, 1 to 3. Default 1.12.", 1, 3)}},
      {"clipIDs", "style"}));

  // No clip field is listed because the clips are named inside the Transition object, for example
  // fromClipID c1 and toClipID c2 for a cut between two clips.
  entries.push_back(command(
      CommandCase::addTransition,
      "Adds a transition between two touching clips (centred on the cut; a clip with no frames past it holds its "
      "edge frame) or at one clip's head or tail. sound plays a sound effect with it, as its own clip on the first "
      "free SFX track, which follows the transition from then on and goes when it goes.",
      {{"trackID", S::track()},
       {"transition", S::ref_("Transition")},
       {"sound", transition_sound("A sound effect to play with it, like the light swoosh push, slide, cut slide and "
                                  "wipe get in the app.",
                                  false)}},
      {"trackID", "transition"}));

  // The patch has a model of its own, TransitionPatch, while the effect and marker patches name
  // the same type that their add commands take. For sound, an object, null and a missing field
  // mean three different things: change or add, remove, and leave alone.
  entries.push_back(command(
      CommandCase::updateTransition,
      "Changes a transition's type, direction or duration, and its sound: sound as an object changes the file "
      "(mediaID), gainDB or offset, or adds one; null removes it. soundClipID ties a clip already on an audio track "
      "(null unties it). A new length keeps the sound's distance from the transition's middle.",
      {{"transitionID", S::typed("string")},
       {"patch", S::patch("TransitionPatch", "Fields: type, direction, duration, sound, soundClipID.")}},
      {"transitionID", "patch"}));

  entries.push_back(command(CommandCase::removeTransition, "Removes a transition and its sound.",
                            {{"transitionID", S::typed("string")}}, {"transitionID"}));

  // The index is optional here since an effect can go last by default. In moveEffect it's
  // required, because a move without a target says nothing.
  entries.push_back(command(CommandCase::addEffect,
                            "Adds an effect to a clip's video or audio effects (by the effect's kind).",
                            {{"clipID", S::typed("string")},
                             {"effect", S::ref_("Effect")},
                             {"index", S::typed("integer", "Position in the effect list. Default: last.")}},
                            {"clipID", "effect"}));

  entries.push_back(command(CommandCase::updateEffect, "Changes an effect's parameters or turns it on or off.",
                            {{"clipID", S::typed("string")},
                             {"effectID", S::typed("string")},
                             {"patch", S::patch("Effect", "Fields: enabled, params.")}},
                            {"clipID", "effectID", "patch"}));

  entries.push_back(command(CommandCase::removeEffect, "Removes an effect and its animations.",
                            {{"clipID", S::typed("string")}, {"effectID", S::typed("string")}},
                            {"clipID", "effectID"}));

  // The index is typed as an integer with no minimum or maximum, so the schema alone doesn't turn
  // away a position past the end of the list.
  entries.push_back(
      command(CommandCase::moveEffect, "Moves an effect to another position in the clip's effect list.",
              {{"clipID", S::typed("string")}, {"effectID", S::typed("string")}, {"index", S::typed("integer")}},
              {"clipID", "effectID", "index"}));

  // Keyframes must be sent even when empty, since the empty list is the way to remove an
  // animation. The parameter is a free string because effect paths contain an effect's ID, as in
  // video.effects.fx_1.radius, and can't be enumerated.
  entries.push_back(
      command(CommandCase::setKeyframes,
              "Replaces the keyframes of one parameter, like video.transform.scale, video.opacity, audio.gainDB or "
              "video.effects.<effectID>.<param>. An empty list removes the animation.",
              {{"clipID", S::typed("string")},
               {"parameter", S::typed("string", "Parameter path. See `nimbrello effects` for the list.")},
               {"keyframes", S::array(S::ref_("Keyframe"), "Times are seconds from the clip's start.")}},
              {"clipID", "parameter", "keyframes"}));

  // No required names are passed, so an empty body is valid. In measured the keys are media IDs
  // and can't be listed, but each value is a closed object that needs both numbers: one without
  // truePeakDBTP doesn't fit.
  entries.push_back(command(
      CommandCase::normalizeSpeech,
      "Levels every speech clip (camera and voice sound, and anything on a take track like Voice) to the project's "
      "speech level (settings.speechLoudness, default -20 LUFS) and clears its clip gain. Music and sound effects "
      "keep their gains. Change the level first with updateSettings if you want another. A clip that plays whose "
      "levelling would put its peaks over settings.truePeakCeiling also gets a compressor and a limiter holding "
      "them under it, in its audio effects; the result's warning names those clips.",
      {{"measured", S::map(S::object({{"integratedLUFS", S::number()}, {"truePeakDBTP", S::number()}},
                                     {"integratedLUFS", "truePeakDBTP"}, std::nullopt, Closed::yes),
                           "Each file's measured loudness by media ID. Leave it out: the engine fills it in from its "
                           "analysis.")}}));

  // The marker's own schema is referenced by name, so its fields are defined in one place; the
  // kinds in the description are written by hand.
  entries.push_back(
      command(CommandCase::addMarker,
              "Adds a marker (marker, section, chapter, todo, or comment: a note the person left for the next round).",
              {{"marker", S::ref_("Marker")}}, {"marker"}));

  entries.push_back(command(
      CommandCase::updateMarker, "Changes a marker.",
      {{"markerID", S::typed("string")}, {"patch", S::patch("Marker", "Fields: time, duration, name, kind, note.")}},
      {"markerID", "patch"}));

  entries.push_back(
      command(CommandCase::removeMarker, "Removes a marker.", {{"markerID", S::typed("string")}}, {"markerID"}));

  // The recorder's own records may carry more than agents are told about, so these items stay open.
  entries.push_back(command(
      CommandCase::updateProduction,
      "Scrivala's own: the production block's Scripts and takes as the recorder made them. Each Script and take "
      "replaces the one with its ID or is added; removeTakes go. Read them with the script and takes tools; you "
      "rarely need to send this.",
      {{"scripts", S::array(S::object({{"id", S::typed("string")}, {"name", S::typed("string")}}, {"id", "name"},
                                      "A ProductionScript, as the takes tool shows it.", Closed::no))},
       {"takes", S::array(S::object({{"id", S::typed("string")},
                                     {"name", S::typed("string")},
                                     {"mediaIDs", S::ids("The take's files.")},
                                     {"take", S::typed("integer")},
                                     {"status", S::enumeration(enum_names<ProductionTakeStatus>())},
                                     {"duration", seconds()}},
                                    {"id", "name", "mediaIDs", "take", "status", "duration"},
                                    "A ProductionTake, as the takes tool shows it.", Closed::no))},
       {"removeTakes", S::ids("Take IDs to drop.")}}));
}

}  // namespace corvelin::command_schema
