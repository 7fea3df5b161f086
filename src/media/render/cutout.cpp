// The person cut out of a camera picture by its matte, and the spotlight that keeps the subject lit.

#include "media/render/frame_composer.h"

namespace corvelin {

image::Image FrameComposer::matte_mask(const image::Image& matte, const Cutout&, double, double, double) const {
  return matte;
}

image::Image FrameComposer::cutout(const image::Image& picture, const image::Image&, const Cutout&, double, double,
                                   double) const {
  return picture;
}

image::Image FrameComposer::spotlit(const image::Image& picture, const render::LayerRef&, const SceneClip&,
                                    const VideoProperties&, Time, const FrameSources&, double, double, double) const {
  return picture;
}

}  // namespace corvelin
