/*
 * Plays a camera driver in memory, with a temporary folder whose files stand for its device nodes.
 * A descriptor leads to a path and the path to a State, which holds the script and what the ioctls
 * have settled so far. Setting the format fixes the buffer length, REQBUFS allocates, QBUF offers
 * a buffer, and DQBUF moves the oldest pushed picture into one. One mutex guards all of it, and a
 * condition variable lets a test thread's push or unplug wake a feed thread in poll.
 */
#include "record/camera/testing/scripted_v4l2.h"

#include <gtest/gtest.h>
#include <linux/videodev2.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

namespace corvelin::record::camera {
namespace {

// Clears the field and copies at most N - 1 bytes, so the text stays zero-terminated: a 32-byte
// field keeps 31 characters of a longer name.
template <std::size_t N>
void put_text(__u8 (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The pointer leads into the node's own list, so it holds only while the lock keeps `change` from
// editing that list.
const ScriptedFormat* format_of(const ScriptedNode& node, std::uint32_t fourcc) {
  for (const ScriptedFormat& format : node.formats)
    if (format.fourcc == fourcc) return &format;
  return nullptr;
}

// The bytes per line and buffer size the driver settles on for a format.
std::pair<std::uint32_t, std::uint32_t> layout_of(std::uint32_t fourcc, std::uint32_t width, std::uint32_t height) {
  // Odd sizes round up, as 4:2:0 needs whole chroma samples: a 5 x 3 NV12 picture has lines of 6
  // bytes and 3 + 2 rows, 30 bytes in all.
  const std::uint32_t chroma_rows = (height + 1) / 2;
  if (fourcc == kNv12) return {width + width % 2, (width + width % 2) * (height + chroma_rows)};
  if (fourcc == kYu12) return {width + width % 2, (width + width % 2) * (height + chroma_rows)};
  if (fourcc == kYuyv) return {2 * (width + width % 2), 2 * (width + width % 2) * height};
  // Other formats have no fixed line length, hence 0. The size is two bytes a pixel and at least
  // 1, so a 0 x 0 picture still gets a buffer.
  return {0, std::max<std::uint32_t>(width * height * 2, 1)};
}

}  // namespace

void ScriptedV4l2::add_node(const std::string& path, ScriptedNode node) {
  const std::lock_guard lock(mutex_);
  State state;
  state.node = std::move(node);
  // Adding a path again replaces its whole state, so an unplugged node comes back with no buffers,
  // pictures or settled format.
  nodes_[path] = std::move(state);
}

void ScriptedV4l2::unplug(const std::string& path) {
  const std::lock_guard lock(mutex_);
  // Open descriptors stay in `open_` until the feed closes them, so open_count still shows one it
  // forgets after the unplugging.
  nodes_[path].unplugged = true;
  changed_.notify_all();
}

void ScriptedV4l2::change(const std::string& path, const std::function<void(ScriptedNode&)>& edit) {
  const std::lock_guard lock(mutex_);
  // The edit runs under the lock, so it must not call back into the driver. It alters the script
  // alone: a format or buffers settled earlier stay as they are.
  edit(nodes_[path].node);
}

void ScriptedV4l2::push(const std::string& path, ScriptedPicture picture) {
  const std::lock_guard lock(mutex_);
  // A picture may be pushed before streaming starts; it waits here until the stream is on and a
  // buffer is queued.
  nodes_[path].pictures.push_back(std::move(picture));
  changed_.notify_all();
}

std::optional<std::uint32_t> ScriptedV4l2::format_set(const std::string& path) const {
  const std::lock_guard lock(mutex_);
  const auto found = nodes_.find(path);
  return found == nodes_.end() ? std::nullopt : found->second.format_set;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> ScriptedV4l2::interval_set(const std::string& path) const {
  const std::lock_guard lock(mutex_);
  const auto found = nodes_.find(path);
  return found == nodes_.end() ? std::nullopt : found->second.interval_set;
}

bool ScriptedV4l2::streaming(const std::string& path) const {
  const std::lock_guard lock(mutex_);
  const auto found = nodes_.find(path);
  return found != nodes_.end() && found->second.streaming;
}

int ScriptedV4l2::open_count() const {
  const std::lock_guard lock(mutex_);
  // Counts descriptors, not nodes: one path opened twice counts as 2.
  return static_cast<int>(open_.size());
}

Result<int, int> ScriptedV4l2::open(const std::string& path) {
  const std::lock_guard lock(mutex_);
  const auto found = nodes_.find(path);
  if (found == nodes_.end() || found->second.unplugged) return unexpected(ENOENT);
  if (found->second.node.open_error != 0) return unexpected(found->second.node.open_error);
  // Numbers go up and are not reused, so a closed descriptor gets EBADF and can't reach a node
  // opened later.
  const int fd = next_fd_++;
  open_[fd] = path;
  return fd;
}

void ScriptedV4l2::close(int fd) {
  const std::lock_guard lock(mutex_);
  // Only the descriptor goes. The node keeps its buffers and streaming flag, so `streaming` still
  // tells a test whether STREAMOFF came before the close.
  open_.erase(fd);
}

// Returns the errno value itself, 0 for success, rather than -1 with errno set. The lock is held
// through `answer`, which never waits: an empty queue gives EAGAIN, and waiting is left to `poll`.
int ScriptedV4l2::ioctl(int fd, unsigned long request, void* argument) {
  const std::lock_guard lock(mutex_);
  const auto path = open_.find(fd);
  if (path == open_.end()) return EBADF;
  return answer(nodes_[path->second], request, argument);
}

int ScriptedV4l2::answer(State& state, unsigned long request, void* argument) {
  const ScriptedNode& node = state.node;
  switch (request) {
    case VIDIOC_QUERYCAP: {
      auto* capability = static_cast<v4l2_capability*>(argument);
      *capability = {};
      put_text(capability->card, node.card);
      put_text(capability->bus_info, node.bus_info);
      capability->device_caps = node.device_caps;
      // V4L2_CAP_DEVICE_CAPS tells the caller that the device_caps field is filled in.
      capability->capabilities = node.device_caps | V4L2_CAP_DEVICE_CAPS;
      return 0;
    }
    case VIDIOC_ENUM_FMT: {
      auto* description = static_cast<v4l2_fmtdesc*>(argument);
      // EINVAL past the last entry is how a V4L2 listing ends; callers count the index up from 0
      // until they get it.
      if (description->index >= node.formats.size()) return EINVAL;
      description->pixelformat = node.formats[description->index].fourcc;
      return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
      auto* size = static_cast<v4l2_frmsizeenum*>(argument);
      const ScriptedFormat* format = format_of(node, size->pixel_format);
      if (format == nullptr || size->index >= format->sizes.size()) return EINVAL;
      const ScriptedSize& scripted = format->sizes[size->index];
      if (scripted.stepwise) {
        size->type = V4L2_FRMSIZE_TYPE_STEPWISE;
        // The range runs from 16 x 16 up to the scripted size in steps of 16 both ways.
        size->stepwise = {16, scripted.width, 16, 16, scripted.height, 16};
      } else {
        size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
        size->discrete = {scripted.width, scripted.height};
      }
      return 0;
    }
    case VIDIOC_ENUM_FRAMEINTERVALS: {
      auto* interval = static_cast<v4l2_frmivalenum*>(argument);
      const ScriptedFormat* format = format_of(node, interval->pixel_format);
      if (format == nullptr) return EINVAL;
      for (const ScriptedSize& size : format->sizes) {
        // The first entry of the asked size answers alone, so a second entry of the same size is
        // never reached. A size without intervals ends its listing at index 0.
        if (size.width != interval->width || size.height != interval->height) continue;
        if (size.interval_range) {
          if (interval->index != 0) return EINVAL;
          interval->type = V4L2_FRMIVAL_TYPE_STEPWISE;
          interval->stepwise.min = {size.interval_range->first.first, size.interval_range->first.second};
          interval->stepwise.max = {size.interval_range->second.first, size.interval_range->second.second};
          return 0;
        }
        if (interval->index >= size.intervals.size()) return EINVAL;
        interval->type = V4L2_FRMIVAL_TYPE_DISCRETE;
        interval->discrete = {size.intervals[interval->index].first, size.intervals[interval->index].second};
        return 0;
      }
      return EINVAL;
    }
    case VIDIOC_S_FMT: {
      auto* format = static_cast<v4l2_format*>(argument);
      // As V4L2 drivers do, an unknown format is replaced by one the node has rather than refused,
      // so the caller must read back what it got. The node needs at least one format here.
      if (format_of(node, format->fmt.pix.pixelformat) == nullptr) format->fmt.pix.pixelformat = node.formats[0].fourcc;
      if (node.settled_size) {
        format->fmt.pix.width = node.settled_size->first;
        format->fmt.pix.height = node.settled_size->second;
      }
      const auto [line, size] = layout_of(format->fmt.pix.pixelformat, format->fmt.pix.width, format->fmt.pix.height);
      format->fmt.pix.bytesperline = line;
      format->fmt.pix.sizeimage = size;
      // The settled values are kept, not the ones asked for, because REQBUFS works out the buffer
      // length from them.
      state.format_set = format->fmt.pix.pixelformat;
      state.width = format->fmt.pix.width;
      state.height = format->fmt.pix.height;
      return 0;
    }
    case VIDIOC_G_PARM: {
      auto* parameters = static_cast<v4l2_streamparm*>(argument);
      parameters->parm.capture.capability = node.settable_rate ? V4L2_CAP_TIMEPERFRAME : 0;
      return 0;
    }
    case VIDIOC_S_PARM: {
      auto* parameters = static_cast<v4l2_streamparm*>(argument);
      state.interval_set =
          std::pair{parameters->parm.capture.timeperframe.numerator, parameters->parm.capture.timeperframe.denominator};
      return 0;
    }
    case VIDIOC_REQBUFS: {
      auto* request = static_cast<v4l2_requestbuffers*>(argument);
      // A count of 0 releases the buffers and ends every address `map` gave for them. It comes
      // before the scripted error, so releasing works even on a node that refuses to allocate.
      if (request->count == 0) {
        state.buffers.clear();
        return 0;
      }
      if (node.request_error != 0) return node.request_error;
      // At most 4 buffers are granted, so a caller asking for 8 must go by the count written back.
      request->count = std::min<std::uint32_t>(request->count, 4);
      const std::uint32_t length = layout_of(state.format_set.value_or(0), state.width, state.height).second;
      state.buffers.assign(request->count, Buffer{std::vector<std::uint8_t>(length), false});
      return 0;
    }
    case VIDIOC_QUERYBUF: {
      auto* buffer = static_cast<v4l2_buffer*>(argument);
      if (buffer->index >= state.buffers.size()) return EINVAL;
      buffer->length = static_cast<std::uint32_t>(state.buffers[buffer->index].memory.size());
      // The offset is only a token that `map` divides back into the index: buffer 2 gets 0x200000.
      // Buffers longer than the spacing therefore don't collide.
      buffer->m.offset = buffer->index * 0x100000u;
      return 0;
    }
    case VIDIOC_QBUF: {
      auto* buffer = static_cast<v4l2_buffer*>(argument);
      if (buffer->index >= state.buffers.size()) return EINVAL;
      state.buffers[buffer->index].queued = true;
      return 0;
    }
    case VIDIOC_DQBUF: {
      auto* buffer = static_cast<v4l2_buffer*>(argument);
      if (state.unplugged) return ENODEV;
      if (!picture_ready(state)) return EAGAIN;
      // picture_ready has just found a queued buffer, so the search can't come up empty. It takes
      // the lowest index, not the buffer queued first.
      const auto free =
          std::find_if(state.buffers.begin(), state.buffers.end(), [](const Buffer& b) { return b.queued; });
      ScriptedPicture picture = std::move(state.pictures.front());
      state.pictures.pop_front();
      free->queued = false;
      // Copies no more than the buffer holds; after a shorter picture the rest keeps its earlier
      // bytes. The count reported below is the script's claim and may differ from what was copied.
      std::memcpy(free->memory.data(), picture.bytes.data(), std::min(picture.bytes.size(), free->memory.size()));
      buffer->index = static_cast<std::uint32_t>(free - state.buffers.begin());
      buffer->bytesused = picture.bytes_used.value_or(static_cast<std::uint32_t>(picture.bytes.size()));
      buffer->flags = picture.flags;
      // Splits the seconds into whole seconds and microseconds: 12.25 becomes 12 and 250000.
      const double whole = std::floor(picture.seconds);
      buffer->timestamp.tv_sec = static_cast<time_t>(whole);
      buffer->timestamp.tv_usec = static_cast<suseconds_t>(std::llround((picture.seconds - whole) * 1e6));
      return 0;
    }
    case VIDIOC_STREAMON:
      if (node.stream_error != 0) return node.stream_error;
      state.streaming = true;
      return 0;
    // Only the flag changes: queued buffers and waiting pictures stay for the next STREAMON.
    case VIDIOC_STREAMOFF: state.streaming = false; return 0;
    default: return ENOTTY;
  }
}

// Both `poll` and DQBUF ask this, so a ready poll means the next DQBUF finds a picture unless the
// state changes in between. The caller holds the lock.
bool ScriptedV4l2::picture_ready(const State& state) const {
  return state.streaming && !state.pictures.empty() &&
         std::any_of(state.buffers.begin(), state.buffers.end(), [](const Buffer& b) { return b.queued; });
}

// Hands out the buffer's own memory, so what DQBUF writes shows up at this address. The length
// must equal the one QUERYBUF gave, and the address lasts until the buffers are replaced or
// released.
void* ScriptedV4l2::map(int fd, std::size_t length, std::int64_t offset) {
  const std::lock_guard lock(mutex_);
  const auto path = open_.find(fd);
  if (path == open_.end()) return nullptr;
  auto& buffers = nodes_[path->second].buffers;
  const auto index = static_cast<std::size_t>(offset / 0x100000);
  if (index >= buffers.size() || buffers[index].memory.size() != length) return nullptr;
  return buffers[index].memory.data();
}

void ScriptedV4l2::unmap(void*, std::size_t) {}

PollResult ScriptedV4l2::poll(int fd, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  const auto path = open_.find(fd);
  if (path == open_.end()) return PollResult::failed;
  State& state = nodes_[path->second];
  // Waiting lets go of the lock, so `push` and `unplug` can get in. The reference to the state
  // stays good meanwhile, since nodes are never erased from the map.
  changed_.wait_for(lock, timeout, [&] { return state.unplugged || picture_ready(state); });
  // Unplugging wins over a picture that is still waiting.
  if (state.unplugged) return PollResult::failed;
  return picture_ready(state) ? PollResult::ready : PollResult::nothing;
}

ScriptedDevices::ScriptedDevices(const std::string& name)
    : root_(std::filesystem::path(::testing::TempDir()) / (name + "_" + std::to_string(::getpid()))) {
  // Clears what an earlier process with the same number may have left. Two objects of one name in
  // one process would share the folder.
  std::filesystem::remove_all(root_);
  folders_ = {root_ / "dev", root_ / "by-id"};
  std::filesystem::create_directories(folders_.dev);
  std::filesystem::create_directories(folders_.by_id);
}

ScriptedDevices::~ScriptedDevices() {
  std::error_code ignored;
  // The error code overload reports a failed removal without throwing out of the destructor.
  std::filesystem::remove_all(root_, ignored);
}

std::string ScriptedDevices::node(const std::string& name, ScriptedNode node) {
  const std::filesystem::path path = folders_.dev / name;
  // A real file makes the node show up in a folder listing; the driver is keyed by the same path
  // string, so opening it by that path finds the script.
  std::ofstream(path).put('\0');
  driver_->add_node(path.string(), std::move(node));
  return path.string();
}

void ScriptedDevices::link(const std::string& name, const std::string& node) {
  std::filesystem::create_symlink(node, folders_.by_id / name);
}

// Removes the link and leaves the node it points to; a name that isn't there is no error.
void ScriptedDevices::unlink(const std::string& name) { std::filesystem::remove(folders_.by_id / name); }

}  // namespace corvelin::record::camera
