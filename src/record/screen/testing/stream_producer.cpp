/*
 * Plays the part of a screen-sharing source: a PipeWire stream that offers one pixel layout and
 * size and sends single-coloured pictures when the test asks. A thread loop runs the callbacks,
 * which record the stream's state and answer the agreed format with the buffers and metadata
 * wanted. The public methods run on the test's thread and take the loop's lock around whatever
 * they share with it. A test starts the producer, gives `node` to a consumer, waits for
 * `streaming` and then calls `send`.
 */
#include "record/screen/testing/stream_producer.h"

#include <chrono>
#include <cstring>
#include <thread>

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include "record/screen/stream_pixels.h"

namespace corvelin::record::screen {
namespace {

// The largest cursor side in pixels. Buffers reserve 64 * 64 * 4 = 16384 bytes of cursor pixels
// for it, and `send` gives no bitmap for a larger one.
constexpr std::uint32_t kCursorRoom = 64;

// Must name the same byte order as `write_pixel` writes, or the consumer would see swapped
// channels.
std::uint32_t spa_format(StreamPixels layout) {
  switch (layout) {
    case StreamPixels::bgrx: return SPA_VIDEO_FORMAT_BGRx;
    case StreamPixels::bgra: return SPA_VIDEO_FORMAT_BGRA;
    case StreamPixels::rgbx: return SPA_VIDEO_FORMAT_RGBx;
    case StreamPixels::rgba: return SPA_VIDEO_FORMAT_RGBA;
    case StreamPixels::xrgb: return SPA_VIDEO_FORMAT_xRGB;
    case StreamPixels::xbgr: return SPA_VIDEO_FORMAT_xBGR;
  }
  return SPA_VIDEO_FORMAT_BGRx;
}

// A pixel of colour 0xRRGGBB in the layout; the padding byte is left 0.
void write_pixel(StreamPixels layout, std::uint32_t colour, std::uint8_t* to) {
  // For example 0x204080 splits into r 0x20, g 0x40 and b 0x80, which bgra stores as the bytes 80
  // 40 20 FF.
  const std::uint8_t r = (colour >> 16) & 0xff, g = (colour >> 8) & 0xff, b = colour & 0xff;
  switch (layout) {
    case StreamPixels::bgrx: to[0] = b, to[1] = g, to[2] = r, to[3] = 0; break;
    case StreamPixels::bgra: to[0] = b, to[1] = g, to[2] = r, to[3] = 255; break;
    case StreamPixels::rgbx: to[0] = r, to[1] = g, to[2] = b, to[3] = 0; break;
    case StreamPixels::rgba: to[0] = r, to[1] = g, to[2] = b, to[3] = 255; break;
    case StreamPixels::xrgb: to[0] = 0, to[1] = r, to[2] = g, to[3] = b; break;
    case StreamPixels::xbgr: to[0] = 0, to[1] = b, to[2] = g, to[3] = r; break;
  }
}

}  // namespace

// Lives on the heap because the stream's listener holds its address: handing over the unique_ptr
// leaves that address as it was.
struct StreamProducer::State {
  StreamPixels layout = StreamPixels::bgrx;
  // The offered size is what `format` proposes; the negotiated one below is what `send` draws.
  // They differ between a `resize` and the consumer's agreement.
  std::uint32_t offered_width = 0;
  std::uint32_t offered_height = 0;
  std::uint32_t width = 0;  // as negotiated
  std::uint32_t height = 0;
  pw_thread_loop* loop = nullptr;
  pw_context* context = nullptr;
  pw_core* core = nullptr;
  pw_stream* stream = nullptr;
  // Linked into the stream's list of listeners, so it has to live as long as the stream.
  spa_hook listener{};
  // Written on the loop's thread and read on the test's, so it is read under the lock.
  pw_stream_state state = PW_STREAM_STATE_UNCONNECTED;
  std::optional<spa_region> crop;

