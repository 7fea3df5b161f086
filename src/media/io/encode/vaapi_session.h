#pragma once
// H.264 on the graphics card through VAAPI: libavcodec's "h264_vaapi" encoder run by the in-process session,
// pictures uploaded from NV12 surfaces of the card. The device is the first render node (/dev/dri/renderD*)
// where libva starts, looked for once per process; machines without one (or whose driver refuses the size)
// encode in software instead.

#include <memory>
#include <optional>
#include <string>

#include "core/result.h"
#include "media/io/encode/encoder_session.h"

struct AVBufferRef;

namespace corvelin::av {

struct VaapiDevice {
  AVBufferRef* context = nullptr;     // libavutil's hardware device context, owned
  std::string node;                   // "/dev/dri/renderD128"
  std::optional<std::string> driver;  // the node's kernel driver ("i915", "amdgpu"), when it can be read

  VaapiDevice() = default;
  VaapiDevice(const VaapiDevice&) = delete;
  VaapiDevice& operator=(const VaapiDevice&) = delete;
  ~VaapiDevice();
};

// None when no render node opens with VAAPI.
std::shared_ptr<const VaapiDevice> vaapi_device();

// An H.264 session on the device; -12908 without a device or an "h264_vaapi" encoder, -12902 when the driver
// refuses the settings.
Result<std::unique_ptr<EncoderSession>, EncodeStatus> vaapi_session(const EncoderSettings& settings,
                                                                    OutputCallback output);

}  // namespace corvelin::av
