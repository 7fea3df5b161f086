#include "record/screen/x11_grabber.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>

#include <fmt/format.h>

#include "core/numeric/saturating.h"
#include "record/screen/x11_properties.h"

namespace corvelin::record::screen {
namespace {

// How long an unmapped window may stay unmapped, without being minimised, before it counts as closed: window
// managers unmap a window first and mark it minimised a moment later.
constexpr double kUnmapGrace = 0.25;
// How often the monitors and the windows kept out are read again even without an event saying so: a monitor a
// client set up (or took away) over part of an output sends no event.
constexpr double kFollowEvery = 0.25;
constexpr std::uint32_t kIconicState = 3;
// Where the programs that set the desktop's background name its pixmap, the first found counting.
constexpr std::string_view kBackgroundProperties[] = {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"};

struct Box {
  std::int64_t x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  friend bool operator==(const Box&, const Box&) = default;
};

Box intersect(const Box& a, const Box& b) {
  const std::int64_t left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  const std::int64_t right = std::min(a.x + a.w, b.x + b.w), bottom = std::min(a.y + a.h, b.y + b.h);
  return {left, top, std::max<std::int64_t>(right - left, 0), std::max<std::int64_t>(bottom - top, 0)};
}

Box box_of(const Rect& r) {
  return {saturating_cast<std::int32_t>(r.x), saturating_cast<std::int32_t>(r.y),
          saturating_cast<std::int32_t>(std::max(r.width, 0.0)),
          saturating_cast<std::int32_t>(std::max(r.height, 0.0))};
}

// The backdrops of this process's captures: each capture leaves all of them out of the windows it composes.
class Backdrops {
 public:
  void add(std::uint32_t id) {
    const std::lock_guard lock(mutex_);
    ids_.insert(id);
  }
  void remove(std::uint32_t id) {
    const std::lock_guard lock(mutex_);
    ids_.erase(id);
  }
  bool contains(std::uint32_t id) {
    const std::lock_guard lock(mutex_);
    return ids_.contains(id);
  }

 private:
  std::mutex mutex_;
  std::set<std::uint32_t> ids_;
};

Backdrops& backdrops() {
  static Backdrops all;
  return all;
}

// Premultiplied BGRA over the canvas.
void blend_row(std::uint8_t* out, const std::uint8_t* in, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, out += 4, in += 4) {
    const std::uint32_t alpha = in[3];
    for (int c = 0; c < 3; ++c)
      out[c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, in[c] + (out[c] * (255 - alpha) + 127) / 255));
  }
}

const std::vector<std::uint32_t>& kept_out_ids(const Filter& filter) {
  static const std::vector<std::uint32_t> none;
  if (const auto* excluding = std::get_if<DisplayExcluding>(&filter)) return excluding->excluded;
  if (const auto* including = std::get_if<DisplayIncluding>(&filter)) return including->excepted;
  return none;
}

const std::vector<std::int32_t>& kept_out_processes(const Filter& filter) {
  static const std::vector<std::int32_t> none;
  if (const auto* excluding = std::get_if<DisplayExcluding>(&filter)) return excluding->excluded_processes;
  if (const auto* including = std::get_if<DisplayIncluding>(&filter)) return including->excepted_processes;
  return none;
}

bool composed_filter(const Filter& filter) {
  if (std::holds_alternative<DisplayIncluding>(filter)) return true;
  if (const auto* excluding = std::get_if<DisplayExcluding>(&filter))
    return !excluding->excluded.empty() || !excluding->excluded_processes.empty();
  return false;
}

// The process a window names as its owner (_NET_WM_PID), from the property's reply; none without one.
std::optional<std::int32_t> owner_of(const xcb_get_property_reply_t& reply) {
  if (reply.type != XCB_ATOM_CARDINAL || reply.format != 32 || xcb_get_property_value_length(&reply) < 4)
    return std::nullopt;
  std::uint32_t pid = 0;
  std::memcpy(&pid, xcb_get_property_value(&reply), 4);
  if (pid > 0x7FFFFFFF) return std::nullopt;
  return static_cast<std::int32_t>(pid);
}

// Whether the server's pictures are 32-bit pixels with blue in the lowest byte, as every current server gives.
std::optional<std::string> bgra_problem(const XConnection& x) {
  const xcb_setup_t* setup = xcb_get_setup(x.raw());
  const std::uint8_t depth = x.screen().root_depth;
  std::uint8_t bits = 0;
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it))
    if (it.data->depth == depth) bits = it.data->bits_per_pixel;
  bool masks = false;
  for (auto depths = xcb_screen_allowed_depths_iterator(&x.screen()); depths.rem > 0; xcb_depth_next(&depths))
    for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0; xcb_visualtype_next(&visuals))
      if (visuals.data->visual_id == x.screen().root_visual)
        masks =
            visuals.data->red_mask == 0xFF0000 && visuals.data->green_mask == 0xFF00 && visuals.data->blue_mask == 0xFF;
  if (bits == 32 && masks && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) return std::nullopt;
  return fmt::format("the X display's pixels can't be read as BGRA (depth {} at {} bits a pixel)", depth, bits);
}

}  // namespace

