#pragma once
// The 76 edit command names the engine's API accepts, in the one fixed order of the command catalogue:
// entry n of the catalogue is the case with index n, and "Did you mean" suggestions are tried in this
// order. It is not the core's own order of its commands (which swaps joinThroughEdits and showAngle),
// so commands are matched to cases by name only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace corvelin {

// clang-format off
enum class CommandCase : std::uint8_t {
  updateProject, updateSettings, addTrack, removeTrack, moveTrack, updateTrack, addMedia, updateMedia, removeMedia,
  placeMedia, placeSynced, insertClip, removeClips, rippleDeleteRange, cutRanges, closeGap, insertTime, moveTime,
  insertTemplate, addSectionCards, fitSectionCards, blade, join, joinThroughEdits, showAngle, trim, roll, slip,
  slide, holdFrame, setSpeed, moveClips, updateClip, link, unlink, applyLayout, applyScenePreset, setCaptionText,
  setTranscriptWords, zoomToRegion, setFormatLayout, adoptFormat, addMotion, addTransition, updateTransition,
  removeTransition, addEffect, updateEffect, removeEffect, moveEffect, setKeyframes, normalizeSpeech, addMarker,
  updateMarker, removeMarker, updateProduction, setCanvasStyle, setCanvas, setDefaultLayout, addLayoutRegion,
  setLayoutRegion, removeLayoutRegion, applyLayoutPreset, setProjectFade, addZoom, setZoom, removeZoom, zoomToWords,
  setPointerStyle, setClickRipples, hidePointer, setReframe, setZoomFollow, setMotionBlur, setVisualTrack, setScene,
};
// clang-format on

inline constexpr std::size_t kCommandCaseCount = 76;

// Every case, in order.
const std::array<CommandCase, kCommandCaseCount>& all_command_cases();

// The command's name, such as "joinThroughEdits".
std::string_view raw(CommandCase c);

// The case whose name is exactly `name`: no trimming, no case folding, no aliases.
std::optional<CommandCase> command_case_from_raw(std::string_view name);

constexpr std::size_t index_of(CommandCase c) { return static_cast<std::size_t>(c); }

}  // namespace corvelin
