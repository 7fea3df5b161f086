#pragma once
// Owning handles of libheif's context, image handle and decoded image, for the facts reader and the decoder.

#include <memory>

#include <libheif/heif.h>

namespace corvelin::av::platform {

struct HeifContextCloser {
  void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HeifHandleCloser {
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct HeifImageCloser {
  void operator()(heif_image* image) const { heif_image_release(image); }
};

using HeifContext = std::unique_ptr<heif_context, HeifContextCloser>;
using HeifHandle = std::unique_ptr<heif_image_handle, HeifHandleCloser>;
using HeifImage = std::unique_ptr<heif_image, HeifImageCloser>;

}  // namespace corvelin::av::platform
