#pragma once
// The arguments of every edit command, one struct per command, each argument under the name of its JSON
// key (the one exception: insertTemplate's "template" is `template_name`). Optional arguments are
// std::optional: absent is a state of its own that decoding never replaces with a default; the
// comment beside an argument tells how the edit reads it when absent. Track arguments hold the text
// as received, a track's id or its name; the dispatcher resolves names before the edit runs.
//
// Each struct names its command in `command_name`. Equality compares every argument.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/colour/rgba.h"
#include "core/commands/edit_words.h"
#include "core/commands/section_card_sound.h"
#include "core/commands/spoken_words.h"
#include "core/commands/timeline_template.h"
#include "core/geometry/point.h"
#include "core/geometry/rect.h"
#include "core/json/json_value.h"
#include "core/kit/sticker_anchor.h"
#include "core/look/framing_words.h"
#include "core/look/layout.h"
#include "core/look/pointer.h"
#include "core/look/project_look.h"
#include "core/look/zoom.h"
#include "core/model/clip.h"
#include "core/model/loudness.h"
#include "core/model/marker.h"
#include "core/model/media_item.h"
#include "core/model/track.h"
#include "core/model/transition.h"
#include "core/model/transition_sound.h"
#include "core/params/effect.h"
#include "core/params/keyframe.h"
#include "core/production/production_script.h"
#include "core/production/production_take.h"
#include "core/time/time.h"
#include "core/time/time_range.h"

namespace corvelin {

// 0 updateProject: Changes the project's name or metadata.
struct UpdateProjectArgs {
  static constexpr std::string_view command_name = "updateProject";

  JSONValue patch{};  // merge patch of the project's header: its name and metadata

  friend bool operator==(const UpdateProjectArgs&, const UpdateProjectArgs&) = default;
};

// 1 updateSettings: Changes the project settings.
struct UpdateSettingsArgs {
  static constexpr std::string_view command_name = "updateSettings";

  JSONValue patch{};  // merge patch of the project settings

  friend bool operator==(const UpdateSettingsArgs&, const UpdateSettingsArgs&) = default;
};

// 2 addTrack: Adds a track.
struct AddTrackArgs {
  static constexpr std::string_view command_name = "addTrack";

  TrackKind kind{};
  std::optional<std::string> name{};
  // among the tracks of that kind, video counted from the bottom; absent: on top (video) or last (audio)
  std::optional<std::int64_t> index{};
  std::optional<std::string> id{};  // the id the new track takes, for later commands of the batch
  // absent: cut for a track named for a take (Screen, Camera, Mic, Voice, System audio), follow otherwise
  std::optional<RippleMode> rippleMode{};

  friend bool operator==(const AddTrackArgs&, const AddTrackArgs&) = default;
};

// 3 removeTrack: Removes a track and everything on it.
struct RemoveTrackArgs {
  static constexpr std::string_view command_name = "removeTrack";

  std::string trackID{};

  friend bool operator==(const RemoveTrackArgs&, const RemoveTrackArgs&) = default;
};

// 4 moveTrack: Moves a track among the tracks of its kind.
struct MoveTrackArgs {
  static constexpr std::string_view command_name = "moveTrack";

  std::string trackID{};
  std::int64_t index{};

  friend bool operator==(const MoveTrackArgs&, const MoveTrackArgs&) = default;
};

// 5 updateTrack: Changes a track's settings.
struct UpdateTrackArgs {
  static constexpr std::string_view command_name = "updateTrack";

  std::string trackID{};
  JSONValue patch{};  // merge patch of the track

  friend bool operator==(const UpdateTrackArgs&, const UpdateTrackArgs&) = default;
};

// 6 addMedia: Adds a media file to the project (not to the timeline).
struct AddMediaArgs {
  static constexpr std::string_view command_name = "addMedia";

  MediaItem item{};

  friend bool operator==(const AddMediaArgs&, const AddMediaArgs&) = default;
};

// 7 updateMedia: Changes a media item.
struct UpdateMediaArgs {
  static constexpr std::string_view command_name = "updateMedia";

