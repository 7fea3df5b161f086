/*
 * Carries out one edit command on a project. The command is first copied with its track references
 * resolved, then the variant's type picks the operation, and shared follow-up work tidies the
 * tracks, backdrops, transition sounds and link groups. Some of that work compares the project
 * before and after, so apply records the earlier state before the operation runs. The context
 * carries state through these steps and from one command to the next in a batch. An operation that
 * fails ends apply at once, without the follow-up work and without undoing anything.
 */
#include "core/dispatch/dispatch.h"

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/editing/edit_operations.h"
#include "core/editing/overlap_closing.h"
#include "core/editing/track_editing.h"
#include "core/editing/transition_sounds.h"
#include "core/graphics/insert_template.h"
#include "core/graphics/section_card_editing.h"
#include "core/joins/synced_placement.h"
#include "core/joins/through_edits.h"

namespace corvelin::editing {

// One operation per command, in command order, and the bookkeeping that runs around every command.

namespace {

// A missing operation already fails to compile in std::visit, but TrackReferences and
// clips_named_by accept an unknown command silently. When this count changes, check whether the
// new command also belongs in those two.
static_assert(std::variant_size_v<EditCommandValue> == 76, "one operation per command: add the new one below");

// Each command to its operation. There is deliberately no catch-all: a command without an operation
// does not compile.
struct Operation {
  // Both are references to the caller's objects, so the const call operators can still change
  // them, and an Operation must not outlive the call that made it.
  Project& project;
  EditContext& context;

