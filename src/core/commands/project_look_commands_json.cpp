// The JSON form of the arguments of the commands addMarker to setScene: markers, the production, the
// canvas, layout regions, zooms, the pointer and the scene.

#include "core/commands/command_codec.h"

namespace corvelin::command_codec {

template struct Family<kProjectLookCommands, kEditCommandCount>;

}  // namespace corvelin::command_codec