  std::string mediaID{};
  JSONValue patch{};  // merge patch of the media item, any field but id

  friend bool operator==(const UpdateMediaArgs&, const UpdateMediaArgs&) = default;
};

// 8 removeMedia: Removes a media item; the edit refuses while clips use it.
struct RemoveMediaArgs {
  static constexpr std::string_view command_name = "removeMedia";

  std::string mediaID{};

  friend bool operator==(const RemoveMediaArgs&, const RemoveMediaArgs&) = default;
};

// 9 placeMedia: Puts media on the timeline the way the application does: each file on the track for its role,
// files of one take in sync and linked.
struct PlaceMediaArgs {
  static constexpr std::string_view command_name = "placeMedia";

  std::vector<std::string> mediaIDs{};  // one media item, or the media items of one take
  Time at{};
  std::optional<Time> sourceStart{};          // absent: where every one of the take's media items has started
  std::optional<Time> duration{};             // absent: all the media that is left, at the given speed
  std::optional<InsertMode> mode{};           // absent: place
  std::optional<std::string> videoTrackID{};  // a single file only
  std::optional<std::string> audioTrackID{};  // a single file only
  // absent: by the file's role (camera, music and sound-effect files: yes)
  std::optional<bool> includeAudio{};
  std::optional<StickerAnchor> anchor{};  // absent: stickers at the bottom, other files filling the frame
  std::optional<bool> pop{};              // pop the picture in and out with scale keyframes
  std::optional<double> speed{};          // absent: 1

  friend bool operator==(const PlaceMediaArgs&, const PlaceMediaArgs&) = default;
};

// 10 placeSynced: Places a file synced to a take by sound beside the take's camera clips, linked to them.
struct PlaceSyncedArgs {
  static constexpr std::string_view command_name = "placeSynced";

  std::string mediaID{};
  // absent: the synced-placement edit chooses (a new angle track for a picture, the Mic track for sound)
  std::optional<std::string> trackID{};

  friend bool operator==(const PlaceSyncedArgs&, const PlaceSyncedArgs&) = default;
};

// 11 insertClip: Adds one clip to a track.
struct InsertClipArgs {
  static constexpr std::string_view command_name = "insertClip";

  std::string trackID{};
  Clip clip{};
  std::optional<InsertMode> mode{};  // absent: place

  friend bool operator==(const InsertClipArgs&, const InsertClipArgs&) = default;
};

// 12 removeClips: Removes clips.
struct RemoveClipsArgs {
  static constexpr std::string_view command_name = "removeClips";

  std::vector<std::string> clipIDs{};
  std::optional<bool> ripple{};         // true closes the gap; false or absent lifts
  std::optional<bool> includeLinked{};  // absent: true

  friend bool operator==(const RemoveClipsArgs&, const RemoveClipsArgs&) = default;
};

// 13 rippleDeleteRange: Removes a stretch of time and closes it up.
struct RippleDeleteRangeArgs {
  static constexpr std::string_view command_name = "rippleDeleteRange";

  TimeRange range{};
  std::optional<std::vector<std::string>> trackIDs{};  // absent: every cut track

  friend bool operator==(const RippleDeleteRangeArgs&, const RippleDeleteRangeArgs&) = default;
};

// 14 cutRanges: Ripple-deletes several stretches, all in the timeline's times before the command.
struct CutRangesArgs {
  static constexpr std::string_view command_name = "cutRanges";

  std::vector<TimeRange> ranges{};
  std::optional<std::vector<std::string>> trackIDs{};  // absent: every cut track

  friend bool operator==(const CutRangesArgs&, const CutRangesArgs&) = default;
};

// 15 closeGap: Closes the gap on a track that contains a time.
struct CloseGapArgs {
  static constexpr std::string_view command_name = "closeGap";

  std::string trackID{};
  Time at{};  // any time inside the gap

