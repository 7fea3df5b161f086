/*
 * Lists, for each edit command's argument struct, which JSON key belongs to which member, as
 * compile-time tables with no running code of their own. read_command and write_command in
 * command_codec.h pick a table by the struct, unpack its tuple with std::apply and pass the rows
 * one by one to read_field or write_field. The same table serves both directions, so a key edited
 * here changes reading and writing together. A command's number comes from its place in the
 * EditCommandValue variant, not from the order of the tables here. Making a codec for a struct
 * that has no table fails at compile time.
 */
#pragma once
// The argument keys of every edit command in the order they are read, each tied to its member. An
// argument held in a std::optional is read with the optional-field reader and written only when
// present; any other is required. The command codec is one generic reader and writer over these lists.

#include <string_view>
#include <tuple>

#include "core/commands/command_args.h"

namespace corvelin {

// One row of a table. Rows for members of different types are themselves different types, which is
// why a table is a std::tuple walked with std::apply and not an array walked with a loop.
template <class Args, class Member>
struct ArgField {
  // Views the string literal written in the row without copying it. Literals live as long as the
  // program, so the view stays valid; a key taken from a temporary string would not.
  std::string_view key;
  // Names a place in the struct, not a value. The codec joins it to one command's arguments with
  // args.*field.member, which gives a writable member while reading and a const one while writing.
  Member Args::*member;
};
// Works out both types from the member pointer, so rows need no template arguments. Taking const
// char* lets a literal of any length decay to a pointer, which then initialises the string_view.
// For a member inherited from a base struct, Args is deduced as the base, and the row still
// applies to an object of the derived struct.
template <class Args, class Member>
ArgField(const char*, Member Args::*) -> ArgField<Args, Member>;

// Specialised for every argument struct with `static constexpr std::tuple fields`.
template <class Args>
struct ArgFields;

template <>
struct ArgFields<UpdateProjectArgs> {
  // A static constexpr member is implicitly inline, so several source files can include this table
  // without clashing definitions. Renaming the struct's member needs just the pointer changed;
  // changing the string changes the JSON that is accepted and produced.
  static constexpr std::tuple fields{ArgField{"patch", &UpdateProjectArgs::patch}};
};

template <>
struct ArgFields<UpdateSettingsArgs> {
  static constexpr std::tuple fields{ArgField{"patch", &UpdateSettingsArgs::patch}};
};

template <>
struct ArgFields<AddTrackArgs> {
  // A new argument needs one row here and no codec change, provided Obj can read the member's type
  // and ObjOut can write it. Making a member std::optional, or no longer so, changes how its key
  // is treated without touching the row.
  static constexpr std::tuple fields{
      ArgField{"kind", &AddTrackArgs::kind},
      ArgField{"name", &AddTrackArgs::name},
      ArgField{"index", &AddTrackArgs::index},
      ArgField{"id", &AddTrackArgs::id},
      ArgField{"rippleMode", &AddTrackArgs::rippleMode},
  };
};

template <>
struct ArgFields<RemoveTrackArgs> {
  static constexpr std::tuple fields{ArgField{"trackID", &RemoveTrackArgs::trackID}};
};

template <>
struct ArgFields<MoveTrackArgs> {
  static constexpr std::tuple fields{
      ArgField{"trackID", &MoveTrackArgs::trackID},
      ArgField{"index", &MoveTrackArgs::index},
  };
};

template <>
struct ArgFields<UpdateTrackArgs> {
  // The patch is one argument to this table, whatever it holds. An error found while decoding
  // inside it comes back as the failure of this row, after trackID has been read.
  static constexpr std::tuple fields{
      ArgField{"trackID", &UpdateTrackArgs::trackID},
      ArgField{"patch", &UpdateTrackArgs::patch},
  };
};

template <>
struct ArgFields<AddMediaArgs> {
  static constexpr std::tuple fields{ArgField{"item", &AddMediaArgs::item}};
};

template <>
struct ArgFields<UpdateMediaArgs> {
  static constexpr std::tuple fields{
      ArgField{"mediaID", &UpdateMediaArgs::mediaID},
      ArgField{"patch", &UpdateMediaArgs::patch},
  };
};

template <>
struct ArgFields<RemoveMediaArgs> {
  static constexpr std::tuple fields{ArgField{"mediaID", &RemoveMediaArgs::mediaID}};
};

template <>
struct ArgFields<PlaceMediaArgs> {
  // The longest table, and a good one to trace. If mode fails to decode, mediaIDs, at, sourceStart
  // and duration are already stored, the six keys after mode are not looked at, and read_command
  // returns the error and drops the half-filled arguments.
  static constexpr std::tuple fields{
      ArgField{"mediaIDs", &PlaceMediaArgs::mediaIDs},
      ArgField{"at", &PlaceMediaArgs::at},
      ArgField{"sourceStart", &PlaceMediaArgs::sourceStart},
      ArgField{"duration", &PlaceMediaArgs::duration},
      ArgField{"mode", &PlaceMediaArgs::mode},
      ArgField{"videoTrackID", &PlaceMediaArgs::videoTrackID},
      ArgField{"audioTrackID", &PlaceMediaArgs::audioTrackID},
      ArgField{"includeAudio", &PlaceMediaArgs::includeAudio},
      ArgField{"anchor", &PlaceMediaArgs::anchor},
      ArgField{"pop", &PlaceMediaArgs::pop},
      ArgField{"speed", &PlaceMediaArgs::speed},
  };
};

template <>
struct ArgFields<PlaceSyncedArgs> {
  // Ends the first family: with families starting at 0 and 11, this command has number 10 and
  // takes the last of the 11 slots in that family's reader and writer arrays.
  static constexpr std::tuple fields{
      ArgField{"mediaID", &PlaceSyncedArgs::mediaID},
      ArgField{"trackID", &PlaceSyncedArgs::trackID},
  };
};

// The static_assert in command_codec.h pins this struct to variant alternative 11, the start of
// the timeline family. Adding a command before it in the variant means raising that constant and
// the later ones too.
template <>
struct ArgFields<InsertClipArgs> {
  static constexpr std::tuple fields{
      ArgField{"trackID", &InsertClipArgs::trackID},
      ArgField{"clip", &InsertClipArgs::clip},
      ArgField{"mode", &InsertClipArgs::mode},
  };
};

template <>
struct ArgFields<RemoveClipsArgs> {
  static constexpr std::tuple fields{
      ArgField{"clipIDs", &RemoveClipsArgs::clipIDs},
      ArgField{"ripple", &RemoveClipsArgs::ripple},
      ArgField{"includeLinked", &RemoveClipsArgs::includeLinked},
  };
};

template <>
struct ArgFields<RippleDeleteRangeArgs> {
  // Takes one range, while CutRangesArgs below takes its list under the separate key ranges. The
  // keys differ by a single letter, so JSON written for one command does not fit the other.
  static constexpr std::tuple fields{
      ArgField{"range", &RippleDeleteRangeArgs::range},
      ArgField{"trackIDs", &RippleDeleteRangeArgs::trackIDs},
  };
};

template <>
struct ArgFields<CutRangesArgs> {
  static constexpr std::tuple fields{
      ArgField{"ranges", &CutRangesArgs::ranges},
      ArgField{"trackIDs", &CutRangesArgs::trackIDs},
  };
};

template <>
struct ArgFields<CloseGapArgs> {
  static constexpr std::tuple fields{
      ArgField{"trackID", &CloseGapArgs::trackID},
      ArgField{"at", &CloseGapArgs::at},
  };
};

template <>
struct ArgFields<InsertTimeArgs> {
  static constexpr std::tuple fields{
      ArgField{"at", &InsertTimeArgs::at},
      ArgField{"duration", &InsertTimeArgs::duration},
      ArgField{"trackIDs", &InsertTimeArgs::trackIDs},
  };
};

template <>
struct ArgFields<MoveTimeArgs> {
  // Unlike the time commands around it, this one has no trackIDs key.
  static constexpr std::tuple fields{
      ArgField{"range", &MoveTimeArgs::range},
      ArgField{"to", &MoveTimeArgs::to},
  };
};

template <>
struct ArgFields<InsertTemplateArgs> {
  // The key and the member differ here because template is a reserved word in C++ and cannot name
  // a member. The JSON side keeps the plain word, so the two must not be brought into line by
  // editing the string.
  static constexpr std::tuple fields{
      ArgField{"template", &InsertTemplateArgs::template_name},
      ArgField{"at", &InsertTemplateArgs::at},
      ArgField{"values", &InsertTemplateArgs::values},
      ArgField{"mode", &InsertTemplateArgs::mode},
  };
};

template <>
struct ArgFields<AddSectionCardsArgs> {
  // Rows set two to a line are still read left to right and then down: markerIDs, trackID,
  // duration, kicker, mode, soundIn, soundOut, cuts. Realigning the columns must keep that
  // sequence, as it decides which error is reported first.
  static constexpr std::tuple fields{
      ArgField{"markerIDs", &AddSectionCardsArgs::markerIDs}, ArgField{"trackID", &AddSectionCardsArgs::trackID},
      ArgField{"duration", &AddSectionCardsArgs::duration},   ArgField{"kicker", &AddSectionCardsArgs::kicker},
      ArgField{"mode", &AddSectionCardsArgs::mode},           ArgField{"soundIn", &AddSectionCardsArgs::soundIn},
      ArgField{"soundOut", &AddSectionCardsArgs::soundOut},   ArgField{"cuts", &AddSectionCardsArgs::cuts},
  };
};

template <>
struct ArgFields<FitSectionCardsArgs> {
  static constexpr std::tuple fields{ArgField{"clipIDs", &FitSectionCardsArgs::clipIDs}};
};

template <>
struct ArgFields<BladeArgs> {
  // Each key is decoded by itself; the codec does not compare trackIDs with clipIDs or require one
  // in place of the other.
  static constexpr std::tuple fields{
      ArgField{"at", &BladeArgs::at},
      ArgField{"trackIDs", &BladeArgs::trackIDs},
      ArgField{"clipIDs", &BladeArgs::clipIDs},
  };
};

template <>
struct ArgFields<JoinArgs> {
  static constexpr std::tuple fields{ArgField{"clipID", &JoinArgs::clipID}};
};

template <>
struct ArgFields<ShowAngleArgs> {
  static constexpr std::tuple fields{
      ArgField{"range", &ShowAngleArgs::range},
      ArgField{"trackID", &ShowAngleArgs::trackID},
  };
};

template <>
struct ArgFields<JoinThroughEditsArgs> {
  static constexpr std::tuple fields{ArgField{"range", &JoinThroughEditsArgs::range}};
};

template <>
struct ArgFields<TrimArgs> {
  // The key to is a position argument of its own here, while RollArgs, SlipArgs and SlideArgs
  // carry delta instead.
  static constexpr std::tuple fields{
      ArgField{"clipID", &TrimArgs::clipID},
      ArgField{"edge", &TrimArgs::edge},
      ArgField{"to", &TrimArgs::to},
      ArgField{"ripple", &TrimArgs::ripple},
      ArgField{"includeLinked", &TrimArgs::includeLinked},
  };
};

template <>
struct ArgFields<RollArgs> {
  // The compiler checks that each member exists, not that the key beside it matches. Crossing the
  // left and right pointers would still compile if both members have the same type, and would swap
  // the two clips on reading and on writing alike, so a round trip would not show it.
  static constexpr std::tuple fields{
      ArgField{"leftClipID", &RollArgs::leftClipID},
      ArgField{"rightClipID", &RollArgs::rightClipID},
      ArgField{"delta", &RollArgs::delta},
  };
};

template <>
struct ArgFields<SlipArgs> {
  static constexpr std::tuple fields{
      ArgField{"clipID", &SlipArgs::clipID},
      ArgField{"delta", &SlipArgs::delta},
      ArgField{"includeLinked", &SlipArgs::includeLinked},
  };
};

template <>
struct ArgFields<SlideArgs> {
  static constexpr std::tuple fields{
      ArgField{"clipID", &SlideArgs::clipID},
      ArgField{"delta", &SlideArgs::delta},
  };
};

template <>
struct ArgFields<HoldFrameArgs> {
  static constexpr std::tuple fields{
      ArgField{"clipID", &HoldFrameArgs::clipID},
      ArgField{"range", &HoldFrameArgs::range},
  };
};

template <>
struct ArgFields<SetSpeedArgs> {
  static constexpr std::tuple fields{
      ArgField{"clipID", &SetSpeedArgs::clipID},
      ArgField{"speed", &SetSpeedArgs::speed},
      ArgField{"ripple", &SetSpeedArgs::ripple},
      ArgField{"includeLinked", &SetSpeedArgs::includeLinked},
  };
};

template <>
struct ArgFields<MoveClipsArgs> {
  // Read in the order clipIDs, delta, toTrackID, includeLinked, mode.
  static constexpr std::tuple fields{
      ArgField{"clipIDs", &MoveClipsArgs::clipIDs},     ArgField{"delta", &MoveClipsArgs::delta},
      ArgField{"toTrackID", &MoveClipsArgs::toTrackID}, ArgField{"includeLinked", &MoveClipsArgs::includeLinked},
      ArgField{"mode", &MoveClipsArgs::mode},
  };
};

template <>
struct ArgFields<UpdateClipArgs> {
  static constexpr std::tuple fields{
      ArgField{"clipID", &UpdateClipArgs::clipID},
      ArgField{"patch", &UpdateClipArgs::patch},
  };
};

template <>
struct ArgFields<LinkArgs> {
  static constexpr std::tuple fields{ArgField{"clipIDs", &LinkArgs::clipIDs}};
};

template <>
struct ArgFields<UnlinkArgs> {
  // Same single key as LinkArgs, so the JSON arguments alone do not tell the two commands apart;
  // the command's number does. This is number 34, the last of the timeline family, at slot 34 - 11
  // = 23.
  static constexpr std::tuple fields{ArgField{"clipIDs", &UnlinkArgs::clipIDs}};
};

template <>
struct ArgFields<ApplyLayoutArgs> {
  // Starts the family at number 35, so its reader sits at slot 35 - 35 = 0.
  static constexpr std::tuple fields{
      ArgField{"clipIDs", &ApplyLayoutArgs::clipIDs},
      ArgField{"preset", &ApplyLayoutArgs::preset},
  };
};

template <>
struct ArgFields<ApplyScenePresetArgs> {
  // The order is the reverse of ApplyLayoutArgs. When both arguments are malformed, this command
  // reports preset, while ApplyLayoutArgs reports clipIDs.
  static constexpr std::tuple fields{
      ArgField{"preset", &ApplyScenePresetArgs::preset},
      ArgField{"clipIDs", &ApplyScenePresetArgs::clipIDs},
  };
};

template <>
struct ArgFields<SetCaptionTextArgs> {
  static constexpr std::tuple fields{
      ArgField{"clipID", &SetCaptionTextArgs::clipID},
      ArgField{"text", &SetCaptionTextArgs::text},
  };
};

template <>
struct ArgFields<SetTranscriptWordsArgs> {
  // The span is given as two separate arguments, start and end, not as the single range object
  // many other commands use. Each can therefore fail to decode separately.
  static constexpr std::tuple fields{
      ArgField{"media", &SetTranscriptWordsArgs::media},
      ArgField{"start", &SetTranscriptWordsArgs::start},
      ArgField{"end", &SetTranscriptWordsArgs::end},
      ArgField{"text", &SetTranscriptWordsArgs::text},
  };
};

template <>
struct ArgFields<ZoomToRegionArgs> {
  static constexpr std::tuple fields{
      ArgField{"clipID", &ZoomToRegionArgs::clipID},
      ArgField{"rect", &ZoomToRegionArgs::rect},
      ArgField{"at", &ZoomToRegionArgs::at},
      ArgField{"duration", &ZoomToRegionArgs::duration},
  };
};

template <>
struct ArgFields<SetFormatLayoutArgs> {
  static constexpr std::tuple fields{
      ArgField{"clipIDs", &SetFormatLayoutArgs::clipIDs},
      ArgField{"format", &SetFormatLayoutArgs::format},
      ArgField{"slot", &SetFormatLayoutArgs::slot},
      ArgField{"cutout", &SetFormatLayoutArgs::cutout},
  };
};

template <>
struct ArgFields<AdoptFormatArgs> {
  static constexpr std::tuple fields{ArgField{"format", &AdoptFormatArgs::format}};
};

template <>
struct ArgFields<AddMotionArgs> {
  static constexpr std::tuple fields{
      ArgField{"clipIDs", &AddMotionArgs::clipIDs},
      ArgField{"style", &AddMotionArgs::style},
      ArgField{"amount", &AddMotionArgs::amount},
  };
};

template <>
struct ArgFields<AddTransitionArgs> {
  // The transition travels whole under one key, with sound beside it as an argument of the command
  // and not as a part of the transition.
  static constexpr std::tuple fields{
      ArgField{"trackID", &AddTransitionArgs::trackID},
      ArgField{"transition", &AddTransitionArgs::transition},
      ArgField{"sound", &AddTransitionArgs::sound},
  };
};

template <>
struct ArgFields<UpdateTransitionArgs> {
  static constexpr std::tuple fields{
      ArgField{"transitionID", &UpdateTransitionArgs::transitionID},
      ArgField{"patch", &UpdateTransitionArgs::patch},
  };
};

template <>
struct ArgFields<RemoveTransitionArgs> {
  static constexpr std::tuple fields{ArgField{"transitionID", &RemoveTransitionArgs::transitionID}};
};

template <>
struct ArgFields<AddEffectArgs> {
  static constexpr std::tuple fields{
      ArgField{"clipID", &AddEffectArgs::clipID},
      ArgField{"effect", &AddEffectArgs::effect},
      ArgField{"index", &AddEffectArgs::index},
  };
};

template <>
struct ArgFields<UpdateEffectArgs> {
  // Two identifiers come before the patch, so a malformed clipID or effectID is reported ahead of
  // any problem inside the patch.
  static constexpr std::tuple fields{
      ArgField{"clipID", &UpdateEffectArgs::clipID},
      ArgField{"effectID", &UpdateEffectArgs::effectID},
      ArgField{"patch", &UpdateEffectArgs::patch},
  };
};

template <>
struct ArgFields<RemoveEffectArgs> {
  static constexpr std::tuple fields{
      ArgField{"clipID", &RemoveEffectArgs::clipID},
      ArgField{"effectID", &RemoveEffectArgs::effectID},
  };
};

template <>
struct ArgFields<MoveEffectArgs> {
  static constexpr std::tuple fields{
      ArgField{"clipID", &MoveEffectArgs::clipID},
      ArgField{"effectID", &MoveEffectArgs::effectID},
      ArgField{"index", &MoveEffectArgs::index},
  };
};

template <>
struct ArgFields<SetKeyframesArgs> {
  static constexpr std::tuple fields{
      ArgField{"clipID", &SetKeyframesArgs::clipID},
      ArgField{"parameter", &SetKeyframesArgs::parameter},
      ArgField{"keyframes", &SetKeyframesArgs::keyframes},
  };
};

template <>
struct ArgFields<NormalizeSpeechArgs> {
  // Number 51, the last of its family, at slot 51 - 35 = 16.
  static constexpr std::tuple fields{ArgField{"measured", &NormalizeSpeechArgs::measured}};
};

template <>
struct ArgFields<AddMarkerArgs> {
  // Pinned by the static_assert to alternative 52, where the last family begins. That family runs
  // up to kEditCommandCount, so commands appended at the end of the variant join it without moving
  // a boundary.
  static constexpr std::tuple fields{ArgField{"marker", &AddMarkerArgs::marker}};
};

template <>
struct ArgFields<UpdateMarkerArgs> {
  static constexpr std::tuple fields{
      ArgField{"markerID", &UpdateMarkerArgs::markerID},
      ArgField{"patch", &UpdateMarkerArgs::patch},
  };
};

template <>
struct ArgFields<RemoveMarkerArgs> {
  static constexpr std::tuple fields{ArgField{"markerID", &RemoveMarkerArgs::markerID}};
};

template <>
struct ArgFields<UpdateProductionArgs> {
  static constexpr std::tuple fields{
      ArgField{"scripts", &UpdateProductionArgs::scripts},
      ArgField{"takes", &UpdateProductionArgs::takes},
      ArgField{"removeTakes", &UpdateProductionArgs::removeTakes},
  };
};

template <>
struct ArgFields<SetCanvasStyleArgs> {
  static constexpr std::tuple fields{
      ArgField{"patch", &SetCanvasStyleArgs::patch},
      ArgField{"format", &SetCanvasStyleArgs::format},
  };
};

template <>
struct ArgFields<SetCanvasArgs> {
  static constexpr std::tuple fields{ArgField{"aspect", &SetCanvasArgs::aspect}};
};

template <>
struct ArgFields<SetDefaultLayoutArgs> {
  static constexpr std::tuple fields{
      ArgField{"preset", &SetDefaultLayoutArgs::preset},
      ArgField{"arrangement", &SetDefaultLayoutArgs::arrangement},
      ArgField{"format", &SetDefaultLayoutArgs::format},
  };
};

template <>
struct ArgFields<AddLayoutRegionArgs> {
  // Carries an id for the new region, which SetLayoutRegionArgs below replaces with a leading
  // clipID. The other five keys are shared by both tables, so a change to one of them usually
  // concerns both.
  static constexpr std::tuple fields{
      ArgField{"range", &AddLayoutRegionArgs::range},
      ArgField{"preset", &AddLayoutRegionArgs::preset},
      ArgField{"arrangement", &AddLayoutRegionArgs::arrangement},
      ArgField{"transition", &AddLayoutRegionArgs::transition},
      ArgField{"id", &AddLayoutRegionArgs::id},
      ArgField{"kind", &AddLayoutRegionArgs::kind},
  };
};

template <>
struct ArgFields<SetLayoutRegionArgs> {
  static constexpr std::tuple fields{
      ArgField{"clipID", &SetLayoutRegionArgs::clipID},
      ArgField{"range", &SetLayoutRegionArgs::range},
      ArgField{"preset", &SetLayoutRegionArgs::preset},
      ArgField{"arrangement", &SetLayoutRegionArgs::arrangement},
      ArgField{"transition", &SetLayoutRegionArgs::transition},
      ArgField{"kind", &SetLayoutRegionArgs::kind},
  };
};

template <>
struct ArgFields<RemoveLayoutRegionArgs> {
  static constexpr std::tuple fields{ArgField{"clipIDs", &RemoveLayoutRegionArgs::clipIDs}};
};

template <>
struct ArgFields<ApplyLayoutPresetArgs> {
  static constexpr std::tuple fields{
      ArgField{"preset", &ApplyLayoutPresetArgs::preset},
      ArgField{"range", &ApplyLayoutPresetArgs::range},
      ArgField{"words", &ApplyLayoutPresetArgs::words},
      ArgField{"transition", &ApplyLayoutPresetArgs::transition},
  };
};

template <>
struct ArgFields<SetProjectFadeArgs> {
  static constexpr std::tuple fields{
      ArgField{"fadeIn", &SetProjectFadeArgs::fadeIn},
      ArgField{"fadeOut", &SetProjectFadeArgs::fadeOut},
  };
};

template <>
struct ArgFields<AddZoomArgs> {
  // Reading goes across each line before the next: range, target, level, center, rect, rampIn,
  // rampOut, follow, id. SetZoomArgs has the same keys in the same order, except that clipID comes
  // first and id is absent.
  static constexpr std::tuple fields{
      ArgField{"range", &AddZoomArgs::range},     ArgField{"target", &AddZoomArgs::target},
      ArgField{"level", &AddZoomArgs::level},     ArgField{"center", &AddZoomArgs::center},
      ArgField{"rect", &AddZoomArgs::rect},       ArgField{"rampIn", &AddZoomArgs::rampIn},
      ArgField{"rampOut", &AddZoomArgs::rampOut}, ArgField{"follow", &AddZoomArgs::follow},
      ArgField{"id", &AddZoomArgs::id},
  };
};

template <>
struct ArgFields<SetZoomArgs> {
  static constexpr std::tuple fields{
      ArgField{"clipID", &SetZoomArgs::clipID}, ArgField{"range", &SetZoomArgs::range},
      ArgField{"target", &SetZoomArgs::target}, ArgField{"level", &SetZoomArgs::level},
      ArgField{"center", &SetZoomArgs::center}, ArgField{"rect", &SetZoomArgs::rect},
      ArgField{"rampIn", &SetZoomArgs::rampIn}, ArgField{"rampOut", &SetZoomArgs::rampOut},
      ArgField{"follow", &SetZoomArgs::follow},
  };
};

template <>
struct ArgFields<RemoveZoomArgs> {
  static constexpr std::tuple fields{ArgField{"clipIDs", &RemoveZoomArgs::clipIDs}};
};

template <>
struct ArgFields<ZoomToWordsArgs> {
  // The order differs from AddZoomArgs: rect, level and center come before target, and range is
  // last. If level and target are both malformed, this command reports level, while AddZoomArgs
  // reports target.
  static constexpr std::tuple fields{
      ArgField{"words", &ZoomToWordsArgs::words},     ArgField{"rect", &ZoomToWordsArgs::rect},
      ArgField{"level", &ZoomToWordsArgs::level},     ArgField{"center", &ZoomToWordsArgs::center},
      ArgField{"target", &ZoomToWordsArgs::target},   ArgField{"rampIn", &ZoomToWordsArgs::rampIn},
      ArgField{"rampOut", &ZoomToWordsArgs::rampOut}, ArgField{"range", &ZoomToWordsArgs::range},
  };
};

template <>
struct ArgFields<SetPointerStyleArgs> {
  // The reset argument is read like any other and does not stop the keys before it from being
  // decoded, so a malformed scale still fails a command that also asks for reset.
  static constexpr std::tuple fields{
      ArgField{"clipIDs", &SetPointerStyleArgs::clipIDs},
      ArgField{"scale", &SetPointerStyleArgs::scale},
      ArgField{"smoothing", &SetPointerStyleArgs::smoothing},
      ArgField{"hidesWhenIdle", &SetPointerStyleArgs::hidesWhenIdle},
      ArgField{"hidden", &SetPointerStyleArgs::hidden},
      ArgField{"reset", &SetPointerStyleArgs::reset},
  };
};

template <>
struct ArgFields<SetClickRipplesArgs> {
  static constexpr std::tuple fields{
      ArgField{"clipIDs", &SetClickRipplesArgs::clipIDs}, ArgField{"enabled", &SetClickRipplesArgs::enabled},
      ArgField{"style", &SetClickRipplesArgs::style},     ArgField{"color", &SetClickRipplesArgs::color},
      ArgField{"reset", &SetClickRipplesArgs::reset},
  };
};

template <>
struct ArgFields<HidePointerArgs> {
  static constexpr std::tuple fields{
      ArgField{"range", &HidePointerArgs::range},
      ArgField{"hidden", &HidePointerArgs::hidden},
  };
};

template <>
struct ArgFields<SetReframeArgs> {
  // Read across, then down: mode, format, follow, smoothing, deadZone, comfortWidening, reset.
  static constexpr std::tuple fields{
      ArgField{"mode", &SetReframeArgs::mode},         ArgField{"format", &SetReframeArgs::format},
      ArgField{"follow", &SetReframeArgs::follow},     ArgField{"smoothing", &SetReframeArgs::smoothing},
      ArgField{"deadZone", &SetReframeArgs::deadZone}, ArgField{"comfortWidening", &SetReframeArgs::comfortWidening},
      ArgField{"reset", &SetReframeArgs::reset},
  };
};

template <>
struct ArgFields<SetZoomFollowArgs> {
  static constexpr std::tuple fields{
      ArgField{"clipIDs", &SetZoomFollowArgs::clipIDs},
      ArgField{"follow", &SetZoomFollowArgs::follow},
      ArgField{"smoothing", &SetZoomFollowArgs::smoothing},
  };
};

template <>
struct ArgFields<SetMotionBlurArgs> {
  static constexpr std::tuple fields{
      ArgField{"amount", &SetMotionBlurArgs::amount},
      ArgField{"reset", &SetMotionBlurArgs::reset},
  };
};

template <>
struct ArgFields<SetVisualTrackArgs> {
  // Refers to the track through name; unlike MoveTrackArgs and UpdateTrackArgs, it has no trackID
  // key.
  static constexpr std::tuple fields{ArgField{"name", &SetVisualTrackArgs::name}};
};

template <>
struct ArgFields<SetSceneArgs> {
  // Belongs to the last command, number 75 of the 76, which lands at slot 75 - 52 = 23 of its
  // family's arrays.
  static constexpr std::tuple fields{
      ArgField{"camera", &SetSceneArgs::camera},
      ArgField{"screen", &SetSceneArgs::screen},
  };
};

}  // namespace corvelin