SharedSegment::~SharedSegment() { release(); }

bool SharedSegment::reserve(XConnection& x, std::size_t bytes) {
  if (address_ != nullptr && size_ >= bytes) return true;
  release();
  const int id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return false;
  void* address = ::shmat(id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    ::shmctl(id, IPC_RMID, nullptr);
    return false;
  }
  x_ = &x;
  id_ = id;
  address_ = static_cast<std::uint8_t*>(address);
  size_ = bytes;
  removed_ = false;
  segment_ = xcb_generate_id(x.raw());
  xcb_shm_attach(x.raw(), segment_, static_cast<std::uint32_t>(id), 0);
  return true;
}

void SharedSegment::written() {
  if (removed_ || id_ < 0) return;
  ::shmctl(id_, IPC_RMID, nullptr);
  removed_ = true;
}

void SharedSegment::release() {
  if (address_ == nullptr) return;
  if (!x_->broken()) {
    xcb_shm_detach(x_->raw(), segment_);
    x_->flush();
  }
  ::shmdt(address_);
  if (!removed_) ::shmctl(id_, IPC_RMID, nullptr);
  address_ = nullptr;
  id_ = -1;
  size_ = 0;
}

Grabber::Grabber(XConnection& x, Filter filter, bool shows_cursor)
    : x_(x), filter_(std::move(filter)), shows_cursor_(shows_cursor) {}

Grabber::~Grabber() {
  segment_.release();
  if (backdrop_ != 0) backdrops().remove(backdrop_);
  if (!x_.broken()) {
    if (damage_ != 0) xcb_damage_destroy(x_.raw(), damage_);
    if (backdrop_ != 0) xcb_destroy_window(x_.raw(), backdrop_);
    x_.flush();
  }
}

Result<std::unique_ptr<Grabber>, std::string> Grabber::create(XConnection& x, Filter filter, bool shows_cursor) {
  if (const auto problem = bgra_problem(x)) return unexpected(*problem);
  std::unique_ptr<Grabber> grabber(new Grabber(x, std::move(filter), shows_cursor));
  if (auto ready = grabber->set_up(); !ready) return unexpected(std::move(ready.error()));
  return grabber;
}

Result<void, std::string> Grabber::set_up() {
  xcb_connection_t* c = x_.raw();
  const bool window = std::holds_alternative<WindowOnly>(filter_);
  composed_ = composed_filter(filter_);
  if ((window || composed_) && !x_.extensions().composite)
    return unexpected(std::string("the X display has no Composite extension, which recording windows needs"));
  if (window) {
    window_ = std::get<WindowOnly>(filter_).window.id;
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, window_, XCB_CW_EVENT_MASK, &mask);
    if (!top_level_of(x_, window_))
      return unexpected(fmt::format("That window is no longer available (window ID {}).", window_));
  } else {
    // The root's properties tell when the desktop's background is set anew.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, x_.root(), XCB_CW_EVENT_MASK, &mask);
    if (x_.extensions().randr)
      xcb_randr_select_input(c, x_.root(),
                             XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE |
                                 XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE);
    const ScDisplay& display = std::visit(
        [](const auto& f) -> const ScDisplay& {
          if constexpr (std::is_same_v<std::decay_t<decltype(f)>, WindowOnly>) {
            static const ScDisplay none;
            return none;
          } else {
            return f.display;
          }
        },
        filter_);
    area_ = display.frame;
    if (!follow_display())
      return unexpected(fmt::format("That display is no longer available (display ID {}).", display.id));
  }
  if (window || composed_) {
    xcb_composite_redirect_subwindows(c, x_.root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    redirected_ = true;
  }
  watch_window();
  x_.flush();
  return {};
}