  friend bool operator==(const CloseGapArgs&, const CloseGapArgs&) = default;
};

// 16 insertTime: Opens up empty time, pushing everything later to the right.
struct InsertTimeArgs {
  static constexpr std::string_view command_name = "insertTime";

  Time at{};
  Time duration{};
  std::optional<std::vector<std::string>> trackIDs{};  // absent: every cut track, the rest following

  friend bool operator==(const InsertTimeArgs&, const InsertTimeArgs&) = default;
};

// 17 moveTime: Moves a stretch of the timeline to another place.
struct MoveTimeArgs {
  static constexpr std::string_view command_name = "moveTime";

  TimeRange range{};
  Time to{};  // in the timeline's times before the move

  friend bool operator==(const MoveTimeArgs&, const MoveTimeArgs&) = default;
};

// 18 insertTemplate: Expands a timeline template into linked clips, filling its placeholders.
struct InsertTemplateArgs {
  static constexpr std::string_view command_name = "insertTemplate";

  Template template_name{};  // JSON key "template"
  Time at{};
  // field values by key; the edit reads absent as none
  std::optional<std::map<std::string, std::string>> values{};
  std::optional<InsertMode> mode{};  // absent: place

  friend bool operator==(const InsertTemplateArgs&, const InsertTemplateArgs&) = default;
};

// 19 addSectionCards: Puts a numbered section card at every section marker after the start, or at the given
// markers.
struct AddSectionCardsArgs {
  static constexpr std::string_view command_name = "addSectionCards";

  std::optional<std::vector<std::string>> markerIDs{};  // absent: every section marker after 0:00
  std::optional<std::string> trackID{};                 // absent: the track named Graphics, made on top if missing
  std::optional<Time> duration{};                       // absent: each card fitted to its words
  std::optional<std::string> kicker{};                  // on cards already there an empty text removes it
  std::optional<InsertMode> mode{};                     // absent: overwrite
  std::optional<SectionCardSound> soundIn{};
  std::optional<SectionCardSound> soundOut{};
  // with insert: by marker id, where the take is cut; absent: each marker's own time
  std::optional<std::map<std::string, Time>> cuts{};

  friend bool operator==(const AddSectionCardsArgs&, const AddSectionCardsArgs&) = default;
};

// 20 fitSectionCards: Makes section cards as long as their words need.
struct FitSectionCardsArgs {
  static constexpr std::string_view command_name = "fitSectionCards";

  std::optional<std::vector<std::string>> clipIDs{};  // absent: every section card

  friend bool operator==(const FitSectionCardsArgs&, const FitSectionCardsArgs&) = default;
};

// 21 blade: Cuts clips at a time.
struct BladeArgs {
  static constexpr std::string_view command_name = "blade";

  Time at{};
  std::optional<std::vector<std::string>> trackIDs{};
  std::optional<std::vector<std::string>> clipIDs{};

  friend bool operator==(const BladeArgs&, const BladeArgs&) = default;
};

// 22 join: Joins a through-edit: the clip and the one right after it become one.
struct JoinArgs {
  static constexpr std::string_view command_name = "join";

  std::string clipID{};  // the clip before the cut

  friend bool operator==(const JoinArgs&, const JoinArgs&) = default;
};

// 23 showAngle: Shows one camera angle of a synced take over a range.
struct ShowAngleArgs {
  static constexpr std::string_view command_name = "showAngle";

  TimeRange range{};
  std::string trackID{};  // the angle, named by its track

  friend bool operator==(const ShowAngleArgs&, const ShowAngleArgs&) = default;
};

// 24 joinThroughEdits: Joins every through-edit whose cut lies in the range, both ends included.
struct JoinThroughEditsArgs {
  static constexpr std::string_view command_name = "joinThroughEdits";

  std::optional<TimeRange> range{};  // absent: the whole timeline

  friend bool operator==(const JoinThroughEditsArgs&, const JoinThroughEditsArgs&) = default;
};

// 25 trim: Moves a clip's edge to a timeline time.
struct TrimArgs {
  static constexpr std::string_view command_name = "trim";

