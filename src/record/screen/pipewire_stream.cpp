/*
 * Reads a PipeWire video node and hands on its newest picture as tight BGRA rows, together with
 * the pointer sent in the buffers' metadata. `open` builds the loop, connection, registry and
 * stream, after which everything arrives as callbacks on the loop's thread. A format change stores
 * the layout and size and answers with the buffers and metadata wanted; `process` then checks each
 * buffer against that stored format. The callbacks hold a raw pointer to the shared `State`, so it
 * must stay in place until the loop has stopped. The ending can be noticed in several ways but is
 * told once.
 */
#include "record/screen/pipewire_stream.h"

#include <linux/dma-buf.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <fmt/format.h>
#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include "core/host_clock.h"
#include "record/screen/stream_pixels.h"

namespace corvelin::record::screen {
namespace {

constexpr std::string_view kStreamEndedSentence = "The screen's stream ended.";
// Room for the largest pointer picture a stream is asked to send beside its pictures.
constexpr std::uint32_t kCursorSide = 256;

// Two headers and then four bytes a pixel: a side of 64 adds 64 × 64 × 4 = 16384 bytes to them.
// The offer to the producer and the bounds check in `read_cursor` both rest on this sum.
constexpr std::int32_t cursor_meta_size(std::uint32_t side) {
  return static_cast<std::int32_t>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) + side * side * 4);
}

// Serves the stream's pictures and the pointer's bitmaps alike. A format without a match gives
// nullopt, which both callers treat as having no picture.
std::optional<StreamPixels> layout_of(std::uint32_t format) {
  switch (format) {
    case SPA_VIDEO_FORMAT_BGRx: return StreamPixels::bgrx;
    case SPA_VIDEO_FORMAT_BGRA: return StreamPixels::bgra;
    case SPA_VIDEO_FORMAT_RGBx: return StreamPixels::rgbx;
    case SPA_VIDEO_FORMAT_RGBA: return StreamPixels::rgba;
    case SPA_VIDEO_FORMAT_xRGB: return StreamPixels::xrgb;
    case SPA_VIDEO_FORMAT_xBGR: return StreamPixels::xbgr;
    default: return std::nullopt;
  }
}

// A DMA-BUF the daemon mapped is read between a start and an end of CPU access, so what the GPU wrote is seen.
class DmaBufRead {
 public:
  // Memory of another type gets descriptor -1, which turns both syncs into no-ops, so `process`
  // can make one of these for whatever buffer it reads.
  explicit DmaBufRead(const spa_data& data) : fd_(data.type == SPA_DATA_DmaBuf ? static_cast<int>(data.fd) : -1) {
    sync(DMA_BUF_SYNC_START);
  }
  ~DmaBufRead() { sync(DMA_BUF_SYNC_END); }
  // A copy would end the same access a second time, while the first object still counts on it.
  DmaBufRead(const DmaBufRead&) = delete;
  DmaBufRead& operator=(const DmaBufRead&) = delete;

 private:
  void sync(std::uint64_t when) const {
    if (fd_ < 0) return;
    dma_buf_sync sync{when | DMA_BUF_SYNC_READ};
    (void)::ioctl(fd_, DMA_BUF_IOCTL_SYNC, &sync);
  }
  int fd_;
};

void init_pipewire() {
  static std::once_flag once;
  // Streams opened at the same moment on different threads wait here until the first call has
  // finished.
  std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

}  // namespace

// Each listener is given this object's address. It lives behind a unique_ptr, so moving it into
// the finished stream moves only the pointer.
struct PipeWireStream::State {
  StreamEvents events;
  std::uint32_t node = 0;
  pw_thread_loop* loop = nullptr;
  pw_context* context = nullptr;
  pw_core* core = nullptr;
  pw_registry* registry = nullptr;
  pw_stream* stream = nullptr;
  spa_hook core_listener{};
  spa_hook registry_listener{};
  spa_hook stream_listener{};
  bool connected = false;  // the stream reached the daemon once

  // The negotiated picture; only the loop's thread touches it.
  std::optional<StreamPixels> layout;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Kept between pictures so its memory can be used again; a picture handed out may point into it
  // until the next conversion overwrites it.
  std::vector<std::uint8_t> converted;