// Damage on what the pictures come from: the root for a display, the recorded window's top-level otherwise.
void Grabber::watch_window() {
  std::uint32_t watched = x_.root();
  if (window_ != 0) {
    const auto top = top_level_of(x_, window_);
    if (!top) return;
    top_ = *top;
    watched = top_;
  }
  if (!x_.extensions().damage || watched == damaged_) return;
  if (damage_ != 0) xcb_damage_destroy(x_.raw(), damage_);
  damage_ = xcb_generate_id(x_.raw());
  xcb_damage_create(x_.raw(), damage_, watched, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
  damaged_ = watched;
  dirty_ = true;
}

void Grabber::set_filter(Filter filter) {
  filter_ = std::move(filter);
  composed_ = composed_filter(filter_);
  if (composed_ && !redirected_ && x_.extensions().composite) {
    xcb_composite_redirect_subwindows(x_.raw(), x_.root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    redirected_ = true;
  }
  tree_changed_ = true;
  dirty_ = true;
}

void Grabber::read_events(double now) {
  const XExtensions& ext = x_.extensions();
  bool reparented = false;
  while (auto event = x_.next_event()) {
    const std::uint8_t type = event->response_type & 0x7F;
    if (type == 0) continue;  // an error of a request nobody waits for: a window that went meanwhile
    if (ext.damage && type == ext.damage_first_event + XCB_DAMAGE_NOTIFY) {
      // Damage the server saw before the last subtraction is in the last picture already (creating the damage
      // reports the whole drawable once, for one).
      const auto since = static_cast<std::uint16_t>(event->sequence - static_cast<std::uint16_t>(subtracted_));
      if (!subtracted_ || since < 0x8000) dirty_ = true;
    } else if (ext.randr && (type == ext.randr_first_event + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                             type == ext.randr_first_event + XCB_RANDR_NOTIFY)) {
      monitors_changed_ = true;
    } else if (type == XCB_DESTROY_NOTIFY) {
      const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event.get());
      if (window_ != 0 && e->window == window_) destroyed_ = true;
      tree_changed_ = true;
    } else if (type == XCB_UNMAP_NOTIFY) {
      const auto* e = reinterpret_cast<const xcb_unmap_notify_event_t*>(event.get());
      if (window_ != 0 && e->window == window_ && !unmapped_since_) unmapped_since_ = now;
      tree_changed_ = true;
      dirty_ = true;
    } else if (type == XCB_MAP_NOTIFY) {
      const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
      if (window_ != 0 && e->window == window_) unmapped_since_.reset();
      tree_changed_ = true;
      dirty_ = true;
    } else if (type == XCB_REPARENT_NOTIFY) {
      const auto* e = reinterpret_cast<const xcb_reparent_notify_event_t*>(event.get());
      if (window_ != 0 && e->window == window_) reparented = true;
      tree_changed_ = true;
    } else if (type == XCB_CONFIGURE_NOTIFY || type == XCB_CIRCULATE_NOTIFY) {
      dirty_ = true;
    } else if (type == XCB_CREATE_NOTIFY) {
      tree_changed_ = true;
    } else if (type == XCB_PROPERTY_NOTIFY) {
      const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
      for (const std::string_view name : kBackgroundProperties)
        if (e->window == x_.root() && e->atom == x_.atom(name)) {
          tree_changed_ = true;
          dirty_ = true;
        }
    }
  }
  if (reparented) watch_window();
}

bool Grabber::follow_display() {
  const std::uint32_t id = std::visit(
      [](const auto& f) -> std::uint32_t {
        if constexpr (std::is_same_v<std::decay_t<decltype(f)>, WindowOnly>) {
          return 0;
        } else {
          return f.display.id;
        }
      },
      filter_);
  auto displays = monitors(x_);
  if (!displays) return true;  // unreadable for now: the connection's state tells what happened
  const auto found = find_display(*displays, id);
  if (!found) return false;
  if (found->frame != area_) {
    area_ = found->frame;
    dirty_ = true;
  }
  return true;
}

void Grabber::refresh_tops() {
  tree_changed_ = false;
  kept_out_tops_.clear();
  for (const std::uint32_t id : kept_out_ids(filter_))
    if (const auto top = top_level_of(x_, id)) kept_out_tops_.insert(*top);
  chosen_tops_.clear();
  const std::vector<std::int32_t>& processes = kept_out_processes(filter_);
  const auto* including = std::get_if<DisplayIncluding>(&filter_);
  if (including != nullptr || !processes.empty()) {
    if (auto content = Content::all(x_)) {
      if (including != nullptr)
        for (const ScWindow& window : windows_of(content->windows, including->applications))
          if (const auto top = top_level_of(x_, window.id)) chosen_tops_.insert(*top);
      // A kept-out process's windows inside a window manager's frame: the frame goes with them. Windows of its
      // own on the root (pop-ups) are told apart as each picture is composed.
      for (const ScWindow& window : content->windows)
        if (window.owner_pid && std::find(processes.begin(), processes.end(), *window.owner_pid) != processes.end())
          if (const auto top = top_level_of(x_, window.id)) kept_out_tops_.insert(*top);
    }
  }
  background_ = 0;
  for (const std::string_view name : kBackgroundProperties) {
    const auto pixmap = read_property(x_, x_.root(), x_.atom(name), 4);
    if (!pixmap || pixmap->type != XCB_ATOM_PIXMAP) continue;
    background_ = first_cardinal(PropertyBytes{pixmap->format, pixmap->bytes}).value_or(0);
    if (background_ != 0) break;
  }
}

bool Grabber::make_backdrop(std::int64_t x, std::int64_t y, std::uint32_t w, std::uint32_t h) {
  backdrop_tried_ = true;
  if (!x_.extensions().xfixes) return false;
  xcb_connection_t* c = x_.raw();
  const std::uint32_t id = xcb_generate_id(c);
  const std::uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, 1};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, id, x_.root(), static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                    static_cast<std::uint16_t>(std::clamp<std::uint32_t>(w, 1, 65535)),
                    static_cast<std::uint16_t>(std::clamp<std::uint32_t>(h, 1, 65535)), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT,
                    values);
  // A window redirected by hand is drawn by whoever redirected it, and hides nothing of the root or its
  // siblings: the screen doesn't change. Only one client may redirect a window by hand, so a compositing
  // manager that redirects the root's windows already refuses it, and would draw it over the desktop it paints.
  const auto manual = xcb_composite_redirect_window_checked(c, id, XCB_COMPOSITE_REDIRECT_MANUAL);
  const xcb_xfixes_region_t region = xcb_generate_id(c);
  xcb_xfixes_create_region(c, region, 0, nullptr);
  const auto shaped = xcb_xfixes_set_window_shape_region_checked(c, id, XCB_SHAPE_SK_INPUT, 0, 0, region);
  xcb_xfixes_destroy_region(c, region);
  // Checked requests are answered once a later request is: a bounded round trip first, so the checks never wait.
  const bool answered = x_.reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(c)).has_value();
  bool refused = !answered;
  for (const xcb_void_cookie_t cookie : {manual, shaped}) {
    if (!answered) {
      xcb_discard_reply(c, cookie.sequence);
    } else if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
      std::free(error);
      refused = true;
    }
  }
  if (refused) {
    xcb_destroy_window(c, id);
    return false;
  }
  // At the bottom, so that a capture which composes the windows itself puts it beneath them.
  const std::uint32_t below = XCB_STACK_MODE_BELOW;
  xcb_configure_window(c, id, XCB_CONFIG_WINDOW_STACK_MODE, &below);
  xcb_map_window(c, id);
  backdrop_ = id;
  backdrop_x_ = x;
  backdrop_y_ = y;
  backdrop_w_ = w;
  backdrop_h_ = h;
  backdrops().add(id);
  return true;
}