  std::string clipID{};
  ClipEdge edge{};
  Time to{};
  std::optional<bool> ripple{};
  std::optional<bool> includeLinked{};  // absent: true

  friend bool operator==(const TrimArgs&, const TrimArgs&) = default;
};

// 26 roll: Moves the cut between two adjacent clips.
struct RollArgs {
  static constexpr std::string_view command_name = "roll";

  std::string leftClipID{};
  std::string rightClipID{};
  Time delta{};

  friend bool operator==(const RollArgs&, const RollArgs&) = default;
};

// 27 slip: Changes which part of the media a clip shows.
struct SlipArgs {
  static constexpr std::string_view command_name = "slip";

  std::string clipID{};
  Time delta{};                         // media time
  std::optional<bool> includeLinked{};  // absent: true

  friend bool operator==(const SlipArgs&, const SlipArgs&) = default;
};

// 28 slide: Moves a clip between its neighbours, trimming them.
struct SlideArgs {
  static constexpr std::string_view command_name = "slide";

  std::string clipID{};
  Time delta{};

  friend bool operator==(const SlideArgs&, const SlideArgs&) = default;
};

// 29 holdFrame: Holds, over a range, the frame shown one frame before it.
struct HoldFrameArgs {
  static constexpr std::string_view command_name = "holdFrame";

  std::string clipID{};
  TimeRange range{};

  friend bool operator==(const HoldFrameArgs&, const HoldFrameArgs&) = default;
};

// 30 setSpeed: Changes a clip's speed, keeping the same media.
struct SetSpeedArgs {
  static constexpr std::string_view command_name = "setSpeed";

  std::string clipID{};
  double speed{};
  std::optional<bool> ripple{};
  std::optional<bool> includeLinked{};  // absent: true

  friend bool operator==(const SetSpeedArgs&, const SetSpeedArgs&) = default;
};

// 31 moveClips: Moves clips in time, and optionally to another track.
struct MoveClipsArgs {
  static constexpr std::string_view command_name = "moveClips";

  std::vector<std::string> clipIDs{};
  std::optional<Time> delta{};
  std::optional<std::string> toTrackID{};
  std::optional<bool> includeLinked{};  // absent: true
  std::optional<MoveMode> mode{};       // absent: place

  friend bool operator==(const MoveClipsArgs&, const MoveClipsArgs&) = default;
};

// 32 updateClip: Changes one clip's settings.
struct UpdateClipArgs {
  static constexpr std::string_view command_name = "updateClip";

  std::string clipID{};
  JSONValue patch{};  // merge patch of the clip, any field but id

  friend bool operator==(const UpdateClipArgs&, const UpdateClipArgs&) = default;
};

// 33 link: Links clips.
struct LinkArgs {
  static constexpr std::string_view command_name = "link";

  std::vector<std::string> clipIDs{};

  friend bool operator==(const LinkArgs&, const LinkArgs&) = default;
};

// 34 unlink: Takes clips out of their link group.
struct UnlinkArgs {
  static constexpr std::string_view command_name = "unlink";

  std::vector<std::string> clipIDs{};

  friend bool operator==(const UnlinkArgs&, const UnlinkArgs&) = default;
};

// 35 applyLayout: Sets a one-key layout on video clips.
struct ApplyLayoutArgs {
  static constexpr std::string_view command_name = "applyLayout";

  std::vector<std::string> clipIDs{};
  LayoutPreset preset{};

  friend bool operator==(const ApplyLayoutArgs&, const ApplyLayoutArgs&) = default;
};

// 36 applyScenePreset: Sets the project's look from a scene preset.
struct ApplyScenePresetArgs {
  static constexpr std::string_view command_name = "applyScenePreset";

  std::string preset{};  // the scene preset's id
  // kept and written back; the edit only notes that it is unused
  std::optional<std::vector<std::string>> clipIDs{};

