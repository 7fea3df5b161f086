/*
 * Talks to Video4Linux devices: lists the nodes, reads what a camera offers, and streams pictures
 * from mapped buffers. The device calls go through an interface, implemented here over libv4l2,
 * that returns error numbers instead of leaving them in errno. Reading a camera walks its pixel
 * formats, the sizes of each and the frame intervals of each size into one flat list. A stream
 * takes over an open descriptor, sets format and rate, maps and queues its buffers, and then lends
 * them out one at a time: a picture taken from it must be given back before the driver can fill
 * that buffer again. Its destructor undoes whatever part of the setup was reached.
 */
#include "record/camera/v4l2_device.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "media/io/facts/error_text.h"

namespace corvelin::record::camera {
namespace {

// Bounds of the driver's lists: more than any camera offers, few enough that a driver that never ends a list
// costs nothing.
constexpr std::uint32_t kMostPixelFormats = 64;
constexpr std::uint32_t kMostSizes = 64;
constexpr std::uint32_t kMostIntervals = 64;
// The count asked for and also the most that are mapped; the driver may grant another number.
constexpr std::uint32_t kBufferCount = 4;

constexpr std::string_view kDisconnected = "The camera was disconnected.";

std::string system_text(int error) { return media_probe::strerror(std::error_code(error, std::generic_category())); }

// A fixed-size text field of the driver's, which need not end in a zero byte.
template <std::size_t N>
std::string field_text(const __u8 (&field)[N]) {
  // Stops at the field's end as well as at a zero, so a completely filled field isn't read past.
  std::size_t length = 0;
  while (length < N && field[length] != 0) ++length;
  return std::string(reinterpret_cast<const char*>(field), length);
}

// Zero in either place is no usable interval, and dropping it here keeps the division for the rate
// from dividing by zero.
std::optional<FrameInterval> interval_of(const v4l2_fract& fraction) {
  if (fraction.numerator == 0 || fraction.denominator == 0) return std::nullopt;
  return FrameInterval{fraction.numerator, fraction.denominator};
}

// An interval is value/scale seconds, so the rate is its inverse: 1/30 s gives 30.
double fps_of(const FrameInterval& interval) {
  return static_cast<double>(interval.scale) / static_cast<double>(interval.value);
}

// The ends swap between the two lists, because the longest interval is the lowest rate: intervals
// 1/30 to 1/15 s become the range 15 to 30.
void add_range(FormatInfo& format, FrameInterval shortest, FrameInterval longest) {
  format.intervals.emplace_back(shortest, longest);
  format.ranges.emplace_back(fps_of(longest), fps_of(shortest));
}

void read_intervals(V4l2Calls& calls, int fd, FormatInfo& format) {
  for (std::uint32_t index = 0; index < kMostIntervals; ++index) {
    v4l2_frmivalenum interval{};
    interval.index = index;
    interval.pixel_format = format.pixel_format;
    interval.width = format.width;
    interval.height = format.height;
    // Any error ends the list, including the one a driver returns for an index past its last
    // entry. What was read before it is kept.
    if (calls.ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) != 0) return;
    if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
      // A single interval is stored as a range with equal ends, so later code handles one shape
      // only.
      if (const auto one = interval_of(interval.discrete)) add_range(format, *one, *one);
      continue;
    }
    // A stepwise or continuous range is the last entry.
    const auto shortest = interval_of(interval.stepwise.min);
    const auto longest = interval_of(interval.stepwise.max);
    if (shortest && longest) add_range(format, *shortest, *longest);
    return;
  }
}

void read_sizes(V4l2Calls& calls, int fd, const v4l2_fmtdesc& description, std::vector<FormatInfo>& formats) {
  const auto add = [&](std::uint32_t width, std::uint32_t height) {
    FormatInfo format;
    format.subtype = fourcc_text(description.pixelformat);
    format.pixel_format = description.pixelformat;
    format.width = width;
    format.height = height;
    read_intervals(calls, fd, format);
    // Added even when no interval could be read; such a size has empty ranges.
    formats.push_back(std::move(format));
  };
  for (std::uint32_t index = 0; index < kMostSizes; ++index) {
    v4l2_frmsizeenum size{};
    size.index = index;
    size.pixel_format = description.pixelformat;
    if (calls.ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) != 0) return;
    if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
      add(size.discrete.width, size.discrete.height);
      continue;
    }
    // A stepwise or continuous size is described by a single entry, and only its largest size is
    // listed.
    add(size.stepwise.max_width, size.stepwise.max_height);
    return;
  }
}