const std::uint8_t* Grabber::desktop_pixels(std::int64_t x, std::int64_t y, std::uint32_t w, std::uint32_t h) {
  std::uint8_t depth = 0;
  if (background_ != 0) {
    // The property may name any drawable. Read in its place, a window (the root, or one of the windows kept out)
    // would bring back what the picture leaves out: the name counts only when it has no window's attributes,
    // asked in the same batch as the read, so that nothing can become a window in between.
    const auto as_window = xcb_get_window_attributes(x_.raw(), background_);
    const std::uint8_t* pixels =
        read_area(background_, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), w, h, depth);
    if (pixels == nullptr) {
      xcb_discard_reply(x_.raw(), as_window.sequence);
    } else {
      // Answered before the read was, so this never waits.
      const auto window = x_.reply<xcb_get_window_attributes_reply_t>(as_window);
      if (!window && window.error() == XFailure::error) return pixels;
      // A window: left alone until the desktop's properties are read again.
      if (window) background_ = 0;
    }
  }
  if (x_.broken()) return nullptr;
  if (backdrop_ == 0 && (backdrop_tried_ || !make_backdrop(x, y, w, h))) return nullptr;
  xcb_connection_t* c = x_.raw();
  if (x != backdrop_x_ || y != backdrop_y_ || w != backdrop_w_ || h != backdrop_h_) {
    const std::uint32_t geometry[] = {static_cast<std::uint32_t>(static_cast<std::int32_t>(x)),
                                      static_cast<std::uint32_t>(static_cast<std::int32_t>(y)),
                                      std::clamp<std::uint32_t>(w, 1, 65535), std::clamp<std::uint32_t>(h, 1, 65535)};
    xcb_configure_window(c, backdrop_,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         geometry);
    backdrop_x_ = x;
    backdrop_y_ = y;
    backdrop_w_ = w;
    backdrop_h_ = h;
  }
  // Painted afresh each time: the root's background may have been set anew since, which repaints the root alone.
  xcb_clear_area(c, 0, backdrop_, 0, 0, 0, 0);
  if (pixmap_ == 0) pixmap_ = xcb_generate_id(c);
  xcb_composite_name_window_pixmap(c, backdrop_, pixmap_);
  const std::uint8_t* pixels = read_area(pixmap_, 0, 0, w, h, depth);
  xcb_free_pixmap(c, pixmap_);
  return pixels;
}

