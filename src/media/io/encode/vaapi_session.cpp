/*
 * Opens the first render node on which libavutil can create a VAAPI device and hands that device
 * to a libavcodec session for H.264. The search runs on the first call of vaapi_device, and its
 * outcome, null included, stays for the rest of the process. Each H.264 session is then created
 * with that same shared device.
 */
#include "media/io/encode/vaapi_session.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/hwcontext.h>
}

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "media/io/encode/avcodec_session.h"
#include "media/io/libav/format_context.h"

namespace corvelin::av {
namespace {

namespace fs = std::filesystem;

// The render nodes in name order.
std::vector<fs::path> render_nodes() {
  std::vector<fs::path> nodes;
  std::error_code error;
  // The error_code overloads don't throw, so a machine without /dev/dri gives an empty list.
  for (fs::directory_iterator it("/dev/dri", error), end; !error && it != end; it.increment(error))
    if (it->path().filename().string().starts_with("renderD")) nodes.push_back(it->path());
  // Directory order is unspecified; sorting makes the choice of node repeatable.
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

std::optional<std::string> kernel_driver(const fs::path& node) {
  std::error_code error;
  const fs::path driver = fs::read_symlink(fs::path("/sys/class/drm") / node.filename() / "device" / "driver", error);
  if (error || driver.filename().empty()) return std::nullopt;
  return driver.filename().string();
}

std::shared_ptr<const VaapiDevice> probe() {
  libav::quiet_logging();
  for (const fs::path& node : render_nodes()) {
    AVBufferRef* context = nullptr;
    if (av_hwdevice_ctx_create(&context, AV_HWDEVICE_TYPE_VAAPI, node.c_str(), nullptr, 0) < 0) continue;
    auto device = std::make_shared<VaapiDevice>();
    // The reference passes to the device here, and its destructor gives it up.
    device->context = context;
    device->node = node.string();
    device->driver = kernel_driver(node);
    return device;
  }
  return nullptr;
}

}  // namespace

VaapiDevice::~VaapiDevice() { av_buffer_unref(&context); }

std::shared_ptr<const VaapiDevice> vaapi_device() {
  // Initialising a static local is thread-safe: concurrent first callers wait for one probe.
  static const std::shared_ptr<const VaapiDevice> device = probe();
  return device;
}

Result<std::unique_ptr<EncoderSession>, EncodeStatus> vaapi_session(const EncoderSettings& settings,
                                                                    OutputCallback output) {
  auto device = vaapi_device();
  if (!device || settings.codec != VideoCodec::h264) return unexpected(kNoEncoder);
  auto session = AvcodecSession::create(settings, std::move(output), 0, std::move(device));
  if (!session) return unexpected(session.error());
  return std::unique_ptr<EncoderSession>(std::move(*session));
}

}  // namespace corvelin::av
