// A clip's camera move: the picture (or its person matte) pushed, panned and zoomed over the clip's time.

#include "media/render/frame_composer.h"

namespace corvelin {

image::Image FrameComposer::camera_moved(const image::Image& picture, const render::LayerRef&, const SceneClip&, Time,
                                         const FrameSources&, bool) const {
  return picture;
}

}  // namespace corvelin
