// The JSON form of the arguments of the commands insertClip to unlink: clips placed, removed, cut, trimmed,
// moved and linked on the timeline.

#include "core/commands/command_codec.h"

namespace corvelin::command_codec {

template struct Family<kTimelineCommands, kClipLookCommands>;

}  // namespace corvelin::command_codec