// The real calls. It holds no state, so one instance can serve all streams.
class Libv4l2Calls final : public V4l2Calls {
 public:
  Result<int, int> open(const std::string& path) override {
    // Opened non-blocking so that taking a buffer returns EAGAIN when none is ready; the waiting
    // is done in poll, which has a time limit.
    const int fd = v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return unexpected(errno);
    return fd;
  }
  void close(int fd) override { v4l2_close(fd); }
  // Returns 0 or the error number. A call interrupted by a signal is made again, so callers don't
  // see EINTR.
  int ioctl(int fd, unsigned long request, void* argument) override {
    for (;;) {
      if (v4l2_ioctl(fd, request, argument) == 0) return 0;
      if (errno != EINTR) return errno;
    }
  }
  void* map(int fd, std::size_t length, std::int64_t offset) override {
    void* address = v4l2_mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
    // Turns the failure value of mmap into null, which is what callers test for.
    return address == MAP_FAILED ? nullptr : address;
  }
  void unmap(void* address, std::size_t length) override { v4l2_munmap(address, length); }
  PollResult poll(int fd, std::chrono::milliseconds timeout) override {
    pollfd watched{fd, POLLIN, 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(timeout.count()));
    // An interrupted wait counts as an empty one, which lets the caller look at its stop flag and
    // poll again.
    if (ready < 0) return errno == EINTR ? PollResult::nothing : PollResult::failed;
    if (ready == 0) return PollResult::nothing;
    // Checked ahead of readiness: a device that reports both data and an error counts as failed.
    if (watched.revents & (POLLERR | POLLHUP | POLLNVAL)) return PollResult::failed;
    return PollResult::ready;
  }
};

}  // namespace

std::shared_ptr<V4l2Calls> libv4l2_calls() {
  static const auto calls = std::make_shared<Libv4l2Calls>();
  return calls;
}

