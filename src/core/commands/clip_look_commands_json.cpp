// The JSON form of the arguments of the commands applyLayout to normalizeSpeech: what clips show and how
// they sound (layouts, captions, formats, transitions, effects, keyframes, speech levels).

#include <cstddef>

#include "core/commands/command_codec.h"

namespace corvelin::command_codec {

Result<EditCommand, DecodeError> read_clip_look_command(std::size_t index, const Obj& arguments) {
  return Family<kClipLookCommands, kProjectLookCommands>::read(index, arguments);
}

Json write_clip_look_command(const EditCommand& command) {
  return Family<kClipLookCommands, kProjectLookCommands>::write(command);
}

}  // namespace corvelin::command_codec