  friend bool operator==(const ApplyScenePresetArgs&, const ApplyScenePresetArgs&) = default;
};

// 37 setCaptionText: Changes what a caption or title says.
struct SetCaptionTextArgs {
  static constexpr std::string_view command_name = "setCaptionText";

  std::string clipID{};
  std::string text{};

  friend bool operator==(const SetCaptionTextArgs&, const SetCaptionTextArgs&) = default;
};

// 38 setTranscriptWords: Fixes what a media file's transcript heard between two media times.
struct SetTranscriptWordsArgs {
  static constexpr std::string_view command_name = "setTranscriptWords";

  std::string media{};  // the media item, by id or path
  Time start{};
  Time end{};
  std::string text{};  // an empty text puts back what was heard

  friend bool operator==(const SetTranscriptWordsArgs&, const SetTranscriptWordsArgs&) = default;
};

// 39 zoomToRegion: Zooms a video clip into a rectangle of its source.
struct ZoomToRegionArgs {
  static constexpr std::string_view command_name = "zoomToRegion";

  std::string clipID{};
  Rect rect{};
  std::optional<Time> at{};        // absent: a static zoom
  std::optional<Time> duration{};  // absent: 0.5 s

  friend bool operator==(const ZoomToRegionArgs&, const ZoomToRegionArgs&) = default;
};

// 40 setFormatLayout: Places video clips in an alternate output format.
struct SetFormatLayoutArgs {
  static constexpr std::string_view command_name = "setFormatLayout";

  std::vector<std::string> clipIDs{};
  std::string format{};  // the format's id
  PortraitSlot slot{};
  std::optional<bool> cutout{};  // absent: the clip's own setting stays

  friend bool operator==(const SetFormatLayoutArgs&, const SetFormatLayoutArgs&) = default;
};

// 41 adoptFormat: Makes an alternate output format the canvas.
struct AdoptFormatArgs {
  static constexpr std::string_view command_name = "adoptFormat";

  std::string format{};  // the format's id

  friend bool operator==(const AdoptFormatArgs&, const AdoptFormatArgs&) = default;
};

// 42 addMotion: A slow zoom or pan over the whole of each clip.
struct AddMotionArgs {
  static constexpr std::string_view command_name = "addMotion";

  std::vector<std::string> clipIDs{};
  MotionStyle style{};
  std::optional<double> amount{};  // absent: 1.12

  friend bool operator==(const AddMotionArgs&, const AddMotionArgs&) = default;
};

// 43 addTransition: Adds a transition, with an optional sound effect.
struct AddTransitionArgs {
  static constexpr std::string_view command_name = "addTransition";

  std::string trackID{};
  Transition transition{};
  std::optional<TransitionSound> sound{};

  friend bool operator==(const AddTransitionArgs&, const AddTransitionArgs&) = default;
};

// 44 updateTransition: Changes a transition and its sound.
struct UpdateTransitionArgs {
  static constexpr std::string_view command_name = "updateTransition";

  std::string transitionID{};
  JSONValue patch{};

  friend bool operator==(const UpdateTransitionArgs&, const UpdateTransitionArgs&) = default;
};

// 45 removeTransition: Removes a transition and its sound.
struct RemoveTransitionArgs {
  static constexpr std::string_view command_name = "removeTransition";

  std::string transitionID{};

  friend bool operator==(const RemoveTransitionArgs&, const RemoveTransitionArgs&) = default;
};

// 46 addEffect: Adds an effect to a clip.
struct AddEffectArgs {
  static constexpr std::string_view command_name = "addEffect";

  std::string clipID{};
  Effect effect{};
  std::optional<std::int64_t> index{};  // absent: last

  friend bool operator==(const AddEffectArgs&, const AddEffectArgs&) = default;
};

// 47 updateEffect: Changes an effect's parameters or turns it on or off.
struct UpdateEffectArgs {
  static constexpr std::string_view command_name = "updateEffect";

  std::string clipID{};
  std::string effectID{};
  JSONValue patch{};

