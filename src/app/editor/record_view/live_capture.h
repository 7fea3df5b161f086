#pragma once
// The room's shared live capture: the picked screen, camera and microphone kept open while the room needs
// them, behind one lock that background work takes.

#include <mutex>

#include "record/session/live.h"

namespace corvelin::app::editor {

struct LiveCapture {
  std::mutex lock;
  corvelin::record::session::Live live;
};

}  // namespace corvelin::app::editor