std::vector<std::filesystem::path> video_nodes(const DeviceFolders& folders) {
  namespace fs = std::filesystem;
  std::vector<fs::path> nodes;
  std::error_code error;
  // A folder that can't be read sets the error and gives an empty list instead of throwing.
  for (fs::directory_iterator it(folders.dev, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // Takes "video" followed by digits only: video0 and video10 pass, while video and video-cam0
    // don't.
    if (name.size() > 5 && name.starts_with("video") &&
        std::all_of(name.begin() + 5, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      nodes.push_back(it->path());
  }
  // Directory order is unspecified, so sorting makes the result repeatable. Paths compare as text,
  // which puts video10 before video2.
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

// Prefers the name of a link in the by-id folder, which can stay the same when the node's number
// changes. Without a matching link the id is built from the bus and card texts, so it changes when
// either of them does.
std::string unique_id_of(const DeviceFolders& folders, const std::filesystem::path& node, const NodeFacts& facts) {
  namespace fs = std::filesystem;
  std::vector<fs::path> links;
  std::error_code error;
  for (fs::directory_iterator it(folders.by_id, error), end; !error && it != end; it.increment(error))
    links.push_back(it->path());
  // With several links to one node, sorting makes the same one win each time.
  std::sort(links.begin(), links.end());
  for (const fs::path& link : links) {
    std::error_code ignored;
    // Compares the files the paths lead to, not their names. A dangling link only sets the ignored
    // error and doesn't match.
    if (fs::equivalent(link, node, ignored)) return link.filename().string();
  }
  return fmt::format("v4l2:{}:{}", facts.bus_info, facts.card);
}

// Gives nothing for a node that can't be queried or doesn't capture video. A capture node whose
// formats can't be listed still gives facts, with an empty list.
std::optional<NodeFacts> query_node(V4l2Calls& calls, int fd) {
  v4l2_capability capability{};
  if (calls.ioctl(fd, VIDIOC_QUERYCAP, &capability) != 0) return std::nullopt;
  // The general field covers the whole physical device, while the device field covers just this
  // node. A camera may have further nodes that carry no pictures, so the node's own field is used
  // where the driver fills it.
  const std::uint32_t caps =
      capability.capabilities & V4L2_CAP_DEVICE_CAPS ? capability.device_caps : capability.capabilities;
  if (!(caps & V4L2_CAP_VIDEO_CAPTURE)) return std::nullopt;
  NodeFacts facts;
  facts.card = field_text(capability.card);
  facts.bus_info = field_text(capability.bus_info);
  for (std::uint32_t index = 0; index < kMostPixelFormats; ++index) {
    v4l2_fmtdesc description{};
    description.index = index;
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (calls.ioctl(fd, VIDIOC_ENUM_FMT, &description) != 0) break;
    read_sizes(calls, fd, description, facts.formats);
  }
  return facts;
}

Result<std::unique_ptr<V4l2Stream>, std::string> V4l2Stream::start(std::shared_ptr<V4l2Calls> calls, int fd,
                                                                   std::uint32_t pixel_format, std::uint32_t width,
                                                                   std::uint32_t height,
                                                                   std::optional<FrameInterval> duration) {
  // Made first so that it owns the descriptor: every early return below destroys it, which unmaps
  // what was mapped and closes the node.
  std::unique_ptr<V4l2Stream> stream(new V4l2Stream(std::move(calls), fd));
  // The parameter has been moved from by now, so the calls are reached through the stream.
  V4l2Calls& c = *stream->calls_;

  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  format.fmt.pix.width = width;
  format.fmt.pix.height = height;
  format.fmt.pix.pixelformat = pixel_format;
  format.fmt.pix.field = V4L2_FIELD_ANY;
  if (const int error = c.ioctl(fd, VIDIOC_S_FMT, &format); error != 0)
    return unexpected(fmt::format("The camera couldn't be set up: {}", system_text(error)));
  // A driver may adjust the request and still report success, so the answer is compared with what
  // was asked. Going on with 32 x 24 for 64 x 48 would give the converter the wrong dimensions.
  if (format.fmt.pix.pixelformat != pixel_format || format.fmt.pix.width != width || format.fmt.pix.height != height)
    return unexpected(fmt::format("The camera couldn't be set up: it gave {} at {} x {} for {} at {} x {}.",
                                  fourcc_text(format.fmt.pix.pixelformat), format.fmt.pix.width, format.fmt.pix.height,
                                  fourcc_text(pixel_format), width, height));
  // The driver's row length is kept because rows may be padded beyond the picture's width.
  stream->format_ = {pixel_format, width, height, format.fmt.pix.bytesperline};

  // A driver without a settable rate delivers at its own; that is no failure.
  constexpr auto kFractionMost = std::int64_t{std::numeric_limits<std::uint32_t>::max()};
  // The driver's fraction has 32-bit fields, so a duration that wouldn't fit is left unset instead
  // of being cut short by the casts.
  if (duration && duration->value > 0 && duration->scale > 0 && duration->value <= kFractionMost &&
      duration->scale <= kFractionMost) {
    v4l2_streamparm parameters{};
    parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Reading the parameters first tells whether the rate can be set, and keeps the driver's other
    // values in what is sent back.
    if (c.ioctl(fd, VIDIOC_G_PARM, &parameters) == 0 && (parameters.parm.capture.capability & V4L2_CAP_TIMEPERFRAME)) {
      parameters.parm.capture.timeperframe.numerator = static_cast<std::uint32_t>(duration->value);
      parameters.parm.capture.timeperframe.denominator = static_cast<std::uint32_t>(duration->scale);
      (void)c.ioctl(fd, VIDIOC_S_PARM, &parameters);
    }
  }

  v4l2_requestbuffers request{};
  request.count = kBufferCount;
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  request.memory = V4L2_MEMORY_MMAP;
  // The driver writes the number it granted into count. Fewer than two is refused, since one
  // buffer leaves the driver none to fill while a picture is being read.
  if (c.ioctl(fd, VIDIOC_REQBUFS, &request) != 0 || request.count < 2)
    return unexpected(std::string("The camera's frames can't be read."));
  for (std::uint32_t index = 0; index < std::min(request.count, kBufferCount); ++index) {
    v4l2_buffer buffer{};
    buffer.index = index;
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (c.ioctl(fd, VIDIOC_QUERYBUF, &buffer) != 0 || buffer.length == 0)
      return unexpected(std::string("The camera's frames can't be read."));
    void* address = c.map(fd, buffer.length, buffer.m.offset);
    if (address == nullptr) return unexpected(std::string("The camera's frames can't be read."));
    // Recorded before it is queued, so that the destructor unmaps it if queueing fails. Buffers
    // are added in index order, which lets the driver's index address this list directly.
    stream->buffers_.push_back(Mapping{address, buffer.length});
    if (c.ioctl(fd, VIDIOC_QBUF, &buffer) != 0) return unexpected(std::string("The camera's frames can't be read."));
  }
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (c.ioctl(fd, VIDIOC_STREAMON, &type) != 0)
    return unexpected(std::string("The camera's capture session wouldn't start."));
  // Set only once streaming has begun; the destructor uses it to decide whether there is anything
  // to stop.
  stream->streaming_ = true;
  return stream;
}

// Works for a stream at any stage of its setup. Streaming stops before the mappings go, so the
// driver is no longer filling them.
V4l2Stream::~V4l2Stream() {
  if (streaming_) {
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    (void)calls_->ioctl(fd_, VIDIOC_STREAMOFF, &type);
  }
  for (const Mapping& mapping : buffers_) calls_->unmap(mapping.address, mapping.length);
  if (!buffers_.empty()) {
    // The count is left at zero, which asks the driver to free its buffers. The unmapping comes
    // first because a driver can refuse to free buffers that are still mapped.
    v4l2_requestbuffers release{};
    release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    release.memory = V4L2_MEMORY_MMAP;
    (void)calls_->ioctl(fd_, VIDIOC_REQBUFS, &release);
  }
  calls_->close(fd_);
}

// Waits at most the given time and gives one of four results. Only a picture leaves a buffer with
// the caller; a skipped one has been dealt with here.
V4l2Stream::Next V4l2Stream::next(std::chrono::milliseconds wait) {
  switch (calls_->poll(fd_, wait)) {
    case PollResult::nothing: return Nothing{};
    case PollResult::failed: return Lost{std::string(kDisconnected)};
    case PollResult::ready: break;
  }
  v4l2_buffer buffer{};
  buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  buffer.memory = V4L2_MEMORY_MMAP;
  if (const int error = calls_->ioctl(fd_, VIDIOC_DQBUF, &buffer); error != 0) {
    // EIO is a passing fault of one buffer (a lost signal); the next poll tells whether the device is still there.
    if (error == EAGAIN || error == EIO) return Nothing{};
    // The device went away between the poll and this call, so it reads the same as a failed poll.
    if (error == ENODEV) return Lost{std::string(kDisconnected)};
    return Lost{fmt::format("The camera stopped: {}", system_text(error))};
  }
  // An index the driver never handed out can't be given back: that buffer is simply gone.
  if (buffer.index >= buffers_.size()) return Skipped{};
  const Mapping& mapping = buffers_[buffer.index];
  // A size beyond the mapping would have the reader run past its end, and an empty or flagged
  // buffer holds no usable picture. The index is known here, so the buffer goes back to the
  // driver.
  if ((buffer.flags & V4L2_BUF_FLAG_ERROR) || buffer.bytesused == 0 || buffer.bytesused > mapping.length) {
    give_back(buffer.index);
    return Skipped{};
  }
  Picture picture;
  // Points into the mapping without copying, so the bytes hold only until the buffer is given
  // back.
  picture.bytes = {static_cast<const std::uint8_t*>(mapping.address), buffer.bytesused};
  picture.index = buffer.index;
  // Other kinds of stamp leave the time empty, and the caller fills in its own. Seconds and
  // microseconds are joined: 1000 s and 250000 µs give 1000.25.
  if ((buffer.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) == V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC)
    picture.monotonic_seconds =
        static_cast<double>(buffer.timestamp.tv_sec) + static_cast<double>(buffer.timestamp.tv_usec) / 1e6;
  return picture;
}

// Call it once for each picture taken; pictures kept back would leave the driver without buffers
// to fill. An index out of range is ignored, and so is a failed queueing, as nothing is returned
// to the caller.
void V4l2Stream::give_back(std::uint32_t index) {
  if (index >= buffers_.size()) return;
  v4l2_buffer buffer{};
  buffer.index = index;
  buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  buffer.memory = V4L2_MEMORY_MMAP;
  (void)calls_->ioctl(fd_, VIDIOC_QBUF, &buffer);
}

}  // namespace corvelin::record::camera
