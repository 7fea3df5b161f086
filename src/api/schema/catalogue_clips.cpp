/*
 * Appends the 24 entries that place, cut, move, retime and change clips on the timeline.
 * Descriptions carry much of the contract: what ripples, which tracks follow, what fails and which
 * clock a time is read in. The schemas carry the shape: known fields, required ones and a few
 * bounds. Some descriptions lean on others, as joinThroughEdits does on join, so related entries
 * need to be reworded together. One entry, updateClip, is changed after it has been appended,
 * which ties that step to its place in the order.
 */
#include "api/schema/catalogue_clips.h"

#include <string>

#include "api/schema/catalogue_texts.h"
#include "api/schema/definitions_clip.h"
#include "api/schema/definitions_media.h"

namespace corvelin::command_schema {
namespace {

// Five commands take this field: removeClips, trim, slip, setSpeed and moveClips. Building it from
// one text keeps their wording the same.
JSONValue include_linked() { return S::typed("boolean", std::string(kIncludeLinked)); }

// Takes the caller's own sentence because leaving the tracks out means different things: every cut
// track for rippleDeleteRange and cutRanges, every cut track with the rest following for
// insertTime, and the targeted tracks for blade.
JSONValue track_ids(std::string_view own) { return S::array(S::typed("string"), track_ids_text(own)); }

}  // namespace

// Expects the project group's entries to be in the vector already, so that insertClip lands at 11
// and unlink at 34. The pushes follow CommandCase order.
void add_clip_entries(std::vector<Entry>& entries) {
  // The clip is a reference to the shared Clip with one more demand added at this use: content
  // must be present. With a single alternative, also_any_of acts as a plain requirement, and the
  // shared definition stays as it is for updateClip's patch.
  entries.push_back(command(
      CommandCase::insertClip,
      "Adds one clip to a track: a text title, a solid, a graphic, an adjustment layer or part of a media file.",
      {{"trackID", S::track()},
       {"clip", S::also_any_of(S::ref_("Clip"), {S::requiring({"content"})})},
       {"mode", insert_mode()}},
      {"trackID", "clip"}));

  // Without ripple, removing a clip at 4 to 6 s leaves those two seconds empty; with it, what
  // began at 6 s begins at 4 s. Ripple isn't required, so the gap is what a bare call leaves.
  entries.push_back(command(
      CommandCase::removeClips,
      "Removes clips. Without ripple they leave a gap (lift); with ripple the gap closes like Shift-Delete.",
      {{"clipIDs", S::ids("Clips to remove.")}, {"ripple", S::typed("boolean")}, {"includeLinked", include_linked()}},
      {"clipIDs"}));

  entries.push_back(
      command(CommandCase::rippleDeleteRange,
              "Removes a stretch of time and closes it up: every cut track (screen, camera, voice) loses it and follow "
              "tracks (B-roll, music, titles) move with it. This is how pauses get tightened.",
              {{"range", S::ref_("TimeRange")},
               {"trackIDs", track_ids("Only cut these tracks (and ripple from them). Default: every cut track.")}},
              {"range"}));

  // All ranges are read on the timeline as it was before the command. For 2 to 3 s and 8 to 9 s,
  // cutting the later one first leaves the other in place; cutting 2 to 3 s first would move the
  // second to 7 to 8 s, and the given times would hit the wrong material.
  entries.push_back(command(
      CommandCase::cutRanges,
      "Ripple deletes several ranges at once, every one in the timeline's times before this command (as you read "
      "them), in any order. The engine cuts them latest first so no cut moves another, and cuts overlapping or "
      "touching ranges once. Use it instead of sorting rippleDeleteRange commands latest first yourself.",
      {{"ranges", S::array(S::ref_("TimeRange"), "The stretches to cut: start plus duration, or start and end.")},
       {"trackIDs", track_ids("Only cut these tracks (and ripple from them). Default: every cut track.")}},
      {"ranges"}));

  // The gap is named by a point inside it, so its edges needn't be known: for a gap from 4 to 6 s,
  // 5 does.
  entries.push_back(
      command(CommandCase::closeGap,
              "Closes the gap on a track that contains a time. Fails if another cut track has content in that gap.",
              {{"trackID", S::track()}, {"at", S::number("Any time inside the gap.")}}, {"trackID", "at"}));

  entries.push_back(command(CommandCase::insertTime, "Opens up empty time, pushing everything later to the right.",
                            {{"at", seconds()},
                             {"duration", seconds()},
                             {"trackIDs", track_ids("Default: every cut track, with the rest following.")}},
                            {"at", "duration"}));

  // Both range and to use times from before the move. Lifting 10 to 15 s with to at 30 closes five
  // seconds first, so the moment that was at 30 is at 25 and the piece plays from there.
  entries.push_back(command(
      CommandCase::moveTime,
      "Moves a stretch of the timeline to another place, the way a take is reordered: what plays in range on every "
      "cut track (the take, its sound, its layout and zoom regions) is lifted, the gap closes, and it plays from to "
      "(a time before the move, outside range), pushing what was there along. Clips on follow tracks wholly inside "
      "range (captions, B-roll) and markers in it go with it; a follow clip across an edge (a music bed) stays put.",
      {{"range", S::ref_("TimeRange")},
       {"to", S::number("Where it goes, in the timeline's times before the move; before range or after it.")}},
      {"range", "to"}));

  // Values is a map from strings to strings, so even a number for a placeholder has to be sent as
  // text. The raw string literal lets the example show its JSON quotes without escapes.
  entries.push_back(command(
      CommandCase::insertTemplate,
      "Expands a template (a section card, Like and Subscribe, a saved segment) into linked clips, filling {{field}} "
      "placeholders from values. Media it uses is matched by path; a clip carrying its media item adds it when the "
      "project doesn't have it.",
      {{"template", S::ref_("Template")},
       {"at", seconds()},
       {"values", S::map(S::typed("string"), R"(Field values by key, like {"title": "CURSOR DOCS"}.)")},
       {"mode", insert_mode()}},
      {"template", "at"}));

  // Nothing is required, so an empty object puts a card at every section marker after the start.
  // The fitted length is 2.2 s plus a fifteenth of a second per character, kept within 4 to 7 s:
  // 45 characters give 5.2 s, 27 or fewer give 4 s, and 72 or more give 7 s. The 0.3 s reach of a
  // cut is only told, as its number has no bounds here.
  entries.push_back(command(
      CommandCase::addSectionCards,
      "Puts a numbered section card (the built-in sectionCard graphic: orange bands wiping in and out, a number "
      "chip, the title, a subtitle and progress bars) at every section marker after the start, or at markerIDs. "
      "Cards are numbered in time order, total is the count, titles come from the marker names and subtitles from "
      "their notes. Each card is as long as its words need (1.4 s for the wipes and 0.8 s to take it in, plus "
      "title, subtitle and kicker at 15 characters a second, 4 to 7 s) unless duration is given, and hides the "
      "frame from its marker on. A card already at a marker is renumbered and keeps its own words and length. mode "
      "insert also makes room so the card is a pause.",
      {
          {"markerIDs", S::ids("Markers to put cards at, any kind. Default: every section marker after 0:00.")},
          {"trackID", S::track("Video track for the cards. Default Graphics (made on top if missing).")},
          {"duration", S::number("Every card's length. Default: each fitted to its words (4 to 7 s); the wipes keep "
                                 "their length and the hold changes.")},
          {"kicker", S::typed("string",
                              "Words beside the chip, like Tip (shown as TIP 1 OF 14). Default none: the number "
                              "alone reads faster. Only add one when asked. On cards already there, empty removes "
                              "it.")},
          {"mode", S::enumeration(into_names({"overwrite", "insert", "place"}),
                                  "overwrite (default) lays the cards over the timeline, insert also makes room at "
                                  "each marker (the whole take moves), place fails where the card track is taken.")},
          {"soundIn", section_card_sound("A sound for the sweep in, like a whoosh. Starts 0.2 s after the card "
                                         "unless offset says otherwise.")},
          {"soundOut", section_card_sound("A sound for the sweep out. Starts as the sweep out does unless offset "
                                          "says otherwise.")},
          {"cuts", S::map(S::number("Where the take is cut for this marker's room, within 0.3 s of it."),
                          "With insert: where the take is cut for each marker's room, by marker ID, when it "
                          "shouldn't be the marker itself. Put it in the pause before the section's first word, so "
                          "the word isn't clipped. nimbrello cards --insert works these out from the voice. "
                          "Default: each marker's time.")},
      }));

  // Repeats the timing rule of addSectionCards in words, so a change to the wipe time, reading
  // speed or limits has to be made in both descriptions. Unlike that command's insert mode,
  // nothing ripples here, which is why a card growing into its neighbour fails.
  entries.push_back(command(
      CommandCase::fitSectionCards,
      "Makes section cards as long as their words need, like Fit to text in the app: 1.4 s for the wipes and 0.8 s "
      "to take it in, plus title, subtitle and kicker at 15 characters a second, 4 to 7 s. Every card, or clipIDs. "
      "Each keeps its start, its end moves (nothing ripples) and its whoosh out moves with its sweep out. Cards "
      "that fit already are left alone; a card that would run into the next clip on its track fails.",
      {{"clipIDs", S::ids("Only these section cards. Default: every section card in the project.")}}));

  // Only the time is required. Leaving out both lists cuts on all targeted tracks, while clipIDs
  // narrows the cut to the named clips and the partners linked to them.
  entries.push_back(command(
      CommandCase::blade,
      "Cuts clips at a time. With clipIDs only those clips (and their linked partners); otherwise every clip under "
      "the time on the given tracks, or on all targeted tracks. A clip cut earlier in the same batch is followed to "
      "the piece of it at the time, and a clip with nothing at the time fails, saying where it is.",
      {{"at", seconds()},
       {"trackIDs", track_ids("Only these tracks.")},
       {"clipIDs", S::ids("Only these clips. Blading one clip at several times in a batch works in any order.")}},
      {"at"}));

  // One ID is enough, as the second clip is found as the one right after it on the same track.
  // That first clip's ID is the one that lives on, so references to the second clip's ID don't
  // carry over.
  entries.push_back(command(
      CommandCase::join,
      "Joins a through-edit, the opposite of a blade: the clip and the one right after it on its track become one "
      "clip, when they play one stretch of one file straight on (the same file and speed, touching, the file "
      "carrying on within half a frame) with the same settings. The joined clip keeps this clip's ID, start and "
      "link group and plays exactly what the two did; the clips linked to them across the same cut (camera, "
      "screen, voice) join too. Fails, saying why, when that would change what plays: a transition or a fade on "
      "the cut, different settings, or animation that wouldn't carry on.",
      {{"clipID", S::typed("string", "The clip before the cut.")}}, {"clipID"}));

  // Differs from join in how it treats a cut it can't join: join fails, while this leaves the cut
  // and warns, so one unsuitable cut doesn't stop the rest.
  entries.push_back(command(
      CommandCase::joinThroughEdits,
      "Joins every through-edit (see join) with its cut in range, both ends included, or on the whole timeline, in "
      "one go. Cuts that look like through-edits but would play differently joined are left, with a warning saying "
      "why. nimbrello join (the join tool) lists both first.",
      {{"range", S::ref_("TimeRange")}}));

  // The angle is chosen by its track, and both fields are required. The cuts it makes at the
  // range's edges are through-edits, the kind of cut that join describes.
  entries.push_back(command(
      CommandCase::showAngle,
      "Shows one angle of a synced take over a range (snapped to frames): its clips there come on and the take's "
      "other angles there go off. Name the camera's own track to show the camera. The take is cut at the range's "
      "edges on every track it's on, as a through-edit, so the sound plays as before and each piece stays linked; "
      "later ripple cuts keep the switch where it was in the take.",
      {{"range", S::ref_("TimeRange")},
       {"trackID", S::track(R"(The angle to show: its track, like "Angle 2", or "Camera" for the camera.)")}},
      {"range", "trackID"}));

  // Here to is an absolute timeline time, while roll, slip and slide take a delta. To shorten a
  // clip at 10 to 20 s by two seconds at its end, send 18, not -2. The edge names are written out
  // by hand, not taken from an enum.
  entries.push_back(command(
      CommandCase::trim,
      "Moves a clip edge to a timeline time. With ripple the clip keeps its place and everything after it moves "
      "instead.",
      {{"clipID", S::typed("string")},
       {"edge", S::enumeration(into_names({"start", "end"}))},
       {"to", S::number("The new edge time on the timeline.")},
       {"ripple", S::typed("boolean")},
       {"includeLinked", include_linked()}},
      {"clipID", "edge", "to"}));

  // Both clips are named and delta moves their shared cut: with -0.5 a cut at 12 s goes to 11.5 s,
  // the left clip loses half a second and the right one gains it, so nothing later moves.
  entries.push_back(command(
      CommandCase::roll, "Moves the cut between two adjacent clips, trimming both (and the same cut on linked tracks).",
      {{"leftClipID", S::typed("string")},
       {"rightClipID", S::typed("string")},
       {"delta", S::number("Seconds; negative moves the cut earlier.")}},
      {"leftClipID", "rightClipID", "delta"}));

  // Delta counts media seconds, not timeline seconds. On a clip playing at speed 2, a delta of 1
  // shifts the picture by what takes half a second to play.
  entries.push_back(command(CommandCase::slip,
                            "Changes which part of the media a clip shows without moving it. delta is media time.",
                            {{"clipID", S::typed("string")},
                             {"delta", S::number("Seconds of media; negative shows earlier media.")},
                             {"includeLinked", include_linked()}},
                            {"clipID", "delta"}));

  entries.push_back(command(CommandCase::slide, "Moves a clip between its neighbours, trimming them to compensate.",
                            {{"clipID", S::typed("string")}, {"delta", seconds()}}, {"clipID", "delta"}));

  // The order of several holds matters because a cut leaves the clip's ID on the earlier piece.
  // With holds at 3 s and 8 s in one clip, doing 8 s first keeps the ID on the piece that still
  // contains 3 s; doing 3 s first leaves the ID on a piece that ends there, and 8 s is no longer
  // in it.
  entries.push_back(command(
      CommandCase::holdFrame,
      "Holds the frame a clip shows a frame before range over range, to cover a flash: a stale frame, or the "
      "preview jumping for a frame in a screen recording. Picture only: just this clip is cut, the held piece is a "
      "freeze frame, and every piece stays linked to the take, whose sound plays on uncut, so nothing moves. The "
      "freeze is the file's own frame there, whole: from where that frame starts in the file, never running into "
      "the next one, so a hold right before a dropout doesn't take in its black frame. nimbrello check gives one "
      "for each flicker it can fix, on the picture on top. The held piece is the clip's own ID when range starts at "
      "the clip's start, otherwise the first ID the batch makes. Several in one clip go latest first, as a cut "
      "keeps the clip's ID on the piece before it.",
      {{"clipID", S::typed("string", "A clip of a video file on a video track.")}, {"range", S::ref_("TimeRange")}},
      {"clipID", "range"}));

  // The media stays the same, so length is divided by speed: ten seconds of media at speed 2 last
  // five. Ripple decides whether later clips move to fit the new length.
  entries.push_back(
      command(CommandCase::setSpeed,
              "Changes speed, keeping the same media, so the clip gets shorter or longer. Linked clips change with it.",
              {{"clipID", S::typed("string")},
               {"speed", S::number("2 plays twice as fast.", 0, 100)},
               {"ripple", S::typed("boolean", "Move later clips to fit.")},
               {"includeLinked", include_linked()}},
              {"clipID", "speed"}));

  // Neither delta nor toTrackID is required, since a move may be in time, to another track or
  // both.
  entries.push_back(command(CommandCase::moveClips, "Moves clips in time and optionally to another track.",
                            {{"clipIDs", S::ids("Clips to move.")},
                             {"delta", S::number("Seconds to move by.")},
                             {"toTrackID", S::track("Another track (clips from one track only).")},
                             {"includeLinked", include_linked()},
                             {"mode", S::enumeration(into_names({"place", "overwrite"}),
                                                     "place (default) fails if the destination is taken.")}},
                            {"clipIDs"}));

  // Clip is used as a patch here, so a call sends only the fields it changes. The required list
  // holds patch alone, because the target may come in either of two fields; the step after the
  // push adds that rule.
  entries.push_back(command(
      CommandCase::updateClip,
      "Changes a clip's settings: transform, crop, opacity, cutout, audio gain and fades, text, speed... Give clipID "
      "for one clip or clipIDs to apply the same patch to each of several.",
      {{"clipID", S::typed("string", "The clip to change. Give this or clipIDs.")},
       {"clipIDs", S::ids("Clips to give the same patch, instead of clipID. Each becomes its own updateClip.")},
       {"patch", S::patch("Clip", R"(Any Clip field except id, like {"video": {"transform": {"scale": 0.5}}} or )"
                                  R"({"audio": {"gainDB": -3}}.)")}},
      {"patch"}));
  // This has to stay directly behind the push above, because back() must still be updateClip's
  // entry. The schema is moved out, wrapped with the two alternatives and stored again. A patch
  // with clipID or with clipIDs passes, and a patch with neither is refused. Having both also
  // satisfies an any-of, so the schema doesn't rule that out.
  entries.back().schema =
      S::also_any_of(std::move(entries.back().schema), {S::requiring({"clipID"}), S::requiring({"clipIDs"})});

  // The minimum of two clips is stated in the field's text; the call passes S::ids no number for
  // it.
  entries.push_back(command(CommandCase::link, "Links clips so they select, move, trim and cut together.",
                            {{"clipIDs", S::ids("At least two clips.")}}, {"clipIDs"}));

  entries.push_back(command(CommandCase::unlink, "Takes clips out of their link group.",
                            {{"clipIDs", S::ids("Clips to unlink.")}}, {"clipIDs"}));
}

}  // namespace corvelin::command_schema
