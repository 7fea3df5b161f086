#pragma once
// The editor's actions: what its keys, menus and buttons send. Each is a unit type (all values of one
// type are equal) registered with the toolkit under "corvelin::" and its type name, so that key maps and
// menus make it by that name; its arguments, whatever they are, are ignored. The main window's elements
// handle them, except Quit, which the application handles.

#include <array>
#include <string>
#include <string_view>

#include "core/result.h"
#include "ui/input/action.h"

namespace corvelin::app::editor::actions {

// In the order of the shortcut table; the last four are sent only by menus and buttons.
// The format packs an X list differently on each pass, so this one stays as written.
// clang-format off
#define CORVELIN_EDITOR_ACTIONS(X)                                                                           \
  X(Open) X(CloseProject) X(Quit) X(PlayPause) X(ShuttleBack) X(Stop) X(ShuttleForward) X(FrameBack)         \
  X(FrameForward) X(GoToStart) X(GoToEnd) X(ModeEdit) X(ModeColour) X(ModeSound) X(ModeGraphics) X(SelectTool) \
  X(BladeTool) X(ToggleSnap) X(DeleteSelection) X(SplitAtPlayhead) X(AddZoom) X(AddLayout) X(AutoZoom)       \
  X(HoldBefore) X(Undo) X(Redo) X(ToggleAgent) X(ToggleExport) X(ToggleSettings) X(RecordNow)                \
  X(RecordPauseResume) X(RecordChapter) X(RecordRetake) X(RecordMarker) X(CancelCountdown) X(LibraryMedia)    \
  X(LibraryScript) X(LibraryText) X(LibraryEffects) X(LibraryGraphics) X(LibraryAudio) X(LibraryBrands)       \
  X(FocusLibraryRail) X(RailNext) X(RailPrevious) X(RailActivate) X(RailLeave) X(SettingsSearch)              \
  X(CheckForUpdates) X(ImportKit) X(ShowRecordRoom) X(ShowEditRoom)
// clang-format on

#define CORVELIN_DECLARE_ACTION(Type)                             \
  struct Type final : ui::UnitAction<Type> {                      \
    static constexpr std::string_view kName = "corvelin::" #Type; \
  };
CORVELIN_EDITOR_ACTIONS(CORVELIN_DECLARE_ACTION)
#undef CORVELIN_DECLARE_ACTION

#define CORVELIN_ACTION_NAME(Type) Type::kName,
inline constexpr std::array kNames = {CORVELIN_EDITOR_ACTIONS(CORVELIN_ACTION_NAME)};
#undef CORVELIN_ACTION_NAME

// Registers every one of them; again changes nothing. Fails only when another type holds one of the names.
Result<void, std::string> register_all();

}  // namespace corvelin::app::editor::actions