  std::atomic<bool> ended{false};

  void end(const std::string& reason) {
    // The exchange returns the old value, so only the first caller goes on. Losing the daemon can
    // show up both as a core error and as a stream state, and the first reason is the one told.
    if (ended.exchange(true)) return;
    if (events.ended) events.ended(reason);
  }

  void negotiated(const spa_pod* param);
  void process();
  void read_cursor(spa_buffer* buffer, double seconds);

  // Stopping the loop joins its thread, so no callback runs while the rest is torn down, and no
  // lock is needed after it. The others go in reverse order of creation, since the stream and
  // registry depend on the core, the core on the context and the context on the loop. The null
  // checks let a half-built state from a failed `open` be destroyed the same way.
  ~State() {
    if (loop != nullptr) pw_thread_loop_stop(loop);
    if (stream != nullptr) pw_stream_destroy(stream);
    if (registry != nullptr) pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
    if (core != nullptr) pw_core_disconnect(core);
    if (context != nullptr) pw_context_destroy(context);
    if (loop != nullptr) pw_thread_loop_destroy(loop);
  }
};

namespace {

using State = PipeWireStream::State;

void on_core_error(void* data, std::uint32_t id, int, int res, const char* message) {
  auto* state = static_cast<State*>(data);
  // The daemon (or the portal's remote) went away; other errors come with the stream's state too.
  if (id == PW_ID_CORE && res == -EPIPE) state->end(std::string(kStreamEndedSentence));
  (void)message;
}

void on_global_remove(void* data, std::uint32_t id) {
  auto* state = static_cast<State*>(data);
  // The registry reports each object the daemon drops, so only the id of the node being read
  // counts.
  if (id == state->node) state->end(std::string(kStreamEndedSentence));
}

void on_stream_state(void* data, pw_stream_state, pw_stream_state state_now, const char* error) {
  auto* state = static_cast<State*>(data);
  switch (state_now) {
    case PW_STREAM_STATE_ERROR:
      // The daemon's own text follows in brackets when there is one, as in "The screen's stream
      // ended. (no node)".
      state->end(error != nullptr && *error != '\0' ? fmt::format("{} ({})", kStreamEndedSentence, error)
                                                    : std::string(kStreamEndedSentence));
      break;
    case PW_STREAM_STATE_UNCONNECTED:
      // A stream starts out unconnected, so this state means an ending only after some other state
      // has been seen.
      if (state->connected) state->end(std::string(kStreamEndedSentence));
      break;
    default: state->connected = true; break;
  }
}

void on_param_changed(void* data, std::uint32_t id, const spa_pod* param) {
  // A null format means that the format was cleared; the last layout and size then stay as they
  // are.
  if (id == SPA_PARAM_Format && param != nullptr) static_cast<State*>(data)->negotiated(param);
}

void on_process(void* data) { static_cast<State*>(data)->process(); }

// Callbacks left null are skipped by PipeWire. The listeners keep a pointer to these tables, not a
// copy, so the tables must live as long as any stream, as constants at namespace scope do.
const pw_core_events kCoreEvents = [] {
  pw_core_events events{};
  events.version = PW_VERSION_CORE_EVENTS;
  events.error = on_core_error;
  return events;
}();

const pw_registry_events kRegistryEvents = [] {
  pw_registry_events events{};
  events.version = PW_VERSION_REGISTRY_EVENTS;
  events.global_remove = on_global_remove;
  return events;
}();

const pw_stream_events kStreamEvents = [] {
  pw_stream_events events{};
  events.version = PW_VERSION_STREAM_EVENTS;
  events.state_changed = on_stream_state;
  events.param_changed = on_param_changed;
  events.process = on_process;
  return events;
}();

// The formats asked for: the four-byte layouts, any size, any rate.
const spa_pod* format_offer(spa_pod_builder& builder) {
  spa_rectangle size_default{1920, 1080}, size_min{1, 1}, size_max{16384, 16384};
  // A lowest rate of 0/1 also admits streams of variable rate, which send only when something
  // changes.
  spa_fraction rate_default{30, 1}, rate_min{0, 1}, rate_max{1000, 1};
  // The first value of an enum choice is the default and the others are the alternatives, so BGRx
  // appears twice and the count is 7 for six formats. The result points into the builder's buffer
  // and is valid only as long as that buffer.
  return static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
      SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
      SPA_POD_CHOICE_ENUM_Id(7, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                             SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_xRGB,
                             SPA_VIDEO_FORMAT_xBGR),
      SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size_default, &size_min, &size_max),
      SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate_default, &rate_min, &rate_max)));
}

}  // namespace