  EditResult operator()(const UpdateProjectArgs& a) const { return update_project(project, a, context); }
  EditResult operator()(const UpdateSettingsArgs& a) const { return update_settings(project, a, context); }
  EditResult operator()(const AddTrackArgs& a) const { return add_track(project, a, context); }
  EditResult operator()(const RemoveTrackArgs& a) const { return remove_track(project, a, context); }
  EditResult operator()(const MoveTrackArgs& a) const { return move_track(project, a, context); }
  EditResult operator()(const UpdateTrackArgs& a) const { return update_track(project, a, context); }
  EditResult operator()(const AddMediaArgs& a) const { return add_media(project, a, context); }
  EditResult operator()(const UpdateMediaArgs& a) const { return update_media(project, a, context); }
  EditResult operator()(const RemoveMediaArgs& a) const { return remove_media(project, a, context); }
  EditResult operator()(const PlaceMediaArgs& a) const { return place_media(project, a, context); }
  EditResult operator()(const PlaceSyncedArgs& a) const { return synced_placement::place(project, a, context); }
  EditResult operator()(const InsertClipArgs& a) const { return insert_clip(project, a, context); }
  EditResult operator()(const RemoveClipsArgs& a) const { return remove_clips(project, a, context); }
  EditResult operator()(const RippleDeleteRangeArgs& a) const { return ripple_delete_range(project, a, context); }
  EditResult operator()(const CutRangesArgs& a) const { return cut_ranges(project, a, context); }
  EditResult operator()(const CloseGapArgs& a) const { return close_gap(project, a, context); }
  EditResult operator()(const InsertTimeArgs& a) const { return insert_time(project, a, context); }
  EditResult operator()(const MoveTimeArgs& a) const { return move_time(project, a, context); }
  EditResult operator()(const InsertTemplateArgs& a) const { return insert_template(project, a, context); }
  EditResult operator()(const AddSectionCardsArgs& a) const { return add_section_cards(project, a, context); }
  // This operation also receives apply itself, so it can run further commands with the same
  // resolving and follow-up work as a command from outside.
  EditResult operator()(const FitSectionCardsArgs& a) const { return fit_section_cards(project, a, context, apply); }
  EditResult operator()(const BladeArgs& a) const { return blade(project, a, context); }
  EditResult operator()(const JoinArgs& a) const { return through_edits::join(project, a, context); }
  EditResult operator()(const ShowAngleArgs& a) const { return synced_placement::show_angle(project, a, context); }
  EditResult operator()(const JoinThroughEditsArgs& a) const {
    return through_edits::join_all_with_notes(project, a, context);
  }
  EditResult operator()(const TrimArgs& a) const { return trim(project, a, context); }
  EditResult operator()(const RollArgs& a) const { return roll(project, a, context); }
  EditResult operator()(const SlipArgs& a) const { return slip(project, a, context); }
  EditResult operator()(const SlideArgs& a) const { return slide(project, a, context); }
  EditResult operator()(const HoldFrameArgs& a) const { return hold_frame(project, a, context); }
  EditResult operator()(const SetSpeedArgs& a) const { return set_speed(project, a, context); }
  EditResult operator()(const MoveClipsArgs& a) const { return move_clips(project, a, context); }
  EditResult operator()(const UpdateClipArgs& a) const { return update_clip(project, a, context); }
  EditResult operator()(const LinkArgs& a) const { return link(project, a, context); }
  EditResult operator()(const UnlinkArgs& a) const { return unlink(project, a, context); }
  EditResult operator()(const ApplyLayoutArgs& a) const { return apply_layout(project, a, context); }
  EditResult operator()(const ApplyScenePresetArgs& a) const { return apply_scene_preset(project, a, context); }
  EditResult operator()(const SetCaptionTextArgs& a) const { return set_caption_text(project, a, context); }
  EditResult operator()(const SetTranscriptWordsArgs& a) const { return set_transcript_words(project, a, context); }
  EditResult operator()(const ZoomToRegionArgs& a) const { return zoom_to_region(project, a, context); }
  EditResult operator()(const SetFormatLayoutArgs& a) const { return set_format_layout(project, a, context); }
  EditResult operator()(const AdoptFormatArgs& a) const { return adopt_format(project, a, context); }
  EditResult operator()(const AddMotionArgs& a) const { return add_motion(project, a, context); }
  EditResult operator()(const AddTransitionArgs& a) const { return add_transition(project, a, context); }
  EditResult operator()(const UpdateTransitionArgs& a) const { return update_transition(project, a, context); }
  EditResult operator()(const RemoveTransitionArgs& a) const { return remove_transition(project, a, context); }
  EditResult operator()(const AddEffectArgs& a) const { return add_effect(project, a, context); }
  EditResult operator()(const UpdateEffectArgs& a) const { return update_effect(project, a, context); }
  EditResult operator()(const RemoveEffectArgs& a) const { return remove_effect(project, a, context); }
  EditResult operator()(const MoveEffectArgs& a) const { return move_effect(project, a, context); }
  EditResult operator()(const SetKeyframesArgs& a) const { return set_keyframes(project, a, context); }
  EditResult operator()(const NormalizeSpeechArgs& a) const { return normalize_speech(project, a, context); }
  EditResult operator()(const AddMarkerArgs& a) const { return add_marker(project, a, context); }
  EditResult operator()(const UpdateMarkerArgs& a) const { return update_marker(project, a, context); }
  EditResult operator()(const RemoveMarkerArgs& a) const { return remove_marker(project, a, context); }
  EditResult operator()(const UpdateProductionArgs& a) const { return update_production(project, a, context); }
  EditResult operator()(const SetCanvasStyleArgs& a) const { return set_canvas_style(project, a, context); }
  EditResult operator()(const SetCanvasArgs& a) const { return set_canvas(project, a, context); }
  EditResult operator()(const SetDefaultLayoutArgs& a) const { return set_default_layout(project, a, context); }
  EditResult operator()(const AddLayoutRegionArgs& a) const { return add_layout_region(project, a, context); }
  EditResult operator()(const SetLayoutRegionArgs& a) const { return set_layout_region(project, a, context); }
  EditResult operator()(const RemoveLayoutRegionArgs& a) const { return remove_layout_region(project, a, context); }
  EditResult operator()(const ApplyLayoutPresetArgs& a) const { return apply_layout_preset(project, a, context); }
  EditResult operator()(const SetProjectFadeArgs& a) const { return set_project_fade(project, a, context); }
  EditResult operator()(const AddZoomArgs& a) const { return add_zoom(project, a, context); }
  EditResult operator()(const SetZoomArgs& a) const { return set_zoom(project, a, context); }
  EditResult operator()(const RemoveZoomArgs& a) const { return remove_zoom(project, a, context); }
  EditResult operator()(const ZoomToWordsArgs& a) const { return zoom_to_words(project, a, context); }
  EditResult operator()(const SetPointerStyleArgs& a) const { return set_pointer_style(project, a, context); }
  EditResult operator()(const SetClickRipplesArgs& a) const { return set_click_ripples(project, a, context); }
  EditResult operator()(const HidePointerArgs& a) const { return hide_pointer(project, a, context); }
  EditResult operator()(const SetReframeArgs& a) const { return set_reframe(project, a, context); }
  EditResult operator()(const SetZoomFollowArgs& a) const { return set_zoom_follow(project, a, context); }
  EditResult operator()(const SetMotionBlurArgs& a) const { return set_motion_blur(project, a, context); }
  EditResult operator()(const SetVisualTrackArgs& a) const { return set_visual_track(project, a, context); }
  EditResult operator()(const SetSceneArgs& a) const { return set_scene(project, a, context); }
};

// Replaces the reference with what resolve_track returns for it. On failure TRY leaves before the
// assignment, so the string keeps its old value and the error goes up to the caller.
EditResult resolve_in_place(const Project& project, std::string& reference) {
  reference = TRY(resolve_track(project, reference));
  return {};
}

// An absent reference is valid and stays absent, so the operation can still tell that no track was
// given.
EditResult resolve_in_place(const Project& project, std::optional<std::string>& reference) {
  if (reference) TRY(resolve_in_place(project, *reference));
  return {};
}

// An absent list stays absent and an empty one stays empty; both succeed. The references are
// resolved in order up to the first failure, so with a bad second entry of three, the first is
// already rewritten and the third is untouched. Entries are not merged: two references that
// resolve to the same identifier leave it in the list twice.
EditResult resolve_in_place(const Project& project, std::optional<std::vector<std::string>>& references) {
  if (!references) return {};
  for (std::string& reference : *references) TRY(resolve_in_place(project, reference));
  return {};
}

// The command's track references, in the order they are resolved.
struct TrackReferences {
  // Const because resolving only reads the project; what gets rewritten is the command passed to
  // the call operators.
  const Project& project;

