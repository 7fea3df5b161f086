// A frame inside the project's look: backdrop, panes and the layers drawn into them.

#include "media/render/frame_composer.h"

namespace corvelin {

// Until looks are drawn, a frame draws as if there were none.
image::Image FrameComposer::compose_look(const LookScene&, const std::vector<render::StackNode>& layers, Time time,
                                         const FrameSources& sources,
                                         const std::optional<SubjectMattes>& mattes) const {
  return compose_plain(layers, time, sources, mattes).cropped(scene->canvas());
}

}  // namespace corvelin