  friend bool operator==(const UpdateEffectArgs&, const UpdateEffectArgs&) = default;
};

// 48 removeEffect: Removes an effect and its animations.
struct RemoveEffectArgs {
  static constexpr std::string_view command_name = "removeEffect";

  std::string clipID{};
  std::string effectID{};

  friend bool operator==(const RemoveEffectArgs&, const RemoveEffectArgs&) = default;
};

// 49 moveEffect: Moves an effect in the clip's effect list.
struct MoveEffectArgs {
  static constexpr std::string_view command_name = "moveEffect";

  std::string clipID{};
  std::string effectID{};
  std::int64_t index{};

  friend bool operator==(const MoveEffectArgs&, const MoveEffectArgs&) = default;
};

// 50 setKeyframes: Replaces the keyframes of one parameter; an empty list removes the animation.
struct SetKeyframesArgs {
  static constexpr std::string_view command_name = "setKeyframes";

  std::string clipID{};
  std::string parameter{};  // such as video.opacity
  std::vector<Keyframe> keyframes{};

  friend bool operator==(const SetKeyframesArgs&, const SetKeyframesArgs&) = default;
};

// 51 normalizeSpeech: Levels every speech clip to the project's speech level.
struct NormalizeSpeechArgs {
  static constexpr std::string_view command_name = "normalizeSpeech";

  // by media id; absent differs from empty: the coordinator fills it in
  std::optional<std::map<std::string, MeasuredSound>> measured{};

  friend bool operator==(const NormalizeSpeechArgs&, const NormalizeSpeechArgs&) = default;
};

// 52 addMarker: Adds a marker.
struct AddMarkerArgs {
  static constexpr std::string_view command_name = "addMarker";

  Marker marker{};

  friend bool operator==(const AddMarkerArgs&, const AddMarkerArgs&) = default;
};

// 53 updateMarker: Changes a marker.
struct UpdateMarkerArgs {
  static constexpr std::string_view command_name = "updateMarker";

  std::string markerID{};
  JSONValue patch{};

  friend bool operator==(const UpdateMarkerArgs&, const UpdateMarkerArgs&) = default;
};

// 54 removeMarker: Removes a marker.
struct RemoveMarkerArgs {
  static constexpr std::string_view command_name = "removeMarker";

  std::string markerID{};

  friend bool operator==(const RemoveMarkerArgs&, const RemoveMarkerArgs&) = default;
};

// 55 updateProduction: Changes the production block's scripts and takes.
struct UpdateProductionArgs {
  static constexpr std::string_view command_name = "updateProduction";

  std::optional<std::vector<ProductionScript>> scripts{};
  std::optional<std::vector<ProductionTake>> takes{};
  std::optional<std::vector<std::string>> removeTakes{};

  friend bool operator==(const UpdateProductionArgs&, const UpdateProductionArgs&) = default;
};

// 56 setCanvasStyle: Changes the canvas style.
struct SetCanvasStyleArgs {
  static constexpr std::string_view command_name = "setCanvasStyle";

  JSONValue patch{};                    // null removes the style
  std::optional<std::string> format{};  // an alternate format's own style

  friend bool operator==(const SetCanvasStyleArgs&, const SetCanvasStyleArgs&) = default;
};

// 57 setCanvas: Gives the canvas a shape.
struct SetCanvasArgs {
  static constexpr std::string_view command_name = "setCanvas";

  CanvasAspect aspect{};

  friend bool operator==(const SetCanvasArgs&, const SetCanvasArgs&) = default;
};

// 58 setDefaultLayout: The layout outside every layout region.
struct SetDefaultLayoutArgs {
  static constexpr std::string_view command_name = "setDefaultLayout";

  std::optional<std::string> preset{};
  std::optional<LayoutArrangement> arrangement{};
  std::optional<std::string> format{};

  friend bool operator==(const SetDefaultLayoutArgs&, const SetDefaultLayoutArgs&) = default;
};

// 59 addLayoutRegion: A layout region over a range on the Layout track.
struct AddLayoutRegionArgs {
  static constexpr std::string_view command_name = "addLayoutRegion";

