#pragma once
// For tests: a Video4Linux driver played from a script, standing in for camera hardware. Nodes are keyed by
// path; each answers the listing ioctls from its formats as written (zero sizes and zero intervals included), and
// streams the pictures a test hands it, with the byte counts, flags and time stamps the test chooses.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "record/camera/v4l2_device.h"

namespace corvelin::record::camera {

struct ScriptedSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool stepwise = false;  // answered as a stepwise range whose largest size this is
  std::vector<std::pair<std::uint32_t, std::uint32_t>> intervals;  // discrete (numerator, denominator)
  // Answered as a stepwise range of intervals: (shortest, longest).
  std::optional<std::pair<std::pair<std::uint32_t, std::uint32_t>, std::pair<std::uint32_t, std::uint32_t>>>
      interval_range;
};

struct ScriptedFormat {
  std::uint32_t fourcc = 0;
  std::vector<ScriptedSize> sizes;
};

struct ScriptedNode {
  std::string card = "Scripted Camera";
  std::string bus_info = "usb-0000:00:14.0-1";
  std::uint32_t device_caps = 0x05000001;  // video capture and streaming
  std::vector<ScriptedFormat> formats;
  int open_error = 0;         // errno of every open, 0 to open
  bool settable_rate = true;  // G_PARM reports a settable frame interval
  int request_error = 0;      // errno of REQBUFS
  int stream_error = 0;       // errno of STREAMON
  // Answered to S_FMT instead of the size asked for.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> settled_size;
};

// One picture the driver fills into a buffer.
struct ScriptedPicture {
  std::vector<std::uint8_t> bytes;
  std::optional<std::uint32_t> bytes_used;  // the bytes' length when absent; may claim more than the buffer
  std::uint32_t flags = 0x2000;             // V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC
  double seconds = 0;                       // the time stamp
};

class ScriptedV4l2 final : public V4l2Calls {
 public:
  void add_node(const std::string& path, ScriptedNode node);
  // The device goes away: opens fail with ENOENT, an open descriptor's poll fails and DQBUF gives ENODEV.
  void unplug(const std::string& path);
  void change(const std::string& path, const std::function<void(ScriptedNode&)>& edit);
  void push(const std::string& path, ScriptedPicture picture);

  // What the feed asked for.
  std::optional<std::uint32_t> format_set(const std::string& path) const;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> interval_set(const std::string& path) const;
  bool streaming(const std::string& path) const;
  // Descriptors open now.
  int open_count() const;

  Result<int, int> open(const std::string& path) override;
  void close(int fd) override;
  int ioctl(int fd, unsigned long request, void* argument) override;
  void* map(int fd, std::size_t length, std::int64_t offset) override;
  void unmap(void* address, std::size_t length) override;
  PollResult poll(int fd, std::chrono::milliseconds timeout) override;

 private:
  struct Buffer {
    std::vector<std::uint8_t> memory;
    bool queued = false;
  };
  struct State {
    ScriptedNode node;
    bool unplugged = false;
    std::optional<std::uint32_t> format_set;
    std::uint32_t width = 0, height = 0;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> interval_set;
    std::vector<Buffer> buffers;
    bool streaming = false;
    std::deque<ScriptedPicture> pictures;
  };

  int answer(State& state, unsigned long request, void* argument);
  bool picture_ready(const State& state) const;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, State> nodes_;
  std::map<int, std::string> open_;
  int next_fd_ = 100;
};

// A folder standing in for /dev and /dev/v4l/by-id, with the scripted driver behind its nodes; removed when it
// goes.
class ScriptedDevices {
 public:
  // The folder is named after `name` and the process.
  explicit ScriptedDevices(const std::string& name);
  ScriptedDevices(const ScriptedDevices&) = delete;
  ScriptedDevices& operator=(const ScriptedDevices&) = delete;
  ~ScriptedDevices();

  // The node `name` of the device folder, played by `node`; its path.
  std::string node(const std::string& name, ScriptedNode node);
  // A stable name in the by-id folder for the node.
  void link(const std::string& name, const std::string& node);
  void unlink(const std::string& name);

  const DeviceFolders& folders() const { return folders_; }
  const std::shared_ptr<ScriptedV4l2>& driver() const { return driver_; }

 private:
  std::filesystem::path root_;
  DeviceFolders folders_;
  std::shared_ptr<ScriptedV4l2> driver_ = std::make_shared<ScriptedV4l2>();
};

}  // namespace corvelin::record::camera
