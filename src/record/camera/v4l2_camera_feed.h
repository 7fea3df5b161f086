#pragma once
// A real camera through Video4Linux. Opening finds the camera and chooses its format and rate; starting opens the
// node, asks for NV12 at the chosen size (else YU12 or YUYV, rearranged here, else the chosen format itself,
// decoded here), sets the frame duration and streams four mapped buffers. The thread "corvelin-record camera"
// polls the node, copies each filled buffer into a pooled NV12 picture and gives the buffer straight back, so
// a slow receiver never holds the driver's buffers.
//
// Picture times: a buffer stamped on the monotonic clock keeps its stamp (that clock is the host clock);
// any other stamp is replaced by `host_seconds` when the buffer is taken.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/result.h"
#include "record/camera/camera_devices.h"
#include "record/camera/camera_feed.h"
#include "record/camera/v4l2_device.h"

namespace corvelin::record::camera {

// What a node refusing this user reads as when a camera starts.
std::string not_allowed_sentence(const std::string& node);

// The pixel format to ask for at the chosen size and rate: NV12, else YU12, else YUYV among the camera's
// formats, else the chosen format's own when it can be converted; none otherwise.
std::optional<std::size_t> capture_format(const std::vector<FormatInfo>& formats, const FormatChoice& choice);

class V4l2CameraFeed final : public CameraFeed {
 public:
  // find's texts; "{} offers no format to record in." with the camera's name.
  static Result<std::unique_ptr<V4l2CameraFeed>, std::string> create(
      const std::optional<std::string>& id, std::optional<std::pair<std::uint32_t, std::uint32_t>> size,
      std::optional<double> fps, std::shared_ptr<V4l2Calls> calls = libv4l2_calls(), DeviceFolders folders = {});
  V4l2CameraFeed(const V4l2CameraFeed&) = delete;
  V4l2CameraFeed& operator=(const V4l2CameraFeed&) = delete;
  ~V4l2CameraFeed() override;

  const CameraInfo& info() const { return info_; }
  const FormatChoice& choice() const { return choice_; }

  // Opens the camera's node and checks it is still that camera (looking for it under another node when it was
  // plugged in again), then streams it. The failures: "That camera isn't connected.", `not_allowed_sentence`,
  // "The camera couldn't be opened: {}", "The camera's formats changed.", "The camera's frames can't be read."
  // and the stream's. Losing the camera while it runs tells `deliver` "The camera was disconnected." once;
  // buffers that can't be a picture are skipped and told as such.
  Result<void, std::string> start(CameraDeliver deliver) override;
  void stop() override;

 private:
  struct Capture;
  V4l2CameraFeed(CameraInfo info, FormatChoice choice, std::shared_ptr<V4l2Calls> calls, DeviceFolders folders);

  CameraInfo info_;
  FormatChoice choice_;
  std::shared_ptr<V4l2Calls> calls_;
  DeviceFolders folders_;
  std::mutex capture_mutex_;
  std::unique_ptr<Capture> capture_;
};

}  // namespace corvelin::record::camera