const std::uint8_t* Grabber::read_area(std::uint32_t drawable, std::int32_t x, std::int32_t y, std::uint32_t w,
                                       std::uint32_t h, std::uint8_t& depth) {
  xcb_connection_t* c = x_.raw();
  const std::size_t bytes = std::size_t{w} * h * 4;
  const auto clamp16 = [](std::int64_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767));
  };
  const auto side = [](std::uint32_t v) { return static_cast<std::uint16_t>(std::min<std::uint32_t>(v, 65535)); };
  if (use_segment_ && x_.extensions().shm && segment_.reserve(x_, bytes)) {
    auto reply = x_.reply<xcb_shm_get_image_reply_t>(xcb_shm_get_image(
        c, drawable, clamp16(x), clamp16(y), side(w), side(h), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment_.segment(), 0));
    if (reply) {
      segment_.written();
      depth = (*reply)->depth;
      return (*reply)->size >= bytes ? segment_.address() : nullptr;
    }
    if (reply.error() != XFailure::error) return nullptr;
  }
  auto reply = x_.reply<xcb_get_image_reply_t>(
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, clamp16(x), clamp16(y), side(w), side(h), ~0u));
  if (!reply) return nullptr;
  // The shared segment failed where a plain read works: the server can't reach this process's memory.
  if (use_segment_ && x_.extensions().shm) {
    use_segment_ = false;
    segment_.release();
  }
  if (static_cast<std::size_t>(xcb_get_image_data_length(reply->get())) < bytes) return nullptr;
  depth = (*reply)->depth;
  area_bytes_.assign(xcb_get_image_data(reply->get()), xcb_get_image_data(reply->get()) + bytes);
  return area_bytes_.data();
}