void State::negotiated(const spa_pod* param) {
  spa_video_info_raw info{};
  if (spa_format_video_raw_parse(param, &info) < 0) return;
  // An unknown format empties the layout, and `process` then returns buffers without making a
  // picture of them.
  layout = layout_of(info.format);
  width = info.size.width;
  height = info.size.height;

  // The parameters are built inside this array, so they must be handed over before the function
  // returns.
  std::uint8_t buffer[1024];
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
  const spa_pod* params[4];
  // Each memory type is one bit here, made by shifting 1 by the type's number.
  const int data_types = (1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd) | (1 << SPA_DATA_DmaBuf);
  // Asks for 8 buffers and accepts 2 to 16. One block each matters, because `process` looks at the
  // first data entry alone.
  params[0] = static_cast<const spa_pod*>(
      spa_pod_builder_add_object(&builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
                                 SPA_POD_CHOICE_RANGE_Int(8, 2, 16), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1),
                                 SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int(data_types)));
  // Room for a pointer of side 64 is preferred, and anything from 1 to `kCursorSide` is accepted.
  params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor),
      SPA_PARAM_META_size,
      SPA_POD_CHOICE_RANGE_Int(cursor_meta_size(64), cursor_meta_size(1), cursor_meta_size(kCursorSide))));
  params[2] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
      SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
  // A window's stream may send a bigger picture with the window's part of it marked.
  params[3] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_VideoCrop),
      SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_region))));
  pw_stream_update_params(stream, params, 4);
}

void State::read_cursor(spa_buffer* buffer, double seconds) {
  if (!events.cursor) return;
  auto* meta =
      static_cast<spa_meta_cursor*>(spa_buffer_find_meta_data(buffer, SPA_META_Cursor, sizeof(spa_meta_cursor)));
  // A cursor id of 0 means that nothing new is known about the pointer, which is not the same as a
  // hidden one, so nothing is told.
  if (meta == nullptr || !spa_meta_cursor_is_valid(meta)) return;
  StreamCursor cursor;
  cursor.visible = true;
  cursor.x = meta->position.x;
  cursor.y = meta->position.y;
  cursor.hot_x = meta->hotspot.x;
  cursor.hot_y = meta->hotspot.y;
  cursor.seconds = seconds;
  // The position is in the stream's pixels, so the size goes with it and the receiver can still
  // turn it into fractions after a resize.
  cursor.stream_width = width;
  cursor.stream_height = height;
  // A smaller offset, 0 in the usual case, means that no bitmap came with the position; the event
  // then goes out without one and the receiver keeps the picture it has.
  if (meta->bitmap_offset >= sizeof(spa_meta_cursor)) {
    const auto* bitmap = SPA_PTROFF(meta, meta->bitmap_offset, const spa_meta_bitmap);
    const auto bitmap_layout = layout_of(bitmap->format);
    const std::size_t limit = static_cast<std::size_t>(cursor_meta_size(kCursorSide));
    if (bitmap->size.width == 0 || bitmap->size.height == 0) {
      // An empty picture: the pointer is hidden.
      cursor.visible = false;
    } else if (bitmap_layout && bitmap->size.width <= kCursorSide && bitmap->size.height <= kCursorSide &&
               bitmap->stride > 0 &&
               meta->bitmap_offset + bitmap->offset + std::size_t(bitmap->stride) * bitmap->size.height <= limit) {
      StreamCursorBitmap picture;
      picture.width = bitmap->size.width;
      picture.height = bitmap->size.height;
      // The rows are copied even when they are BGRA already, because the event's bitmap owns its
      // pixels. If the copy fails, the position is still told.
      if (copy_as_bgra(*bitmap_layout, SPA_PTROFF(bitmap, bitmap->offset, const std::uint8_t),
                       static_cast<std::size_t>(bitmap->stride), picture.width, picture.height, picture.pixels))
        cursor.bitmap = std::move(picture);
    }
  }
  events.cursor(cursor);
}