  TimeRange range{};
  std::optional<std::string> preset{};
  std::optional<LayoutArrangement> arrangement{};
  std::optional<LayoutTransition> transition{};
  std::optional<std::string> id{};
  std::optional<LayoutKind> kind{};  // absent: custom

  friend bool operator==(const AddLayoutRegionArgs&, const AddLayoutRegionArgs&) = default;
};

// 60 setLayoutRegion: Changes a layout region.
struct SetLayoutRegionArgs {
  static constexpr std::string_view command_name = "setLayoutRegion";

  std::string clipID{};
  std::optional<TimeRange> range{};
  std::optional<std::string> preset{};
  std::optional<LayoutArrangement> arrangement{};
  std::optional<LayoutTransition> transition{};
  std::optional<LayoutKind> kind{};

  friend bool operator==(const SetLayoutRegionArgs&, const SetLayoutRegionArgs&) = default;
};

// 61 removeLayoutRegion: Removes layout regions.
struct RemoveLayoutRegionArgs {
  static constexpr std::string_view command_name = "removeLayoutRegion";

  std::vector<std::string> clipIDs{};

  friend bool operator==(const RemoveLayoutRegionArgs&, const RemoveLayoutRegionArgs&) = default;
};

// 62 applyLayoutPreset: Puts a layout preset over a range, or over the time some words are said.
struct ApplyLayoutPresetArgs {
  static constexpr std::string_view command_name = "applyLayoutPreset";

  std::string preset{};
  std::optional<TimeRange> range{};  // absent with words: the coordinator may fill it from the words
  std::optional<SpokenWords> words{};
  std::optional<LayoutTransition> transition{};

  friend bool operator==(const ApplyLayoutPresetArgs&, const ApplyLayoutPresetArgs&) = default;
};

// 63 setProjectFade: Fades the whole picture and mix in from and out to black.
struct SetProjectFadeArgs {
  static constexpr std::string_view command_name = "setProjectFade";

  std::optional<Time> fadeIn{};
  std::optional<Time> fadeOut{};

  friend bool operator==(const SetProjectFadeArgs&, const SetProjectFadeArgs&) = default;
};

// 64 addZoom: A zoom over a range on the Zoom track.
struct AddZoomArgs {
  static constexpr std::string_view command_name = "addZoom";

  TimeRange range{};
  std::optional<LayoutSource> target{};  // absent: screen
  std::optional<double> level{};         // absent: 1.5
  std::optional<Point> center{};
  std::optional<Rect> rect{};
  std::optional<Time> rampIn{};   // absent: 0.6 s
  std::optional<Time> rampOut{};  // absent: 0.6 s
  std::optional<ZoomFollow> follow{};
  std::optional<std::string> id{};

  friend bool operator==(const AddZoomArgs&, const AddZoomArgs&) = default;
};

// 65 setZoom: Changes a zoom.
struct SetZoomArgs {
  static constexpr std::string_view command_name = "setZoom";

  std::string clipID{};
  std::optional<TimeRange> range{};
  std::optional<LayoutSource> target{};
  std::optional<double> level{};
  std::optional<Point> center{};
  std::optional<Rect> rect{};
  std::optional<Time> rampIn{};
  std::optional<Time> rampOut{};
  std::optional<ZoomFollow> follow{};

  friend bool operator==(const SetZoomArgs&, const SetZoomArgs&) = default;
};

// 66 removeZoom: Removes zooms.
struct RemoveZoomArgs {
  static constexpr std::string_view command_name = "removeZoom";

  std::vector<std::string> clipIDs{};

  friend bool operator==(const RemoveZoomArgs&, const RemoveZoomArgs&) = default;
};

// 67 zoomToWords: Zooms in while some words are said.
struct ZoomToWordsArgs {
  static constexpr std::string_view command_name = "zoomToWords";

