/*
 * Builds the text and argument schema of the commands that change the project itself, its tracks
 * and its media, which open the catalogue. A single function appends them to a list its caller
 * owns, in CommandCase order, since an entry's index must equal its case's. Commands that change
 * something existing take its ID and a patch naming a model, while those that add something take
 * either loose fields or a reference to a shared definition.
 */
#include "api/schema/catalogue_project.h"

#include "api/schema/definitions_media.h"
#include "core/kit/sticker_anchor.h"
#include "core/model/track.h"

namespace corvelin::command_schema {

// These entries start the catalogue, so the list must be empty on entry: updateProject has to land
// at index 0 and placeSynced at 10, where the clip entries carry on.
void add_project_entries(std::vector<Entry>& entries) {
  entries.push_back(command(CommandCase::updateProject, "Changes the project's name or metadata.",
                            {{"patch", S::patch("Project", "Fields: name, metadata.")}}, {"patch"}));

  // The patch is tied to the ProjectSettings model by name. The field list in the text is written
  // by hand, so a field added to the model has to be added here for agents to learn of it.
  entries.push_back(command(
      CommandCase::updateSettings,
      "Changes canvas size, frame rate, the master's loudness target and true peak ceiling, the loudness mode "
      "(loudness: raw or levelled), or the speech level (speechLoudness). Clips normalised to the old speech level "
      "move to the new one.",
      {{"patch", S::patch("ProjectSettings",
                          "Fields: width, height, frameRate, sampleRate, loudnessTarget, truePeakCeiling, "
                          "speechLoudness, loudness, colorSpace, alternateFormats.")}},
      {"patch"}));

  // Kind is the one required field, and its two words are written out here while the ripple modes
  // come from their enum. Index counts within a kind: index 0 with kind video is the bottom video
  // track, however many audio tracks there are.
  entries.push_back(command(
      CommandCase::addTrack,
      "Adds a track. Its ripple mode follows the kind of track it is: one named for the take (Screen, Camera, Mic, "
      "Voice, System audio) is cut, so a ripple edit cuts it with the take; any other (B-roll, a graphic, a "
      "backdrop, music) follows, moving with the take without being cut. rippleMode says otherwise.",
      {
          {"kind", S::enumeration(into_names({"video", "audio"}))},
          {"name", S::typed("string")},
          {"index", S::typed("integer",
                             "Position among tracks of that kind; video counts from the bottom. Default: on top "
                             "(video) or last (audio).")},
          {"id", S::typed("string", "Optional ID to use.")},
          {"rippleMode", S::enumeration(enum_names<RippleMode>(),
                                        "cut, follow or off. Default: cut for a take track (Screen, Camera, Mic, "
                                        "Voice, System audio), follow for any other.")},
      },
      {"kind"}));

  entries.push_back(command(CommandCase::removeTrack, "Removes a track and everything on it.",
                            {{"trackID", S::track()}}, {"trackID"}));

  // The index is required, unlike in addTrack, where leaving it out picks a default place. It has
  // no bounds in the schema.
  entries.push_back(command(CommandCase::moveTrack, "Moves a track to another position among tracks of its kind.",
                            {{"trackID", S::track()}, {"index", S::typed("integer")}}, {"trackID", "index"}));

  entries.push_back(
      command(CommandCase::updateTrack, "Changes a track's name, mute, solo, lock, hidden, targeted or ripple mode.",
              {{"trackID", S::track()},
               {"patch", S::patch("Track",
                                  "Fields: name, muted, solo, locked, hidden, targeted, rippleMode (cut, follow, "
                                  "off).")}},
              {"trackID", "patch"}));

  entries.push_back(command(CommandCase::addMedia,
                            "Adds a media file to the project (not the timeline). Usually `nimbrello media "
                            "--refresh` does this for you.",
                            {{"item", S::ref_("MediaItem")}}, {"item"}));

  // The id is left out of the patch because it's what finds the item: mediaID here, and the
  // mediaIDs of placeMedia, refer to it.
  entries.push_back(
      command(CommandCase::updateMedia, "Changes a media item, for example its role or colour look.",
              {{"mediaID", S::typed("string")}, {"patch", S::patch("MediaItem", "Any MediaItem field except id.")}},
              {"mediaID", "patch"}));

  entries.push_back(command(CommandCase::removeMedia, "Removes a media item. Fails while clips still use it.",
                            {{"mediaID", S::typed("string")}}, {"mediaID"}));

  // Only the media and the time are required; the rest have defaults told in words. Duration is
  // measured on the timeline, after the speed is applied: at 1.5, 9.6 s of media takes 9.6 / 1.5 =
  // 6.4 s. The speed's bounds are inclusive, so the schema admits 0 and 100 themselves.
  entries.push_back(command(
      CommandCase::placeMedia,
      "Puts media on the timeline the way the app does: each file on the track for its role, camera sound on "
      "Voice, files from one take placed in sync and linked.",
      {
          {"mediaIDs", S::ids("One file, or the files of one take.")},
          {"at", S::number("Timeline time to place at.")},
          {"sourceStart", S::number("Where to start in the take (or file), in seconds. Default: where all files "
                                    "have started.")},
          {"duration", S::number("Length on the timeline. Default: all the media that's left (at speed, played at "
                                 "that speed).")},
          {"speed", S::number("Play it at this speed, like setSpeed: 1.5 fits 9.6 s of media into 6.4 s. The "
                              "linked sound plays at the same speed, pitch corrected. Default 1.",
                              0, 100)},
          {"mode", insert_mode()},
          {"videoTrackID", S::track("Force the video track (single file only).")},
          {"audioTrackID", S::track("Force the audio track (single file only).")},
          {"includeAudio", S::typed("boolean",
                                    "Place the file's sound too. Default depends on the role (camera, music, sfx: "
                                    "yes).")},
          // The decoder's words, so a command that passes the schema always decodes.
          {"anchor", S::enumeration(enum_names<StickerAnchor>(),
                                    "Put the picture at this edge or corner, fitted to 40% of the frame's width and "
                                    "30% of its height. Stickers default to bottom; other files fill the frame.")},
          {"pop", S::typed("boolean", "Pop it in at the start and out at the end (scale keyframes).")},
      },
      {"mediaIDs", "at"}));

  // One file is named, not a list as in placeMedia, and no time is asked for: the take it was
  // synced to decides where it goes, so the sync has to come first.
  entries.push_back(command(
      CommandCase::placeSynced,
      "Puts a file synced to a take by sound (nimbrello sync <file> sets its take) alongside the take's camera "
      "clips, linked to them so ripple cuts, trims and moves keep it in step. The take is cut where the file starts "
      "and stops. Another camera angle goes on its own cut track right above the camera's (\"Angle 2\"), its clips "
      "off until showAngle picks it, and its own sound isn't placed. A sound file (an external mic) goes on Voice, "
      "and the camera's own sound there moves to a muted \"Camera sound\" track, so the mic is what plays.",
      {
          {"mediaID", S::typed("string", "The synced file.")},
          {"trackID",
           S::track("The track it goes on. Default: a new \"Angle 2\" track for a picture, Voice for sound.")},
      },
      {"mediaID"}));
}

}  // namespace corvelin::command_schema
