/*
 * Converts between command cases, their names and their positions by using the enum value as an
 * array index. The name table and the enum must therefore list the commands in the same order, and
 * a new command needs its place in both as well as a higher count. The tables are compile-time
 * constants, so lookups build nothing.
 */
#include "api/schema/command_case.h"

namespace corvelin {

namespace {

// clang-format off
constexpr std::array<std::string_view, kCommandCaseCount> kNames = {
  "updateProject", "updateSettings", "addTrack", "removeTrack", "moveTrack", "updateTrack", "addMedia", "updateMedia",
  "removeMedia", "placeMedia", "placeSynced", "insertClip", "removeClips", "rippleDeleteRange", "cutRanges",
  "closeGap", "insertTime", "moveTime", "insertTemplate", "addSectionCards", "fitSectionCards", "blade", "join",
  "joinThroughEdits", "showAngle", "trim", "roll", "slip", "slide", "holdFrame", "setSpeed", "moveClips",
  "updateClip", "link", "unlink", "applyLayout", "applyScenePreset", "setCaptionText", "setTranscriptWords",
  "zoomToRegion", "setFormatLayout", "adoptFormat", "addMotion", "addTransition", "updateTransition",
  "removeTransition", "addEffect", "updateEffect", "removeEffect", "moveEffect", "setKeyframes", "normalizeSpeech",
  "addMarker", "updateMarker", "removeMarker", "updateProduction", "setCanvasStyle", "setCanvas", "setDefaultLayout",
  "addLayoutRegion", "setLayoutRegion", "removeLayoutRegion", "applyLayoutPreset", "setProjectFade", "addZoom",
  "setZoom", "removeZoom", "zoomToWords", "setPointerStyle", "setClickRipples", "hidePointer", "setReframe",
  "setZoomFollow", "setMotionBlur", "setVisualTrack", "setScene",
};
// clang-format on

static_assert(index_of(CommandCase::setScene) + 1 == kCommandCaseCount, "one name per case");

// Casting each index works because the enum gives no explicit values, so its cases run from 0
// without gaps.
constexpr std::array<CommandCase, kCommandCaseCount> make_all() {
  std::array<CommandCase, kCommandCaseCount> out{};
  for (std::size_t i = 0; i < kCommandCaseCount; ++i) out[i] = static_cast<CommandCase>(i);
  return out;
}

constexpr std::array<CommandCase, kCommandCaseCount> kAll = make_all();

}  // namespace

// The reference is to a constant with static storage, so it stays valid for the whole program.
const std::array<CommandCase, kCommandCaseCount>& all_command_cases() { return kAll; }

std::string_view raw(CommandCase c) {
  // A value cast from outside the enum, such as 76, yields an empty view instead of reading past
  // the table.
  const std::size_t i = index_of(c);
  return i < kNames.size() ? kNames[i] : std::string_view();
}

// A linear scan in which the position of the match is itself the case: "placeMedia" is found at 9,
// which is CommandCase::placeMedia.
std::optional<CommandCase> command_case_from_raw(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<CommandCase>(i);
  return std::nullopt;
}

}  // namespace corvelin