  SpokenWords words{};
  std::optional<Rect> rect{};
  std::optional<double> level{};
  std::optional<Point> center{};
  std::optional<LayoutSource> target{};
  std::optional<Time> rampIn{};
  std::optional<Time> rampOut{};
  std::optional<TimeRange> range{};  // absent: the coordinator may fill it from the words

  friend bool operator==(const ZoomToWordsArgs&, const ZoomToWordsArgs&) = default;
};

// 68 setPointerStyle: How screen recordings' pointers are drawn.
struct SetPointerStyleArgs {
  static constexpr std::string_view command_name = "setPointerStyle";

  std::optional<std::vector<std::string>> clipIDs{};  // absent: the project's style
  std::optional<double> scale{};
  std::optional<bool> smoothing{};  // a flag here, unlike the number of setReframe and setZoomFollow
  std::optional<bool> hidesWhenIdle{};
  std::optional<bool> hidden{};
  std::optional<bool> reset{};

  friend bool operator==(const SetPointerStyleArgs&, const SetPointerStyleArgs&) = default;
};

// 69 setClickRipples: The ripple drawn at each click.
struct SetClickRipplesArgs {
  static constexpr std::string_view command_name = "setClickRipples";

  std::optional<std::vector<std::string>> clipIDs{};  // absent: the project's setting
  std::optional<bool> enabled{};
  std::optional<RippleStyle> style{};
  std::optional<RGBA> color{};
  std::optional<bool> reset{};

  friend bool operator==(const SetClickRipplesArgs&, const SetClickRipplesArgs&) = default;
};

// 70 hidePointer: Hides the pointer over a stretch of the timeline.
struct HidePointerArgs {
  static constexpr std::string_view command_name = "hidePointer";

  TimeRange range{};
  std::optional<bool> hidden{};  // absent: true

  friend bool operator==(const HidePointerArgs&, const HidePointerArgs&) = default;
};

// 71 setReframe: Fit or Fill, and how a Fill crop follows the pointer.
struct SetReframeArgs {
  static constexpr std::string_view command_name = "setReframe";

  std::optional<CanvasReframe> mode{};
  std::optional<std::string> format{};
  std::optional<bool> follow{};
  std::optional<double> smoothing{};  // seconds, 0 to 1
  std::optional<double> deadZone{};
  std::optional<bool> comfortWidening{};
  std::optional<bool> reset{};

  friend bool operator==(const SetReframeArgs&, const SetReframeArgs&) = default;
};

// 72 setZoomFollow: Makes zooms on the screen's pane follow the pointer.
struct SetZoomFollowArgs {
  static constexpr std::string_view command_name = "setZoomFollow";

  std::vector<std::string> clipIDs{};
  std::optional<bool> follow{};       // absent: true
  std::optional<double> smoothing{};  // seconds, 0 to 1

  friend bool operator==(const SetZoomFollowArgs&, const SetZoomFollowArgs&) = default;
};

// 73 setMotionBlur: The motion blur on panes while a zoom ramps.
struct SetMotionBlurArgs {
  static constexpr std::string_view command_name = "setMotionBlur";

  std::optional<double> amount{};
  std::optional<bool> reset{};

  friend bool operator==(const SetMotionBlurArgs&, const SetMotionBlurArgs&) = default;
};

// 74 setVisualTrack: Names the video track that fills a layout's Visual pane.
struct SetVisualTrackArgs {
  static constexpr std::string_view command_name = "setVisualTrack";

  std::optional<std::string> name{};  // absent: the track named Visuals

  friend bool operator==(const SetVisualTrackArgs&, const SetVisualTrackArgs&) = default;
};

// 75 setScene: Places the scene's camera bubble and screen.
struct SetSceneArgs {
  static constexpr std::string_view command_name = "setScene";

  std::optional<LayoutBubble> camera{};
  std::optional<ScreenPlacement> screen{};

  friend bool operator==(const SetSceneArgs&, const SetSceneArgs&) = default;
};

}  // namespace corvelin
