// The JSON form of the arguments of the commands applyLayout to normalizeSpeech: what clips show and how
// they sound (layouts, captions, formats, transitions, effects, keyframes, speech levels).

#include "core/commands/command_codec.h"

namespace corvelin::command_codec {

template struct Family<kClipLookCommands, kProjectLookCommands>;

}  // namespace corvelin::command_codec
