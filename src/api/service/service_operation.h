/*
 * Ties each operation to its wire name in one compile-time table, and derives the rest from it:
 * raw goes from the enumerator to the name, from_raw goes from a received name back to the
 * enumerator, and count is the number of rows. The enum and the table are separate lists, so a new
 * operation has to be entered in both, at the same place, to keep the catalogue order. There is no
 * run-time state and nothing to set up before the lookups are used.
 */
#pragma once
// The engine service's operations by their wire names: the last path segment of POST /v1/{name}, the name
// agents and the command-line tool use, and the name under which a call is noted. Listed in catalogue
// order, the order used wherever all of them are listed.

#include <optional>
#include <string_view>

#include "core/json/enum_words.h"

namespace corvelin {

// clang-format off
enum class ServiceOperation {
  // The values are implicit and follow the position, from 0 for status to 66 for pageCapture, so
  // inserting an operation in the middle shifts the number of those after it. Only the wire name
  // is independent of the position. short_ and export_ carry an underscore because the bare words
  // are C++ keywords; their wire names are "short" and "export".
  status, media, timeline, transcript, search, pauses, tighten, join, captions, short_, cards, apply, undo, redo,
  history, validate, frame, frames, screenshot, clip, export_, loudness, watch, effects, archive, relink, check,
  comments, sync, wait, transcribe, diff, restore, clips, keyframes, review, script, takes, cues, offScript,
  keepBestTakes, cutOffScript, bakeLook, importMedia, visuals, visualsAdd, visualsUpdate, setDepth, swapAlternate,
  acceptAlternate, proposeGeneration, autoZoom, voiceChain, kitSave, kitApply, kitUpdate, kitDraft, graphicsList,
  addGraphic, updateGraphic, applyCameraMove, templateSave, templateList, templateRename, templateDelete,
  setTranscriptWords, pageCapture,
};
// clang-format on

template <>
struct EnumWords<ServiceOperation> {
  using O = ServiceOperation;
  // The members here are compile-time constants that the generic word lookups read. The array
  // deduces its length from its rows, so adding a row needs no size to be updated. Each name
  // should occur once, or from_raw could give only one of the operations sharing it.
  static constexpr std::string_view type_name = "ServiceOperation";
  // clang-format off
  static constexpr std::array words = {
      EnumWord<O>{O::status, "status"}, EnumWord<O>{O::media, "media"}, EnumWord<O>{O::timeline, "timeline"},
      EnumWord<O>{O::transcript, "transcript"}, EnumWord<O>{O::search, "search"}, EnumWord<O>{O::pauses, "pauses"},
      EnumWord<O>{O::tighten, "tighten"}, EnumWord<O>{O::join, "join"}, EnumWord<O>{O::captions, "captions"},
      EnumWord<O>{O::short_, "short"}, EnumWord<O>{O::cards, "cards"}, EnumWord<O>{O::apply, "apply"},
      EnumWord<O>{O::undo, "undo"}, EnumWord<O>{O::redo, "redo"}, EnumWord<O>{O::history, "history"},
      EnumWord<O>{O::validate, "validate"}, EnumWord<O>{O::frame, "frame"}, EnumWord<O>{O::frames, "frames"},
      EnumWord<O>{O::screenshot, "screenshot"}, EnumWord<O>{O::clip, "clip"}, EnumWord<O>{O::export_, "export"},
      EnumWord<O>{O::loudness, "loudness"}, EnumWord<O>{O::watch, "watch"}, EnumWord<O>{O::effects, "effects"},
      EnumWord<O>{O::archive, "archive"}, EnumWord<O>{O::relink, "relink"}, EnumWord<O>{O::check, "check"},
      EnumWord<O>{O::comments, "comments"}, EnumWord<O>{O::sync, "sync"}, EnumWord<O>{O::wait, "wait"},
      EnumWord<O>{O::transcribe, "transcribe"}, EnumWord<O>{O::diff, "diff"}, EnumWord<O>{O::restore, "restore"},
      EnumWord<O>{O::clips, "clips"}, EnumWord<O>{O::keyframes, "keyframes"}, EnumWord<O>{O::review, "review"},
      EnumWord<O>{O::script, "script"}, EnumWord<O>{O::takes, "takes"}, EnumWord<O>{O::cues, "cues"},
      EnumWord<O>{O::offScript, "offScript"}, EnumWord<O>{O::keepBestTakes, "keepBestTakes"},
      EnumWord<O>{O::cutOffScript, "cutOffScript"}, EnumWord<O>{O::bakeLook, "bakeLook"},
      EnumWord<O>{O::importMedia, "importMedia"}, EnumWord<O>{O::visuals, "visuals"},
      EnumWord<O>{O::visualsAdd, "visualsAdd"}, EnumWord<O>{O::visualsUpdate, "visualsUpdate"},
      EnumWord<O>{O::setDepth, "setDepth"}, EnumWord<O>{O::swapAlternate, "swapAlternate"},
      EnumWord<O>{O::acceptAlternate, "acceptAlternate"}, EnumWord<O>{O::proposeGeneration, "proposeGeneration"},
      EnumWord<O>{O::autoZoom, "autoZoom"}, EnumWord<O>{O::voiceChain, "voiceChain"},
      EnumWord<O>{O::kitSave, "kitSave"}, EnumWord<O>{O::kitApply, "kitApply"}, EnumWord<O>{O::kitUpdate, "kitUpdate"},
      EnumWord<O>{O::kitDraft, "kitDraft"}, EnumWord<O>{O::graphicsList, "graphicsList"},
      EnumWord<O>{O::addGraphic, "addGraphic"}, EnumWord<O>{O::updateGraphic, "updateGraphic"},
      EnumWord<O>{O::applyCameraMove, "applyCameraMove"}, EnumWord<O>{O::templateSave, "templateSave"},
      EnumWord<O>{O::templateList, "templateList"}, EnumWord<O>{O::templateRename, "templateRename"},
      EnumWord<O>{O::templateDelete, "templateDelete"}, EnumWord<O>{O::setTranscriptWords, "setTranscriptWords"},
      EnumWord<O>{O::pageCapture, "pageCapture"},
  };
  // clang-format on
};

namespace service_operation {

// Counts table rows, not enumerators: an operation added to the enum alone would leave this number
// unchanged and have no wire name.
inline constexpr std::size_t count = EnumWords<ServiceOperation>::words.size();

// The wire name.
inline std::string_view raw(ServiceOperation operation) { return word_of(operation); }
// The operation whose wire name is exactly `name` (byte for byte, case-sensitive); none for anything else.
inline std::optional<ServiceOperation> from_raw(std::string_view name) { return from_word<ServiceOperation>(name); }

}  // namespace service_operation

}  // namespace corvelin
