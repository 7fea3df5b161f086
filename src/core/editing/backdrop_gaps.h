#pragma once
// Full-length backdrops: pictures, colours, graphics and b-roll that run under the whole timeline. The
// edit dispatcher records them before each command and reviews them after it, so that time opened by
// a ripple edit that leaves a backdrop short is pointed out with ready trim commands to fill the gap.
// The functions of this module are declared with the other edit operations in edit_operations.h.

#include <string>

namespace corvelin {

// A clip that ran the whole timeline when the batch first saw it, and the video track that held it.
// The edit context keeps these by `clip_id`.
struct Backdrop {
  std::string track_id;
  std::string clip_id;

  friend bool operator==(const Backdrop&, const Backdrop&) = default;
};

}  // namespace corvelin