  // The result points into the builder's buffer and is good only as long as that is. It offers one
  // layout and one size, so a consumer must take exactly those.
  const spa_pod* format(spa_pod_builder& builder) const {
    spa_rectangle size{offered_width, offered_height};
    // A rate of 0/1 stands for a variable one in PipeWire: pictures come when they are sent, not
    // at a fixed pace.
    spa_fraction rate{0, 1};
    return static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_Id(spa_format(layout)), SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size), SPA_FORMAT_VIDEO_framerate,
        SPA_POD_Fraction(&rate)));
  }

  ~State() {
    // Stopping the thread first means no callback can run during the rest, which therefore needs
    // no lock. The null checks serve a `start` that failed halfway.
    if (loop != nullptr) pw_thread_loop_stop(loop);
    if (stream != nullptr) pw_stream_destroy(stream);
    if (core != nullptr) pw_core_disconnect(core);
    if (context != nullptr) pw_context_destroy(context);
    if (loop != nullptr) pw_thread_loop_destroy(loop);
  }
};

namespace {

// Called on the loop's thread with its lock held, so the plain write can't meet a read in
// `streaming`.
void on_state(void* data, pw_stream_state, pw_stream_state now, const char*) {
  auto* state = static_cast<StreamProducer::State*>(data);
  state->state = now;
  pw_thread_loop_signal(state->loop, false);
}

// Runs for each format agreed on, after a `resize` too, and replies with buffers of the new size.
// A null param means the format was cleared, and the last size is kept.
void on_param_changed(void* data, std::uint32_t id, const spa_pod* param) {
  auto* state = static_cast<StreamProducer::State*>(data);
  if (id != SPA_PARAM_Format || param == nullptr) return;
  spa_video_info_raw info{};
  if (spa_format_video_raw_parse(param, &info) < 0) return;
  state->width = info.size.width;
  state->height = info.size.height;
  // All the layouts take 4 bytes a pixel: 1920 x 1080 gives a stride of 7680 and buffers of
  // 8294400 bytes.
  const auto stride = static_cast<std::int32_t>(state->width * 4);
  // Room for the three parts that `send` lays one after another: the cursor's header, the bitmap's
  // header and the pixels.
  const std::int32_t cursor_size =
      static_cast<std::int32_t>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) + kCursorRoom * kCursorRoom * 4);
  // Holds all four params below; they are copied during the update call, so the stack is enough.
  std::uint8_t buffer[1024];
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
  const spa_pod* params[4];
  // Asks for 4 buffers but takes 2 to 8, each one block of shared memory, which can be mapped and
  // written by the CPU.
  params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
      SPA_POD_CHOICE_RANGE_Int(4, 2, 8), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size,
      SPA_POD_Int(stride * static_cast<std::int32_t>(state->height)), SPA_PARAM_BUFFERS_stride, SPA_POD_Int(stride),
      SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int(1 << SPA_DATA_MemFd)));
  // Metadata is on a buffer only if it was negotiated, which is why `send` checks for null before
  // filling it.
  params[1] = static_cast<const spa_pod*>(
      spa_pod_builder_add_object(&builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
                                 SPA_POD_Id(SPA_META_Cursor), SPA_PARAM_META_size, SPA_POD_Int(cursor_size)));
  params[2] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
      SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
  params[3] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_VideoCrop),
      SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_region))));
  pw_stream_update_params(state->stream, params, 4);
}

// The stream keeps a pointer to this table and not a copy, so it has to outlive every stream.
const pw_stream_events kEvents = [] {
  pw_stream_events events{};
  events.version = PW_VERSION_STREAM_EVENTS;
  events.state_changed = on_state;
  events.param_changed = on_param_changed;
  return events;
}();

}  // namespace