void State::process() {
  // Only the newest buffer waiting is worth a picture; the older ones go straight back.
  pw_buffer* newest = nullptr;
  // Empties the queue and keeps the last buffer. With three waiting, the first two are returned as
  // soon as a newer one is found.
  while (pw_buffer* next = pw_stream_dequeue_buffer(stream)) {
    if (newest != nullptr) {
      // A pointer's bitmap is sent only when it changes, so skipping the metadata of a dropped
      // buffer could lose it for good.
      read_cursor(newest->buffer, host_seconds());
      pw_stream_queue_buffer(stream, newest);
    }
    newest = next;
  }
  if (newest == nullptr) return;
  const double seconds = host_seconds();
  spa_buffer* buffer = newest->buffer;
  read_cursor(buffer, seconds);
  // A height of 0 has to be ruled out before the size check, where height − 1 would wrap to a huge
  // number.
  if (buffer->n_datas > 0 && layout && width > 0 && height > 0 && !ended.load()) {
    const spa_data& data = buffer->datas[0];
    const spa_chunk* chunk = data.chunk;
    // A buffer without usable pixels can still have carried a pointer move, which was read just
    // above.
    const bool whole = chunk != nullptr && chunk->size > 0 && (chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) == 0;
    if (data.data != nullptr && whole) {
      const std::size_t stride = chunk->stride > 0 ? std::size_t(chunk->stride) : std::size_t{width} * 4;
      // SPA offsets count modulo the buffer's size, and the 1 avoids a division by zero. In the
      // check that follows, the last row needs only its pixels and not its padding: 64 × 48 at a
      // stride of 320 takes 47 × 320 + 256 = 15296 bytes.
      const std::size_t offset = chunk->offset % (data.maxsize > 0 ? data.maxsize : 1);
      // A buffer shorter than the negotiated picture (a size change on the way) is no picture.
      if (offset + stride * (height - 1) + std::size_t{width} * 4 <= data.maxsize) {
        // Lives to the end of this block, so CPU access also covers the picture event, whose
        // pixels may lie in the mapped buffer itself.
        const DmaBufRead reading(data);
        const auto* rows = static_cast<const std::uint8_t*>(data.data) + offset;
        std::uint32_t w = width, h = height;
        const auto* crop = static_cast<const spa_meta_region*>(
            spa_buffer_find_meta_data(buffer, SPA_META_VideoCrop, sizeof(spa_meta_region)));
        if (crop != nullptr && spa_meta_region_is_valid(crop) && crop->region.position.x >= 0 &&
            crop->region.position.y >= 0) {
          const auto x = static_cast<std::uint32_t>(crop->region.position.x);
          const auto y = static_cast<std::uint32_t>(crop->region.position.y);
          // Only a part that lies inside the picture counts.
          if (std::uint64_t{x} + crop->region.size.width <= width &&
              std::uint64_t{y} + crop->region.size.height <= height) {
            // Only the start moves; the stride stays that of the full picture. A part at (32, 0)
            // starts 128 bytes in, and the sums checked above are 64-bit so that they can't wrap.
            rows += std::size_t{y} * stride + std::size_t{x} * 4;
            w = crop->region.size.width;
            h = crop->region.size.height;
          }
        }
        StreamPicture picture{w, h, nullptr, std::size_t{w} * 4, seconds};
        // Rows are handed on in place only when they are BGRA and already tight. A part 32 wide
        // from a picture 64 wide has a stride of 256 against 128 tight bytes, so it is copied.
        if (bgra_already(*layout) && stride == picture.bytes_per_row) {
          picture.pixels = rows;
        } else if (copy_as_bgra(*layout, rows, stride, w, h, converted)) {
          picture.pixels = converted.data();
        }
        // The pointer is still null when the conversion failed, and then no picture is told.
        if (picture.pixels != nullptr && events.picture) events.picture(picture);
      }
    }
  }
  // Every path with a buffer ends here, and only after the event, since the producer may overwrite
  // the memory once it is back. A return before this line would keep the buffer out of
  // circulation.
  pw_stream_queue_buffer(stream, newest);
}

