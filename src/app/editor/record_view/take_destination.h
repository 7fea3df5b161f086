#pragma once
// Where the room's next take goes: the open project's package, or a new package in the library folder when no
// project is open or the next take is to make a new one. The take's start and the room's disk check both ask.

#include <filesystem>
#include <optional>

#include "record/running/recorder.h"

namespace corvelin::app::editor {

class Editor;

namespace record_view {

std::optional<std::filesystem::path> take_into_package(const Editor& e);
// The command line's library folder, else the settings'.
std::filesystem::path take_library_folder(const Editor& e);
::corvelin::record::TakeDestination take_destination(const Editor& e);

}  // namespace record_view
}  // namespace corvelin::app::editor