// The fourth byte of each pixel is left as the server sent it: X's padding (or a translucent window's alpha). Every
// reader of the pictures takes them as opaque, and a pass setting it would cost more than the whole grab.
void Grabber::finish(std::uint8_t* pixels, std::uint32_t w, std::uint32_t h, std::int64_t origin_x,
                     std::int64_t origin_y) {
  if (shows_cursor_ && cursor_) draw_cursor(*cursor_, pixels, std::size_t{w} * 4, w, h, origin_x, origin_y);
  image_ = BgraImage{pixels, std::size_t{w} * h * 4, std::size_t{w} * 4, w, h};
}

bool Grabber::grab_plain() {
  const Box area = intersect(box_of(area_), {0, 0, x_.screen().width_in_pixels, x_.screen().height_in_pixels});
  if (area.empty()) return false;
  const auto w = static_cast<std::uint32_t>(area.w), h = static_cast<std::uint32_t>(area.h);
  std::uint8_t depth = 0;
  const std::uint8_t* pixels =
      read_area(x_.root(), static_cast<std::int32_t>(area.x), static_cast<std::int32_t>(area.y), w, h, depth);
  if (pixels == nullptr) return false;
  finish(const_cast<std::uint8_t*>(pixels), w, h, area.x, area.y);
  return true;
}

