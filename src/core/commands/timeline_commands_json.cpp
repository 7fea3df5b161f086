// The JSON form of the arguments of the commands insertClip to unlink: clips placed, removed, cut, trimmed,
// moved and linked on the timeline.

#include <cstddef>

#include "core/commands/command_codec.h"

namespace corvelin::command_codec {

Result<EditCommand, DecodeError> read_timeline_command(std::size_t index, const Obj& arguments) {
  return Family<kTimelineCommands, kClipLookCommands>::read(index, arguments);
}

Json write_timeline_command(const EditCommand& command) {
  return Family<kTimelineCommands, kClipLookCommands>::write(command);
}

}  // namespace corvelin::command_codec