  EditResult operator()(RemoveTrackArgs& a) const { return resolve_in_place(project, a.trackID); }
  EditResult operator()(MoveTrackArgs& a) const { return resolve_in_place(project, a.trackID); }
  EditResult operator()(UpdateTrackArgs& a) const { return resolve_in_place(project, a.trackID); }
  EditResult operator()(PlaceMediaArgs& a) const {
    // The video track goes first, so when both references are wrong the caller gets the error for
    // the video one.
    TRY(resolve_in_place(project, a.videoTrackID));
    return resolve_in_place(project, a.audioTrackID);
  }
  EditResult operator()(PlaceSyncedArgs& a) const { return resolve_in_place(project, a.trackID); }
  EditResult operator()(InsertClipArgs& a) const { return resolve_in_place(project, a.trackID); }
  EditResult operator()(RippleDeleteRangeArgs& a) const { return resolve_in_place(project, a.trackIDs); }
  EditResult operator()(CutRangesArgs& a) const { return resolve_in_place(project, a.trackIDs); }
  EditResult operator()(CloseGapArgs& a) const { return resolve_in_place(project, a.trackID); }
  EditResult operator()(InsertTimeArgs& a) const { return resolve_in_place(project, a.trackIDs); }
  EditResult operator()(AddSectionCardsArgs& a) const { return resolve_in_place(project, a.trackID); }
  EditResult operator()(BladeArgs& a) const { return resolve_in_place(project, a.trackIDs); }
  EditResult operator()(ShowAngleArgs& a) const { return resolve_in_place(project, a.trackID); }
  EditResult operator()(MoveClipsArgs& a) const { return resolve_in_place(project, a.toTrackID); }
  EditResult operator()(AddTransitionArgs& a) const { return resolve_in_place(project, a.trackID); }
  // Every other command names no track, or names one that must be given by its identifier.
  template <class Other>
  EditResult operator()(Other&) const {
    // Overload resolution prefers the exact overloads above, so only command types without one
    // arrive here. A new command whose track may be given by name needs its own overload, or the
    // name reaches the operation unresolved.
    return {};
  }
};

}  // namespace

// Works on a copy, as the caller's command is const. If a reference fails, the copy is dropped
// with whatever was already rewritten in it, and only the error comes back.
Result<EditCommand, EditError> resolving_track_names(const EditCommand& command, const Project& project) {
  EditCommand resolved = command;
  TRY(std::visit(TrackReferences{project}, resolved.value));
  return resolved;
}

// Collects the clip identifiers written in the command itself, without looking at a project, so
// clips that an operation reaches by other means are not included. A command type outside the
// branches below gives an empty set.
IdSet clips_named_by(const EditCommand& command) {
  IdSet out;
  auto add = [&](const std::string& id) { out.insert(id); };
  auto add_all = [&](const std::vector<std::string>& ids) { out.insert(ids.begin(), ids.end()); };
  std::visit(
      [&](const auto& args) {
        using A = std::decay_t<decltype(args)>;
        // The decay matters: args is a const reference, and is_same would match none of these
        // plain types without it. Because the branches are if constexpr, clipIDs, leftClipID and
        // clipID are compiled only for the types that have them.
        if constexpr (std::is_same_v<A, RemoveClipsArgs> || std::is_same_v<A, MoveClipsArgs> ||
                      std::is_same_v<A, LinkArgs> || std::is_same_v<A, UnlinkArgs>) {
          add_all(args.clipIDs);
        } else if constexpr (std::is_same_v<A, BladeArgs>) {
          // The clip list of a blade is optional; when it is absent nothing is added, and the
          // result looks the same as for a command that names no clips.
          if (args.clipIDs) add_all(*args.clipIDs);
        } else if constexpr (std::is_same_v<A, RollArgs>) {
          // A roll names the clips on both sides of the cut, so both go in.
          add(args.leftClipID);
          add(args.rightClipID);
        } else if constexpr (std::is_same_v<A, JoinArgs> || std::is_same_v<A, TrimArgs> ||
                             std::is_same_v<A, SlipArgs> || std::is_same_v<A, SlideArgs> ||
                             std::is_same_v<A, SetSpeedArgs> || std::is_same_v<A, UpdateClipArgs> ||
                             std::is_same_v<A, AddEffectArgs> || std::is_same_v<A, UpdateEffectArgs> ||
                             std::is_same_v<A, RemoveEffectArgs> || std::is_same_v<A, MoveEffectArgs> ||
                             std::is_same_v<A, SetKeyframesArgs> || std::is_same_v<A, ZoomToRegionArgs>) {
          add(args.clipID);
        }
      },
      command.value);
  return out;
}

// The order of the steps matters: resolve, record the state before the change, run the operation,
// then tidy up. A failure in resolving leaves the project and context untouched, while a failure
// in the operation can leave both partly changed. A caller that needs all or nothing has to run
// this on a copy.
EditResult apply(const EditCommand& command, Project& project, EditContext& context) {
  const EditCommand resolved = TRY(resolving_track_names(command, project));

  // Taken before the operation, because reconcile needs to know how things stood before the
  // command changed the project.
  const transition_sounds::Anchors anchors = transition_sounds::anchors(project);
  // The named clips are used only by reconcile, together with the anchors, so they are not
  // gathered when there are no anchors.
  const IdSet named = anchors.empty() ? IdSet{} : clips_named_by(resolved);
  // The context can already hold identifiers from earlier commands of a batch. With 3 of them
  // present, identifiers this command appends start at index 3, and that is how reconcile can tell
  // them apart.
  const std::size_t created_before = context.created_ids.size();
  // Also cleared at the end, but a command that failed returned before that point and may have
  // left entries behind.
  context.sounds_placed.clear();
  // Recorded before the operation, while these backdrops still have their full length. try_emplace
  // keeps an entry that is already there, so a clip recorded by an earlier command in the batch is
  // not overwritten with its present state.
  for (Backdrop& backdrop : full_length_backdrops(project)) {
    // The key is a copy of its own, since the backdrop that holds the identifier is moved from in
    // the same call.
    std::string key = backdrop.clip_id;
    context.backdrops.try_emplace(std::move(key), std::move(backdrop));
  }
  // Reset for each command, so a true left by an earlier one in the batch is not taken for this
  // one's.
  context.time_opened = false;

  TRY(std::visit(Operation{project, context}, resolved.value));

  // Goes through every track of the three lists, not just those the command named. The test reads
  // through a const view, so mutable access is requested only for a track that has an overlap to
  // close. This comes before the steps below so that they work on the tracks' settled clip times.
  for (TrackList* list : {&project.videoTracks, &project.audioTracks, &project.lookTracks})
    for (std::size_t i = 0; i < list->size(); ++i)
      if (has_sub_millisecond_overlap(std::as_const(*list)[i])) close_sub_millisecond_overlaps((*list)[i]);
  // Reads the project after the change, with the backdrops recorded above at hand in the context.
  review_backdrops(project, context);
  // Combines the state from before the operation (anchors, named clips, identifier count) with the
  // project as it is now. It has to run before sounds_placed is cleared, or what the operation
  // noted there would be lost to it.
  transition_sounds::reconcile(project, anchors, named, created_before, context);
  context.sounds_placed.clear();
  // Last, so that the link groups are put in order for the clips as the operation and all the
  // follow-up steps left them.
  project.normalize_link_groups();
  return {};
}

}  // namespace corvelin::editing