bool Grabber::grab_composed() {
  xcb_connection_t* c = x_.raw();
  const Box area = intersect(box_of(area_), {0, 0, x_.screen().width_in_pixels, x_.screen().height_in_pixels});
  if (area.empty()) return false;
  auto tree = x_.reply<xcb_query_tree_reply_t>(xcb_query_tree(c, x_.root()));
  if (!tree) return false;
  const xcb_window_t* children = xcb_query_tree_children(tree->get());
  const int count = xcb_query_tree_children_length(tree->get());
  // A kept-out process's window is told by its owner in the same batch as its attributes, so one that opened
  // since the last look at the windows (a menu, a tooltip) is left out of the first picture it could be in.
  const std::vector<std::int32_t>& processes = kept_out_processes(filter_);
  const xcb_atom_t pid_atom = processes.empty() ? xcb_atom_t{XCB_ATOM_NONE} : x_.atom("_NET_WM_PID");
  std::vector<xcb_get_window_attributes_cookie_t> attribute_asks;
  std::vector<xcb_get_geometry_cookie_t> geometry_asks;
  std::vector<xcb_get_property_cookie_t> owner_asks;
  for (int i = 0; i < count; ++i) {
    attribute_asks.push_back(xcb_get_window_attributes(c, children[i]));
    geometry_asks.push_back(xcb_get_geometry(c, children[i]));
    if (pid_atom != XCB_ATOM_NONE)
      owner_asks.push_back(xcb_get_property(c, 0, children[i], pid_atom, XCB_ATOM_CARDINAL, 0, 1));
  }
  struct Drawn {
    std::uint32_t id = 0;
    Box outer;    // the window with its border, on the root
    Box visible;  // the part inside the recorded area
    bool opaque = true;
  };
  std::vector<Drawn> drawn;
  bool lost = false;
  for (int i = 0; i < count; ++i) {
    if (lost) {
      xcb_discard_reply(c, attribute_asks[i].sequence);
      xcb_discard_reply(c, geometry_asks[i].sequence);
      if (!owner_asks.empty()) xcb_discard_reply(c, owner_asks[i].sequence);
      continue;
    }
    auto attributes = x_.reply<xcb_get_window_attributes_reply_t>(attribute_asks[i]);
    auto geometry = x_.reply<xcb_get_geometry_reply_t>(geometry_asks[i]);
    std::optional<std::int32_t> owner;
    bool owner_lost = false;
    if (!owner_asks.empty()) {
      auto property = x_.reply<xcb_get_property_reply_t>(owner_asks[i]);
      if (property)
        owner = owner_of(**property);
      else
        owner_lost = property.error() != XFailure::error;
    }
    if ((!attributes && attributes.error() != XFailure::error) || (!geometry && geometry.error() != XFailure::error) ||
        owner_lost) {
      lost = true;
      continue;
    }
    if (!attributes || !geometry) continue;  // gone meanwhile
    if ((*attributes)->map_state != XCB_MAP_STATE_VIEWABLE || (*attributes)->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
      continue;
    const std::uint32_t id = children[i];
    if (kept_out_tops_.contains(id) || backdrops().contains(id)) continue;
    if (owner && std::find(processes.begin(), processes.end(), *owner) != processes.end()) continue;
    if (std::holds_alternative<DisplayIncluding>(filter_) && !chosen_tops_.contains(id)) continue;
    const auto& g = **geometry;
    const Box outer{g.x, g.y, std::int64_t{g.width} + 2 * g.border_width, std::int64_t{g.height} + 2 * g.border_width};
    const Box visible = intersect(outer, area);
    if (visible.empty()) continue;
    drawn.push_back({id, outer, visible, g.depth != 32});
  }
  if (lost) return false;

  const auto w = static_cast<std::uint32_t>(area.w), h = static_cast<std::uint32_t>(area.h);
  canvas_.resize(std::size_t{w} * h * 4);
  // The topmost opaque window that covers the whole area hides everything below it.
  std::size_t first = 0;
  for (std::size_t i = drawn.size(); i-- > 0;)
    if (drawn[i].opaque && drawn[i].visible == area) {
      first = i;
      break;
    }
  const auto place = [&](const std::uint8_t* pixels, const Box& part, bool blend) {
    for (std::int64_t row = 0; row < part.h; ++row) {
      std::uint8_t* out =
          canvas_.data() +
          (static_cast<std::size_t>(part.y - area.y + row) * w + static_cast<std::size_t>(part.x - area.x)) * 4;
      const std::uint8_t* in = pixels + static_cast<std::size_t>(row * part.w) * 4;
      if (blend)
        blend_row(out, in, static_cast<std::size_t>(part.w));
      else
        std::memcpy(out, in, static_cast<std::size_t>(part.w) * 4);
    }
  };
  if (pixmap_ == 0) pixmap_ = xcb_generate_id(c);
  // One window over the whole area is the picture itself, without a copy.
  if (!drawn.empty() && first + 1 == drawn.size() && drawn[first].opaque && drawn[first].visible == area) {
    const Drawn& window = drawn[first];
    xcb_composite_name_window_pixmap(c, window.id, pixmap_);
    std::uint8_t depth = 0;
    const std::uint8_t* pixels = read_area(pixmap_, static_cast<std::int32_t>(area.x - window.outer.x),
                                           static_cast<std::int32_t>(area.y - window.outer.y), w, h, depth);
    xcb_free_pixmap(c, pixmap_);
    if (pixels == nullptr) return false;
    finish(const_cast<std::uint8_t*>(pixels), w, h, area.x, area.y);
    return true;
  }
  if (drawn.empty() || drawn[first].visible != area || !drawn[first].opaque) {
    std::fill(canvas_.begin(), canvas_.end(), std::uint8_t{0});
    if (const std::uint8_t* pixels = desktop_pixels(area.x, area.y, w, h)) place(pixels, area, false);
    if (x_.broken()) return false;
  }
  for (std::size_t i = first; i < drawn.size(); ++i) {
    const Drawn& window = drawn[i];
    xcb_composite_name_window_pixmap(c, window.id, pixmap_);
    std::uint8_t depth = 0;
    const std::uint8_t* pixels =
        read_area(pixmap_, static_cast<std::int32_t>(window.visible.x - window.outer.x),
                  static_cast<std::int32_t>(window.visible.y - window.outer.y),
                  static_cast<std::uint32_t>(window.visible.w), static_cast<std::uint32_t>(window.visible.h), depth);
    xcb_free_pixmap(c, pixmap_);
    if (x_.broken()) return false;
    // A window unmapped meanwhile has no pixmap; the picture goes on without it.
    if (pixels != nullptr) place(pixels, window.visible, depth == 32);
  }
  finish(canvas_.data(), w, h, area.x, area.y);
  return true;
}

bool Grabber::grab_window() {
  xcb_connection_t* c = x_.raw();
  if (top_ == 0) return false;
  const auto size_ask = xcb_get_geometry(c, window_);
  const auto frame_ask = xcb_get_geometry(c, top_);
  const auto inside_ask = xcb_translate_coordinates(c, window_, top_, 0, 0);
  const auto root_ask = xcb_translate_coordinates(c, window_, x_.root(), 0, 0);
  auto size = x_.reply<xcb_get_geometry_reply_t>(size_ask);
  auto frame = x_.reply<xcb_get_geometry_reply_t>(frame_ask);
  auto inside = x_.reply<xcb_translate_coordinates_reply_t>(inside_ask);
  auto on_root = x_.reply<xcb_translate_coordinates_reply_t>(root_ask);
  if (!size || !frame || !inside || !on_root) return false;
  // The top-level's pixmap has its border around it; the window lies inside at its offset.
  const std::int64_t border = (*frame)->border_width;
  const Box pixmap_box{0, 0, std::int64_t{(*frame)->width} + 2 * border, std::int64_t{(*frame)->height} + 2 * border};
  const Box wanted{(*inside)->dst_x + border, (*inside)->dst_y + border, (*size)->width, (*size)->height};
  const Box part = intersect(wanted, pixmap_box);
  if (part.empty()) return false;
  if (pixmap_ == 0) pixmap_ = xcb_generate_id(c);
  xcb_composite_name_window_pixmap(c, top_, pixmap_);
  std::uint8_t depth = 0;
  const std::uint8_t* pixels = read_area(pixmap_, static_cast<std::int32_t>(part.x), static_cast<std::int32_t>(part.y),
                                         static_cast<std::uint32_t>(part.w), static_cast<std::uint32_t>(part.h), depth);
  xcb_free_pixmap(c, pixmap_);
  if (pixels == nullptr) return false;
  finish(const_cast<std::uint8_t*>(pixels), static_cast<std::uint32_t>(part.w), static_cast<std::uint32_t>(part.h),
         std::int64_t{(*on_root)->dst_x} + (part.x - wanted.x), std::int64_t{(*on_root)->dst_y} + (part.y - wanted.y));
  return true;
}

Grabber::Tick Grabber::tick(double now) {
  read_events(now);
  if (x_.broken()) return Stop{kConnectionLost};
  if (window_ != 0) {
    if (destroyed_) return Stop{kWindowClosed};
    if (unmapped_since_) {
      if (now - *unmapped_since_ < kUnmapGrace) return Unchanged{};
      const auto state = read_property(x_, window_, x_.atom("WM_STATE"), 8);
      const bool minimised =
          state && first_cardinal(PropertyBytes{state->format, state->bytes}).value_or(0) == kIconicState;
      if (x_.broken()) return Stop{kConnectionLost};
      if (!minimised && window_viewable(x_, window_) != true) return Stop{kWindowClosed};
      if (!minimised) unmapped_since_.reset();
      return Unchanged{};
    }
  } else {
    if (monitors_changed_ || last_follow_ < 0 || now - last_follow_ >= kFollowEvery) {
      monitors_changed_ = false;
      if (composed_) tree_changed_ = true;
      last_follow_ = now;
      if (!follow_display()) return x_.broken() ? Stop{kConnectionLost} : Stop{kDisplayGone};
    }
    if (composed_ && tree_changed_) refresh_tops();
  }
  if (shows_cursor_) {
    auto cursor = read_cursor_image(x_);
    if (cursor && (!cursor_ || cursor->x != cursor_->x || cursor->y != cursor_->y || cursor->serial != cursor_->serial))
      dirty_ = true;
    if (cursor) cursor_ = std::move(cursor);
  }
  if (!first_ && !dirty_ && damage_ != 0) return Unchanged{};
  dirty_ = false;
  if (damage_ != 0) subtracted_ = xcb_damage_subtract(x_.raw(), damage_, XCB_NONE, XCB_NONE).sequence;
  const bool taken = window_ != 0 ? grab_window() : composed_ ? grab_composed() : grab_plain();
  if (x_.broken()) return Stop{kConnectionLost};
  if (!taken) {
    dirty_ = true;
    return Skipped{};
  }
  first_ = false;
  return Picture{};
}

}  // namespace corvelin::record::screen
