#pragma once
// One edit of a project: a closed choice of 76 commands, each with its arguments. As JSON a command is
// an object with the command's name as its single key and the argument object as its value:
//   {"blade": {"at": 12.5}}
// Decoding takes names byte for byte, reads the arguments in their fixed order (required and optional
// as the field readers do; a patch takes null as a value), ignores keys it does not know and fills no
// default. Encoding writes present arguments only, keys in byte order.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/commands/command_args.h"
#include "core/json/json_codec.h"

namespace corvelin {

// The alternatives in their fixed order; the position is the command's number.
// clang-format off
using EditCommandValue = std::variant<
    UpdateProjectArgs,
    UpdateSettingsArgs,
    AddTrackArgs,
    RemoveTrackArgs,
    MoveTrackArgs,
    UpdateTrackArgs,
    AddMediaArgs,
    UpdateMediaArgs,
    RemoveMediaArgs,
    PlaceMediaArgs,
    PlaceSyncedArgs,
    InsertClipArgs,
    RemoveClipsArgs,
    RippleDeleteRangeArgs,
    CutRangesArgs,
    CloseGapArgs,
    InsertTimeArgs,
    MoveTimeArgs,
    InsertTemplateArgs,
    AddSectionCardsArgs,
    FitSectionCardsArgs,
    BladeArgs,
    JoinArgs,
    ShowAngleArgs,
    JoinThroughEditsArgs,
    TrimArgs,
    RollArgs,
    SlipArgs,
    SlideArgs,
    HoldFrameArgs,
    SetSpeedArgs,
    MoveClipsArgs,
    UpdateClipArgs,
    LinkArgs,
    UnlinkArgs,
    ApplyLayoutArgs,
    ApplyScenePresetArgs,
    SetCaptionTextArgs,
    SetTranscriptWordsArgs,
    ZoomToRegionArgs,
    SetFormatLayoutArgs,
    AdoptFormatArgs,
    AddMotionArgs,
    AddTransitionArgs,
    UpdateTransitionArgs,
    RemoveTransitionArgs,
    AddEffectArgs,
    UpdateEffectArgs,
    RemoveEffectArgs,
    MoveEffectArgs,
    SetKeyframesArgs,
    NormalizeSpeechArgs,
    AddMarkerArgs,
    UpdateMarkerArgs,
    RemoveMarkerArgs,
    UpdateProductionArgs,
    SetCanvasStyleArgs,
    SetCanvasArgs,
    SetDefaultLayoutArgs,
    AddLayoutRegionArgs,
    SetLayoutRegionArgs,
    RemoveLayoutRegionArgs,
    ApplyLayoutPresetArgs,
    SetProjectFadeArgs,
    AddZoomArgs,
    SetZoomArgs,
    RemoveZoomArgs,
    ZoomToWordsArgs,
    SetPointerStyleArgs,
    SetClickRipplesArgs,
    HidePointerArgs,
    SetReframeArgs,
    SetZoomFollowArgs,
    SetMotionBlurArgs,
    SetVisualTrackArgs,
    SetSceneArgs>;
// clang-format on

template <class T, class Variant>
inline constexpr bool is_alternative_of = false;
template <class T, class... Alternatives>
inline constexpr bool is_alternative_of<T, std::variant<Alternatives...>> = (std::is_same_v<T, Alternatives> || ...);
// Whether T is one command's arguments.
template <class T>
concept is_edit_command_args = is_alternative_of<T, EditCommandValue>;

inline constexpr std::size_t kEditCommandCount = std::variant_size_v<EditCommandValue>;

// The JSON name of each command, by its number.
inline constexpr std::array<std::string_view, kEditCommandCount> kEditCommandNames = {
    "updateProject",
    "updateSettings",
    "addTrack",
    "removeTrack",
    "moveTrack",
    "updateTrack",
    "addMedia",
    "updateMedia",
    "removeMedia",
    "placeMedia",
    "placeSynced",
    "insertClip",
    "removeClips",
    "rippleDeleteRange",
    "cutRanges",
    "closeGap",
    "insertTime",
    "moveTime",
    "insertTemplate",
    "addSectionCards",
    "fitSectionCards",
    "blade",
    "join",
    "showAngle",
    "joinThroughEdits",
    "trim",
    "roll",
    "slip",
    "slide",
    "holdFrame",
    "setSpeed",
    "moveClips",
    "updateClip",
    "link",
    "unlink",
    "applyLayout",
    "applyScenePreset",
    "setCaptionText",
    "setTranscriptWords",
    "zoomToRegion",
    "setFormatLayout",
    "adoptFormat",
    "addMotion",
    "addTransition",
    "updateTransition",
    "removeTransition",
    "addEffect",
    "updateEffect",
    "removeEffect",
    "moveEffect",
    "setKeyframes",
    "normalizeSpeech",
    "addMarker",
    "updateMarker",
    "removeMarker",
    "updateProduction",
    "setCanvasStyle",
    "setCanvas",
    "setDefaultLayout",
    "addLayoutRegion",
    "setLayoutRegion",
    "removeLayoutRegion",
    "applyLayoutPreset",
    "setProjectFade",
    "addZoom",
    "setZoom",
    "removeZoom",
    "zoomToWords",
    "setPointerStyle",
    "setClickRipples",
    "hidePointer",
    "setReframe",
    "setZoomFollow",
    "setMotionBlur",
    "setVisualTrack",
    "setScene",
};

// Copying, moving, destroying and comparing the variant instantiate code for every alternative; that is done
// once, in edit_command.cpp and edit_command_copy.cpp, not in every file that passes commands around.
struct EditCommand {
  EditCommandValue value;

  EditCommand();
  EditCommand(EditCommandValue command);
  // One command's arguments, such as `EditCommand{BladeArgs{.at = 12.5}}`.
  template <class Args>
    requires is_edit_command_args<std::remove_cvref_t<Args>>
  EditCommand(Args&& args) : value(std::in_place_type<std::remove_cvref_t<Args>>, std::forward<Args>(args)) {}
  EditCommand(const EditCommand& other);
  EditCommand(EditCommand&& other) noexcept;
  EditCommand& operator=(const EditCommand& other);
  EditCommand& operator=(EditCommand&& other) noexcept;
  ~EditCommand();

  std::size_t index() const { return value.index(); }
  // The command's JSON name, such as "blade".
  std::string_view name() const { return kEditCommandNames[value.index()]; }

  friend bool operator==(const EditCommand& a, const EditCommand& b);
};

// The number of the command whose JSON name is `name` (compared byte for byte), or none.
std::optional<std::size_t> edit_command_index(std::string_view name);

template <>
struct JsonCodec<EditCommand> {
  static Result<EditCommand, DecodeError> read(const Json& j);
  static Json write(const EditCommand& command);
};

}  // namespace corvelin
