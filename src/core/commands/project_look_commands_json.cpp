// The JSON form of the arguments of the commands addMarker to setScene: markers, the production, the
// canvas, layout regions, zooms, the pointer and the scene.

#include <cstddef>

#include "core/commands/command_codec.h"

namespace corvelin::command_codec {

Result<EditCommand, DecodeError> read_project_look_command(std::size_t index, const Obj& arguments) {
  return Family<kProjectLookCommands, kEditCommandCount>::read(index, arguments);
}

Json write_project_look_command(const EditCommand& command) {
  return Family<kProjectLookCommands, kEditCommandCount>::write(command);
}

}  // namespace corvelin::command_codec
