#pragma once
// The edit operations. Every change to a project passes through `editing::apply` (dispatch/dispatch.h),
// which runs the one operation an edit command names and then keeps the timeline tidy. Operations change
// the project in place and either succeed or refuse with an `EditError`; they do no input or output and
// start no thread. A refusal may come after part of the change was made, so callers work on a copy
// (dispatch/apply_on_copy.h).
//
// Every command's operation takes the project, the command's arguments as decoded (absent optional
// arguments stay absent: each operation applies its own defaults) and the batch's edit context, whether
// or not it uses it. The operations are defined in the modules that own them (insert.cpp, trim.cpp,
// layout_editing.cpp, ...; the joins and graphics folders above this one add theirs);
// dispatch/dispatch.cpp maps commands to them. This header names only the commands' argument types, never
// the command variant: the dispatcher alone chooses among the commands.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands/command_args.h"
#include "core/editing/backdrop_gaps.h"
#include "core/editing/edit_context.h"
#include "core/editing/edit_error.h"
#include "core/editing/edit_messages.h"
#include "core/model/project.h"
#include "core/model/track_location.h"
#include "core/result.h"

namespace corvelin {

using EditResult = Result<void, EditError>;

namespace editing {

// ------------------------------------------------------------------------------------------------
// Track references (track_names.cpp)

// The identifier a track reference stands for: the reference itself when a track has it as identifier,
// else the identifier of the one track of that name (video, audio, then look tracks), else the reference
// unchanged. Fails when several tracks have the name.
Result<std::string, EditError> resolve_track(const Project& project, std::string_view reference);
// Where the track with this exact identifier is; fails when there is none, or when it is the Layout
// track and `allow_layout` is not set. Locks are not looked at.
Result<TrackLocation, EditError> require_track(const Project& project, std::string_view id, bool allow_layout);

// ------------------------------------------------------------------------------------------------
// Project, settings and production (production.cpp)

EditResult update_project(Project& project, const UpdateProjectArgs& args, EditContext& context);
EditResult update_settings(Project& project, const UpdateSettingsArgs& args, EditContext& context);
EditResult update_production(Project& project, const UpdateProductionArgs& args, EditContext& context);

// ------------------------------------------------------------------------------------------------
// Tracks, media and markers (tracks_media_markers.cpp)

EditResult add_track(Project& project, const AddTrackArgs& args, EditContext& context);
EditResult remove_track(Project& project, const RemoveTrackArgs& args, EditContext& context);
EditResult move_track(Project& project, const MoveTrackArgs& args, EditContext& context);
EditResult update_track(Project& project, const UpdateTrackArgs& args, EditContext& context);
EditResult add_media(Project& project, const AddMediaArgs& args, EditContext& context);
EditResult update_media(Project& project, const UpdateMediaArgs& args, EditContext& context);
EditResult remove_media(Project& project, const RemoveMediaArgs& args, EditContext& context);
EditResult add_marker(Project& project, const AddMarkerArgs& args, EditContext& context);
EditResult update_marker(Project& project, const UpdateMarkerArgs& args, EditContext& context);
EditResult remove_marker(Project& project, const RemoveMarkerArgs& args, EditContext& context);
// The standard track of a media role: "Camera" and "Mic" for camera files, "Screen" and "System audio"
// for screen recordings, ...; none where the role has no track of that kind (and for look kinds).
std::optional<std::string_view> track_name(MediaRole role, TrackKind kind);
// Refuses a name holding a NUL byte ("{what} name contains a NUL byte"): it would be cut short wherever
// the name becomes a file name or reaches a C interface.
EditResult refuse_nul_in_name(std::string_view name, std::string_view what);

// ------------------------------------------------------------------------------------------------
// Inserting and placing clips (insert.cpp, place_media.cpp)

EditResult insert_clip(Project& project, const InsertClipArgs& args, EditContext& context);
EditResult place_media(Project& project, const PlaceMediaArgs& args, EditContext& context);
// Whether a media clip stays inside its media (a frame of tolerance at both ends).
EditResult check_source(const Clip& clip, const Project& project);
// Whether the clip's content may go on the track.
EditResult check_content(const Clip& clip, const Track& track, const Project& project);
// Where an insert at `at` on the named tracks really goes (snapped to a nearby clip edge); may note it.
Time insertion_point(const Project& project, Time at, const IdSet& named, EditContext& context);
// Notes on frames a transition would have to hold because its clips' media runs out.
std::vector<std::string> held_frames(const Transition& transition, const Track& track, const Project& project);

// ------------------------------------------------------------------------------------------------
// Removing, cutting, moving and re-timing clips

// remove_clips.cpp
EditResult remove_clips(Project& project, const RemoveClipsArgs& args, EditContext& context);
// ripple_commands.cpp
EditResult ripple_delete_range(Project& project, const RippleDeleteRangeArgs& args, EditContext& context);
EditResult cut_ranges(Project& project, const CutRangesArgs& args, EditContext& context);
EditResult close_gap(Project& project, const CloseGapArgs& args, EditContext& context);
EditResult insert_time(Project& project, const InsertTimeArgs& args, EditContext& context);
// Opens `duration` at `at` (snapped by insertion_point) on the given tracks, or on every cut track with the
// rest following; markers exactly at the point move along unless `keep_markers_at`.
EditResult insert_time(Project& project, Time at, Time duration,
                       const std::optional<std::vector<std::string>>& track_ids, bool keep_markers_at,
                       EditContext& context);
// move_time.cpp
EditResult move_time(Project& project, const MoveTimeArgs& args, EditContext& context);
// trim.cpp
EditResult blade(Project& project, const BladeArgs& args, EditContext& context);
EditResult trim(Project& project, const TrimArgs& args, EditContext& context);
EditResult roll(Project& project, const RollArgs& args, EditContext& context);
EditResult slip(Project& project, const SlipArgs& args, EditContext& context);
EditResult slide(Project& project, const SlideArgs& args, EditContext& context);
// hold_frame.cpp
EditResult hold_frame(Project& project, const HoldFrameArgs& args, EditContext& context);
EditResult set_speed(Project& project, const SetSpeedArgs& args, EditContext& context);
// move_link_patch.cpp
EditResult move_clips(Project& project, const MoveClipsArgs& args, EditContext& context);
EditResult update_clip(Project& project, const UpdateClipArgs& args, EditContext& context);
EditResult link(Project& project, const LinkArgs& args, EditContext& context);
EditResult unlink(Project& project, const UnlinkArgs& args, EditContext& context);
// The named clips with, unless `include_linked` is false, their link partners (move_link_patch.cpp).
Result<std::vector<std::string>, EditError> expand(const Project& project, const std::vector<std::string>& clip_ids,
                                                   bool include_linked);

// ------------------------------------------------------------------------------------------------
// Framing, transitions, effects and keyframes

// framing_commands.cpp
EditResult apply_layout(Project& project, const ApplyLayoutArgs& args, EditContext& context);
EditResult zoom_to_region(Project& project, const ZoomToRegionArgs& args, EditContext& context);
EditResult set_format_layout(Project& project, const SetFormatLayoutArgs& args, EditContext& context);
EditResult adopt_format(Project& project, const AdoptFormatArgs& args, EditContext& context);
EditResult add_motion(Project& project, const AddMotionArgs& args, EditContext& context);
// transitions.cpp
EditResult add_transition(Project& project, const AddTransitionArgs& args, EditContext& context);
EditResult update_transition(Project& project, const UpdateTransitionArgs& args, EditContext& context);
EditResult remove_transition(Project& project, const RemoveTransitionArgs& args, EditContext& context);
// effect_commands.cpp
EditResult add_effect(Project& project, const AddEffectArgs& args, EditContext& context);
EditResult update_effect(Project& project, const UpdateEffectArgs& args, EditContext& context);
EditResult remove_effect(Project& project, const RemoveEffectArgs& args, EditContext& context);
EditResult move_effect(Project& project, const MoveEffectArgs& args, EditContext& context);
EditResult set_keyframes(Project& project, const SetKeyframesArgs& args, EditContext& context);

// ------------------------------------------------------------------------------------------------
// Sound levels (audio_levels.cpp)

EditResult normalize_speech(Project& project, const NormalizeSpeechArgs& args, EditContext& context);

// ------------------------------------------------------------------------------------------------
// Captions, transcripts and scene presets

// caption_editing.cpp
EditResult set_caption_text(Project& project, const SetCaptionTextArgs& args, EditContext& context);
// transcript_fix_edit.cpp
EditResult set_transcript_words(Project& project, const SetTranscriptWordsArgs& args, EditContext& context);
// scene_preset_commands.cpp
EditResult apply_scene_preset(Project& project, const ApplyScenePresetArgs& args, EditContext& context);

// ------------------------------------------------------------------------------------------------
// The look: canvas, layouts, zooms, reframing and the pointer

// look_commands.cpp
EditResult set_canvas_style(Project& project, const SetCanvasStyleArgs& args, EditContext& context);
EditResult set_canvas(Project& project, const SetCanvasArgs& args, EditContext& context);
EditResult set_project_fade(Project& project, const SetProjectFadeArgs& args, EditContext& context);
EditResult set_motion_blur(Project& project, const SetMotionBlurArgs& args, EditContext& context);
EditResult set_visual_track(Project& project, const SetVisualTrackArgs& args, EditContext& context);
// layout_editing.cpp
EditResult set_default_layout(Project& project, const SetDefaultLayoutArgs& args, EditContext& context);
EditResult add_layout_region(Project& project, const AddLayoutRegionArgs& args, EditContext& context);
EditResult set_layout_region(Project& project, const SetLayoutRegionArgs& args, EditContext& context);
EditResult remove_layout_region(Project& project, const RemoveLayoutRegionArgs& args, EditContext& context);
EditResult apply_layout_preset(Project& project, const ApplyLayoutPresetArgs& args, EditContext& context);
EditResult set_scene(Project& project, const SetSceneArgs& args, EditContext& context);
// zoom_editing.cpp
EditResult add_zoom(Project& project, const AddZoomArgs& args, EditContext& context);
EditResult set_zoom(Project& project, const SetZoomArgs& args, EditContext& context);
EditResult remove_zoom(Project& project, const RemoveZoomArgs& args, EditContext& context);
EditResult zoom_to_words(Project& project, const ZoomToWordsArgs& args, EditContext& context);
// reframe_editing.cpp
EditResult set_reframe(Project& project, const SetReframeArgs& args, EditContext& context);
EditResult set_zoom_follow(Project& project, const SetZoomFollowArgs& args, EditContext& context);
// pointer_editing.cpp
EditResult set_pointer_style(Project& project, const SetPointerStyleArgs& args, EditContext& context);
EditResult set_click_ripples(Project& project, const SetClickRipplesArgs& args, EditContext& context);
EditResult hide_pointer(Project& project, const HidePointerArgs& args, EditContext& context);

// ------------------------------------------------------------------------------------------------
// Ripple edits across tracks (ripple.cpp, look_track_ripple.cpp)

// Opens `duration` of time at `at`. Named tracks are opened (the clip across `at` split) whatever
// their ripple mode; when a named track is one of the take's (an existing video or audio track in cut
// mode) the other tracks follow their own ripple mode, and so do the look tracks and the markers after
// `at` (at `at` too unless `keep_markers_at`). Tracks in `exclude` are left alone; locked tracks stay
// with a note. Refuses a look track among the named ones. Sets the context's `time_opened`.
EditResult ripple_open(Project& project, Time at, Time duration, const IdSet& named, const IdSet& exclude,
                       bool keep_markers_at, EditContext& context);
// Removes the time from `start` for `duration` the same way: named and take tracks are cut, follow
// tracks squeezed, markers mapped into the closed time. With `protect`, refuses when an unnamed cut
// track has a clip in the removed time (tracks visited before keep their change: work on a copy).
EditResult ripple_remove(Project& project, Time start, Time duration, const IdSet& named, const IdSet& exclude,
                         bool protect, EditContext& context);
// Removes each of `ranges` (in increasing order, apart, none empty) as `ripple_remove` would one
// after the other from the latest, with nothing excluded and nothing protected, leaving the same
// project, identifiers and notes; each track is walked once for all the ranges.
EditResult ripple_remove_ranges(Project& project, std::span<const TimeRange> ranges, const IdSet& named,
                                EditContext& context);
// The look tracks' share of a ripple that cuts the take: each Layout and Zoom track not off and not in
// `exclude` opens (or removes) the time by its own mode; a locked one stays with a note; zoom pieces
// made by a cut are marked as continuing the zoom before them. Never fail.
void ripple_look_tracks_opening(Time duration, Time at, const IdSet& exclude, Project& project, EditContext& context);
void ripple_look_tracks_removing(Time start, Time duration, const IdSet& exclude, Project& project,
                                 EditContext& context);
// One unlocked look track's share of removing `range`.
void ripple_look_track_removing(Track& track, const TimeRange& range, EditContext& context);

// ------------------------------------------------------------------------------------------------
// Full-length backdrops (backdrop_gaps.cpp)

// The enabled picture, graphic, solid and adjustment clips of unlocked video tracks that run the whole
// timeline (within a frame at both ends).
std::vector<Backdrop> full_length_backdrops(const Project& project);
// Raises, rewrites or withdraws the gap note of each backdrop the batch recorded.
void review_backdrops(const Project& project, EditContext& context);
// The note naming the time a backdrop no longer covers, with ready trim commands; none when covered.
std::optional<std::string> gap_warning(const Backdrop& backdrop, const Project& project);

}  // namespace editing
}  // namespace corvelin