PipeWireStream::PipeWireStream(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Defined here because `State` is incomplete in the header. It joins the loop's thread, so a
// stream mustn't be destroyed from inside one of its own events.
PipeWireStream::~PipeWireStream() = default;

Result<std::unique_ptr<PipeWireStream>, std::string> PipeWireStream::open(int remote, std::uint32_t node,
                                                                          StreamEvents events) {
  init_pipewire();
  auto state = std::make_unique<State>();
  state->events = std::move(events);
  state->node = node;
  state->loop = pw_thread_loop_new("corvelin-record screen stream", nullptr);
  if (state->loop == nullptr) {
    // The descriptor belongs to this function from the call on, so each failure before the
    // connection is tried has to close it.
    if (remote >= 0) ::close(remote);
    return unexpected(std::string("The screen's stream couldn't be read: PipeWire didn't start."));
  }
  state->context = pw_context_new(pw_thread_loop_get_loop(state->loop), nullptr, 0);
  if (state->context == nullptr) {
    if (remote >= 0) ::close(remote);
    return unexpected(std::string("The screen's stream couldn't be read: PipeWire didn't start."));
  }
  if (pw_thread_loop_start(state->loop) < 0) {
    if (remote >= 0) ::close(remote);
    return unexpected(std::string("The screen's stream couldn't be read: PipeWire didn't start."));
  }
  // From here the loop's thread is running, so objects it also uses are touched only under its
  // lock. Holding it across the whole setup also keeps callbacks from seeing a half-filled state.
  pw_thread_loop_lock(state->loop);
  // `pw_context_connect_fd` takes the descriptor over and closes it even when it fails, so nothing
  // closes it after this.
  state->core = remote >= 0 ? pw_context_connect_fd(state->context, remote, nullptr, 0)
                            : pw_context_connect(state->context, nullptr, 0);
  if (state->core == nullptr) {
    // Saved first, because the calls that follow may change errno.
    const int error = errno;
    // The lock must be released before returning: destroying the state stops the loop, which waits
    // for a thread that may need this lock.
    pw_thread_loop_unlock(state->loop);
    return unexpected(
        fmt::format("The screen's stream couldn't be read: PipeWire can't be reached ({}).", std::strerror(error)));
  }
  pw_core_add_listener(state->core, &state->core_listener, &kCoreEvents, state.get());
  // Wanted only for its removal events, which tell that the node is gone.
  state->registry = pw_core_get_registry(state->core, PW_VERSION_REGISTRY, 0);
  pw_registry_add_listener(state->registry, &state->registry_listener, &kRegistryEvents, state.get());
  state->stream = pw_stream_new(state->core, "corvelin screen",
                                pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                  PW_KEY_MEDIA_ROLE, "Screen", nullptr));
  if (state->stream == nullptr) {
    pw_thread_loop_unlock(state->loop);
    return unexpected(std::string("The screen's stream couldn't be read: PipeWire refused the stream."));
  }
  pw_stream_add_listener(state->stream, &state->stream_listener, &kStreamEvents, state.get());
  std::uint8_t buffer[1024];
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
  const spa_pod* params[1] = {format_offer(builder)};
  // Mapping the buffers is what gives `process` a data pointer to read. Real-time processing isn't
  // asked for, so `process` runs on the loop's thread like the format callback, and the layout and
  // size need no lock.
  const int connected = pw_stream_connect(
      state->stream, PW_DIRECTION_INPUT, node,
      static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
  // Events may arrive from here on, even before the caller has the stream in hand.
  pw_thread_loop_unlock(state->loop);
  if (connected < 0) {
    return unexpected(
        fmt::format("The screen's stream couldn't be read: PipeWire refused it ({}).", std::strerror(-connected)));
  }
  // The constructor is private, so make_unique couldn't call it.
  return std::unique_ptr<PipeWireStream>(new PipeWireStream(std::move(state)));
}

}  // namespace corvelin::record::screen
