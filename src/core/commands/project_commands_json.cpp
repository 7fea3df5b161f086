// The JSON form of the arguments of the commands updateProject to placeSynced: the project, its settings,
// its tracks and its media.

#include "core/commands/command_codec.h"

namespace corvelin::command_codec {

template struct Family<kProjectCommands, kTimelineCommands>;

}  // namespace corvelin::command_codec
