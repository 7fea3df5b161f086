#pragma once
// What a block is by the lane it sits on: it decides how a drag moves it and which edits apply.

#include "app/timeline/lanes.h"

namespace corvelin::app::timeline {

// A block by the lane it sits on.
enum class BlockKind {
  Take,      // a video or audio lane whose ripple mode is cut
  Floating,  // a video or audio lane whose ripple mode is follow or off
  Zoom,
  Layout,
};

BlockKind block_kind(const Lane& lane);

}  // namespace corvelin::app::timeline
