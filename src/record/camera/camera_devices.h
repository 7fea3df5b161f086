#pragma once
// The cameras of this machine as a take sees them: what each one offers, which one to record, which of its
// formats and rates to ask for, and whether this user may open cameras at all. Nothing here keeps a camera
// open; the V4L2 feed opens the chosen one when a take or the recording room starts it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"

namespace corvelin::record::camera {

class V4l2Calls;
struct DeviceFolders;

// A frame rate as a ratio. Rates compare by their two integers: 24000/1001 and 23976/1000 are different rates.
struct Rate {
  std::int64_t num = 0;
  std::int64_t den = 1;

  // num / den, where a den below 1 counts as 1 (30/0 is 30 frames a second).
  double fps() const;

  friend bool operator==(const Rate&, const Rate&) = default;
};

// A frame duration as drivers state one: `value` / `scale` seconds (V4L2's numerator over denominator).
struct FrameInterval {
  std::int64_t value = 0;
  std::int64_t scale = 0;

  friend bool operator==(const FrameInterval&, const FrameInterval&) = default;
};

// The shortest and the longest frame duration of one range of rates.
using IntervalRange = std::pair<FrameInterval, FrameInterval>;

// One capture format: a pixel format at one size with the rates the driver offers for it.
struct FormatInfo {
  // The pixel format's four characters, first byte first ("NV12", "YUYV", "MJPG"); a byte outside 32..126
  // reads "?".
  std::string subtype;
  std::uint32_t pixel_format = 0;  // the driver's fourcc
  // (slowest, fastest) frames per second, one entry per range of `intervals`, in the driver's order.
  std::vector<std::pair<double, double>> ranges;
  // The same ranges as (shortest, longest) frame durations.
  std::vector<IntervalRange> intervals;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const FormatInfo&, const FormatInfo&) = default;
};

struct CameraInfo {
  std::string unique_id;  // the /dev/v4l/by-id name of the node, else "v4l2:{bus}:{card}"
  std::string name;       // the driver's card name
  std::string node;       // the device node, "/dev/video0"
  // The position in this list is the format index the feed and the source are given.
  std::vector<FormatInfo> formats;
  // Video4Linux has no closed-lid state: always false.
  bool suspended = false;

  friend bool operator==(const CameraInfo&, const CameraInfo&) = default;
};

struct FormatChoice {
  Rate rate;
  std::size_t index = 0;  // into the camera's formats
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const FormatChoice&, const FormatChoice&) = default;
};

// `absent`: there is no camera to allow.
enum class CameraAccess : std::uint8_t { granted, denied, restricted, not_determined, absent };

// The four characters of a fourcc, first byte first, "?" for any byte outside 32..126.
std::string fourcc_text(std::uint32_t fourcc);

// The capture nodes of /dev/video*, in name order.
std::vector<CameraInfo> cameras();
std::vector<CameraInfo> cameras(V4l2Calls& calls, const DeviceFolders& folders);

// The camera with this unique id, or the default one without an id: "There's no camera to record." when no id
// was given and there is no camera, "That camera isn't connected." when none has the id.
Result<CameraInfo, std::string> find(const std::optional<std::string>& id);
Result<CameraInfo, std::string> find(const std::vector<CameraInfo>& listed, const std::optional<std::string>& id);

// The camera to record when none was chosen: the first one listed. Linux keeps no preferred camera.
std::optional<std::string> default_camera();
std::optional<std::string> default_camera(const std::vector<CameraInfo>& listed);

// The format and rate nearest to the wish (1920 x 1080 at 30 without one), one frame a second weighing as much as
// 100 pixels of size; none when no format has a size and a rate.
std::optional<FormatChoice> choose_format(const std::vector<FormatInfo>& formats,
                                          std::optional<std::pair<std::uint32_t, std::uint32_t>> size,
                                          std::optional<double> fps);

// Whether a range of the format holds this rate (within 0.0001 frames a second).
bool offers_rate(const FormatInfo& format, double fps);

// The frame duration to ask for: `wanted` when a range allows it, else the nearest end of the nearest range.
FrameInterval frame_duration(FrameInterval wanted, const std::vector<IntervalRange>& ranges);

// Whether this user may open the cameras: granted when a node opens and is a camera; else denied when a node
// refused this user (EACCES or EPERM), and absent when none did. Restricted and not determined don't occur here.
CameraAccess access();
CameraAccess access(V4l2Calls& calls, const DeviceFolders& folders);

// There is no one to ask: answers whether access is granted now, at once.
bool request_access(std::chrono::milliseconds wait);

}  // namespace corvelin::record::camera
