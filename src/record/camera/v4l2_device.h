#pragma once
// The Video4Linux side of the cameras: the few calls capture makes (through libv4l2, which converts formats
// such as MJPEG that a camera offers alone), what a node says about itself and its formats, and a running
// stream of memory-mapped buffers. The calls sit behind an interface so that a scripted driver can stand in
// for hardware in tests, bad answers included.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/result.h"
#include "record/camera/camera_devices.h"

namespace corvelin::record::camera {

// Where the device nodes and their stable names are.
struct DeviceFolders {
  std::filesystem::path dev = "/dev";
  std::filesystem::path by_id = "/dev/v4l/by-id";
};

enum class PollResult : std::uint8_t { ready, nothing, failed };

class V4l2Calls {
 public:
  virtual ~V4l2Calls() = default;
  // A descriptor opened read-write and non-blocking, or the errno of the failure.
  virtual Result<int, int> open(const std::string& path) = 0;
  virtual void close(int fd) = 0;
  // 0, or the errno of the failure (EINTR is retried).
  virtual int ioctl(int fd, unsigned long request, void* argument) = 0;
  // The buffer mapped for reading, or null.
  virtual void* map(int fd, std::size_t length, std::int64_t offset) = 0;
  virtual void unmap(void* address, std::size_t length) = 0;
  // Waits up to `timeout` for a filled buffer; `failed` when the device reports an error or hung up.
  virtual PollResult poll(int fd, std::chrono::milliseconds timeout) = 0;
};

// The real calls, through libv4l2.
std::shared_ptr<V4l2Calls> libv4l2_calls();

// What an open node says about itself.
struct NodeFacts {
  std::string card;
  std::string bus_info;
  std::vector<FormatInfo> formats;  // pixel formats x sizes, each with its rates
};

// None when the node is no video capture device (its device capabilities lack VIDEO_CAPTURE). Every pixel
// format, its discrete sizes (a stepwise range gives its largest size) and the rates of each size; intervals of
// zero or negative length are left out. The lists are bounded, so a driver that never ends a list can't hang.
std::optional<NodeFacts> query_node(V4l2Calls& calls, int fd);

// The nodes videoN of the device folder, in name order.
std::vector<std::filesystem::path> video_nodes(const DeviceFolders& folders);

// The camera's stable name: the first by-id link (in name order) that leads to the node, else
// "v4l2:{bus_info}:{card}".
std::string unique_id_of(const DeviceFolders& folders, const std::filesystem::path& node, const NodeFacts& facts);

// The fourccs the feed knows by name.
inline constexpr std::uint32_t fourcc_of(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}
inline constexpr std::uint32_t kNv12 = fourcc_of('N', 'V', '1', '2');
inline constexpr std::uint32_t kYu12 = fourcc_of('Y', 'U', '1', '2');
inline constexpr std::uint32_t kYuyv = fourcc_of('Y', 'U', 'Y', 'V');
inline constexpr std::uint32_t kMjpeg = fourcc_of('M', 'J', 'P', 'G');
inline constexpr std::uint32_t kJpeg = fourcc_of('J', 'P', 'E', 'G');

// The format a stream runs in, as the driver settled it.
struct StreamFormat {
  std::uint32_t pixel_format = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bytes_per_line = 0;
};

// A running capture of one open node: four mapped buffers that the driver fills in turn.
class V4l2Stream {
 public:
  // A filled buffer, readable until it is given back.
  struct Picture {
    std::span<const std::uint8_t> bytes;  // the bytes used
    std::uint32_t index = 0;
    // The driver's time stamp on the monotonic clock, when the buffer says that is its clock.
    std::optional<double> monotonic_seconds;
  };
  struct Nothing {};  // no buffer within the wait
  struct Skipped {};  // a buffer that can't be a picture (marked bad, or longer than itself); already given back
  struct Lost {
    std::string reason;
  };
  using Next = std::variant<Nothing, Picture, Skipped, Lost>;

  // Takes over `fd` (closed on failure too): sets the pixel format and size, the frame duration when the driver
  // takes one, maps four buffers and starts streaming. The failure is the sentence for the user.
  static Result<std::unique_ptr<V4l2Stream>, std::string> start(std::shared_ptr<V4l2Calls> calls, int fd,
                                                                std::uint32_t pixel_format, std::uint32_t width,
                                                                std::uint32_t height,
                                                                std::optional<FrameInterval> duration);
  V4l2Stream(const V4l2Stream&) = delete;
  V4l2Stream& operator=(const V4l2Stream&) = delete;
  // Stops streaming, unmaps the buffers and closes the node.
  ~V4l2Stream();

  const StreamFormat& format() const { return format_; }

  // The next filled buffer. A picture must be given back before the next call. Losing the device gives
  // "The camera was disconnected."; another failure "The camera stopped: {}" with the system's text.
  Next next(std::chrono::milliseconds wait);
  void give_back(std::uint32_t index);

 private:
  struct Mapping {
    void* address = nullptr;
    std::size_t length = 0;
  };
  V4l2Stream(std::shared_ptr<V4l2Calls> calls, int fd) : calls_(std::move(calls)), fd_(fd) {}

  std::shared_ptr<V4l2Calls> calls_;
  int fd_ = -1;
  bool streaming_ = false;
  StreamFormat format_;
  std::vector<Mapping> buffers_;
};

}  // namespace corvelin::record::camera