// Returns once the connection has been asked for. Reaching the daemon is checked here, while the
// node id and the streaming state come later, through `node` and `streaming`.
Result<std::unique_ptr<StreamProducer>, std::string> StreamProducer::start(StreamPixels layout, std::uint32_t width,
                                                                           std::uint32_t height) {
  pw_init(nullptr, nullptr);
  auto state = std::make_unique<State>();
  state->layout = layout;
  state->offered_width = width;
  state->offered_height = height;
  state->loop = pw_thread_loop_new("test producer", nullptr);
  state->context = pw_context_new(pw_thread_loop_get_loop(state->loop), nullptr, 0);
  if (state->context == nullptr || pw_thread_loop_start(state->loop) < 0)
    return unexpected(std::string("the producer's loop didn't start"));
  // The loop's thread is running by now, so everything done to the context, core and stream needs
  // the lock.
  pw_thread_loop_lock(state->loop);
  state->core = pw_context_connect(state->context, nullptr, 0);
  if (state->core == nullptr) {
    // Has to come before the return, as `State`'s destructor stops the loop, and that mustn't be
    // done with the lock held.
    pw_thread_loop_unlock(state->loop);
    return unexpected(std::string("the producer can't reach PipeWire"));
  }
  state->stream = pw_stream_new(state->core, "corvelin test screen",
                                pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", nullptr));
  pw_stream_add_listener(state->stream, &state->listener, &kEvents, state.get());
  std::uint8_t buffer[1024];
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
  const spa_pod* params[1] = {state->format(builder)};
  // As the driver, this stream sets the pace itself, through the trigger in `send`. Mapped buffers
  // give `send` a plain pointer to write pixels through.
  const int connected =
      pw_stream_connect(state->stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                        static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
  pw_thread_loop_unlock(state->loop);
  if (connected < 0) return unexpected(std::string("the producer's stream didn't connect"));
  return std::unique_ptr<StreamProducer>(new StreamProducer(std::move(state)));
}

StreamProducer::StreamProducer(std::unique_ptr<State> state) : state_(std::move(state)) {}

StreamProducer::~StreamProducer() = default;

// The daemon assigns the id some time after connecting. The lock is let go between looks, since
// the loop's thread needs it to take in the answer.
std::optional<std::uint32_t> StreamProducer::node() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    pw_thread_loop_lock(state_->loop);
    const std::uint32_t id = pw_stream_get_node_id(state_->stream);
    pw_thread_loop_unlock(state_->loop);
    if (id != SPA_ID_INVALID) return id;
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Turns true only when a consumer is linked and both sides have agreed on format and buffers, so
// the consumer has to be started first.
bool StreamProducer::streaming(double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    pw_thread_loop_lock(state_->loop);
    const bool on = state_->state == PW_STREAM_STATE_STREAMING;
    pw_thread_loop_unlock(state_->loop);
    if (on) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// False means that no buffer was free, as when the consumer still holds them all or none are
// negotiated yet; nothing was sent and the call can be repeated.
bool StreamProducer::send(std::uint32_t colour, std::uint32_t mark, std::optional<ProducedCursor> cursor) {
  pw_thread_loop_lock(state_->loop);
  pw_buffer* buffer = pw_stream_dequeue_buffer(state_->stream);
  if (buffer == nullptr) {
    pw_thread_loop_unlock(state_->loop);
    return false;
  }
  spa_buffer* spa = buffer->buffer;
  spa_data& data = spa->datas[0];
  const std::uint32_t width = state_->width;
  const std::uint32_t height = state_->height;
  const std::size_t stride = std::size_t{width} * 4;
  // Keeps the writes inside the mapped memory, whose size was settled when the buffers were made.
  if (data.data != nullptr && stride * height <= data.maxsize) {
    auto* rows = static_cast<std::uint8_t*>(data.data);
    // `mark` fills the left half of the top row, so a test can tell pictures of one colour apart:
    // at a width of 1920 it covers x 0 to 959 of row 0, at a width of 5 only x 0 and 1.
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x)
        write_pixel(state_->layout, y == 0 && x < width / 2 ? mark : colour, rows + y * stride + x * 4);
    data.chunk->offset = 0;
    data.chunk->stride = static_cast<std::int32_t>(stride);
    data.chunk->size = static_cast<std::uint32_t>(stride * height);
    data.chunk->flags = SPA_CHUNK_FLAG_NONE;
  }
  auto* meta = static_cast<spa_meta_cursor*>(spa_buffer_find_meta_data(spa, SPA_META_Cursor, sizeof(spa_meta_cursor)));
  if (meta != nullptr) {
    // Buffers are used again and keep their old metadata, so having no cursor must be written too.
    // Id 0 says there is no cursor data.
    if (!cursor) {
      meta->id = 0;
    } else {
      meta->id = 1;
      meta->flags = 0;
      meta->position = {cursor->x, cursor->y};
      meta->hotspot = {cursor->hot_x, cursor->hot_y};
      // Offset 0 means that no bitmap comes along: the cursor only moves and keeps the shape sent
      // before.
      meta->bitmap_offset = 0;
      if (cursor->side > 0 && cursor->side <= kCursorRoom) {
        // Counted from the start of the cursor's metadata, whereas the bitmap's own offset below
        // counts from the bitmap's header.
        meta->bitmap_offset = sizeof(spa_meta_cursor);
        auto* bitmap = SPA_PTROFF(meta, meta->bitmap_offset, spa_meta_bitmap);
        bitmap->format = SPA_VIDEO_FORMAT_RGBA;
        bitmap->size = {cursor->side, cursor->side};
        bitmap->stride = static_cast<std::int32_t>(cursor->side * 4);
        bitmap->offset = sizeof(spa_meta_bitmap);
        auto* pixels = SPA_PTROFF(bitmap, bitmap->offset, std::uint8_t);
        // Unlike the picture's colours this one has its alpha on top: 0xFF204080 is written as the
        // bytes 20 40 80 FF.
        for (std::uint32_t i = 0; i < cursor->side * cursor->side; ++i) {
          pixels[i * 4 + 0] = (cursor->colour >> 16) & 0xff;
          pixels[i * 4 + 1] = (cursor->colour >> 8) & 0xff;
          pixels[i * 4 + 2] = cursor->colour & 0xff;
          pixels[i * 4 + 3] = (cursor->colour >> 24) & 0xff;
        }
      }
    }
  }
  // An empty region reads as no crop. It is written every time, so that a buffer used again
  // doesn't carry an older one.
  if (auto* region =
          static_cast<spa_meta_region*>(spa_buffer_find_meta_data(spa, SPA_META_VideoCrop, sizeof(spa_meta_region))))
    region->region = state_->crop.value_or(spa_region{{0, 0}, {0, 0}});
  // The picture must be complete by now, as the buffer is the stream's again after this. The
  // trigger then starts the cycle that carries it to the consumer.
  pw_stream_queue_buffer(state_->stream, buffer);
  pw_stream_trigger_process(state_->stream);
  pw_thread_loop_unlock(state_->loop);
  return true;
}

// Applies from the next `send` on and stays for the ones after it. The picture is still drawn in
// full; only the region sent with it changes.
void StreamProducer::crop(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height) {
  pw_thread_loop_lock(state_->loop);
  state_->crop = spa_region{{x, y}, {width, height}};
  pw_thread_loop_unlock(state_->loop);
}

// Offers the new size and returns at once. `send` goes on drawing the old size until
// `on_param_changed` has recorded the one agreed on.
void StreamProducer::resize(std::uint32_t width, std::uint32_t height) {
  pw_thread_loop_lock(state_->loop);
  state_->offered_width = width;
  state_->offered_height = height;
  std::uint8_t buffer[1024];
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
  const spa_pod* params[1] = {state_->format(builder)};
  pw_stream_update_params(state_->stream, params, 1);
  pw_thread_loop_unlock(state_->loop);
}

}  // namespace corvelin::record::screen
