// The recorded pointer and its click ripples redrawn over a screen recording.

#include "media/render/frame_composer.h"

namespace corvelin {

std::optional<image::Image> FrameComposer::pointer_overlay(const SceneClip&, Time, bool, bool, double, double) const {
  return std::nullopt;
}

image::Image FrameComposer::pointed(const image::Image& picture, const SceneClip& clip, Time time, bool show_pointer,
                                    bool show_ripples, double width, double height) const {
  const std::optional<image::Image> overlay = pointer_overlay(clip, time, show_pointer, show_ripples, width, height);
  return overlay ? overlay->composited_over(picture) : picture;
}

}  // namespace corvelin
