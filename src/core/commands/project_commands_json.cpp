// The JSON form of the arguments of the commands updateProject to placeSynced: the project, its settings,
// its tracks and its media.

#include <cstddef>

#include "core/commands/command_codec.h"

namespace corvelin::command_codec {

Result<EditCommand, DecodeError> read_project_command(std::size_t index, const Obj& arguments) {
  return Family<kProjectCommands, kTimelineCommands>::read(index, arguments);
}

Json write_project_command(const EditCommand& command) {
  return Family<kProjectCommands, kTimelineCommands>::write(command);
}

}  // namespace corvelin::command_codec
