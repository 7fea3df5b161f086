#include "record/screen/x11_content.h"

#include <unistd.h>
#include <xcb/randr.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "record/screen/x11_properties.h"

namespace corvelin::record::screen {
namespace {

constexpr std::uint32_t kNameBytes = 4096;
constexpr std::uint32_t kListBytes = 4 * 65536;
constexpr std::size_t kMostDisplays = 32;

// A property's bytes from its reply, never more than the reply holds.
PropertyValue property_of(const xcb_get_property_reply_t& reply) {
  PropertyValue value;
  value.type = reply.type;
  value.format = reply.format;
  const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(&reply));
  const std::size_t told = static_cast<std::size_t>(std::max(xcb_get_property_value_length(&reply), 0));
  const std::size_t held = std::size_t{reply.length} * 4;
  value.bytes.assign(data, data + std::min(told, held));
  return value;
}

xcb_get_property_cookie_t ask_property(XConnection& x, std::uint32_t window, xcb_atom_t property,
                                       std::uint32_t max_bytes) {
  return xcb_get_property(x.raw(), 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, (max_bytes + 3) / 4);
}

// Replies to requests sent together: once one is lost or late, the rest are dropped unread, so a hung server
// costs one bounded wait, not one for each request.
class Batch {
 public:
  explicit Batch(XConnection& x) : x_(x) {}

  template <class Reply, class Cookie>
  XReply<Reply> take(Cookie cookie) {
    if (failed_) {
      xcb_discard_reply(x_.raw(), cookie.sequence);
      return nullptr;
    }
    auto reply = x_.template reply<Reply>(cookie);
    if (reply) return std::move(*reply);
    if (reply.error() != XFailure::error) {
      failed_ = true;
      failure_ = reply.error();
    }
    return nullptr;
  }

  std::optional<PropertyValue> property(xcb_get_property_cookie_t cookie) {
    auto reply = take<xcb_get_property_reply_t>(cookie);
    if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
    return property_of(*reply);
  }

  // The connection was lost or late: what the read ends with.
  std::optional<XFailure> failed() const { return failed_ ? std::optional<XFailure>(failure_) : std::nullopt; }

 private:
  XConnection& x_;
  bool failed_ = false;
  XFailure failure_ = XFailure::error;
};

std::optional<std::string> text_of(XConnection& x, const std::optional<PropertyValue>& value) {
  if (!value) return std::nullopt;
  const TextEncoding encoding = value->type == x.atom("UTF8_STRING") ? TextEncoding::utf8 : TextEncoding::latin1;
  return text_property(PropertyBytes{value->format, value->bytes}, encoding);
}

// The windows to list: the window manager's clients bottom first, else the root's children bottom first.
Result<std::vector<std::uint32_t>, XFailure> listed_windows(XConnection& x) {
  Batch batch(x);
  const auto stacking = batch.property(ask_property(x, x.root(), x.atom("_NET_CLIENT_LIST_STACKING"), kListBytes));
  if (batch.failed()) return unexpected(*batch.failed());
  if (stacking && stacking->type == XCB_ATOM_WINDOW)
    return cardinal_list(PropertyBytes{stacking->format, stacking->bytes});
  auto tree = x.reply<xcb_query_tree_reply_t>(xcb_query_tree(x.raw(), x.root()));
  if (!tree) return unexpected(tree.error());
  const xcb_window_t* children = xcb_query_tree_children(tree->get());
  return std::vector<std::uint32_t>(children, children + xcb_query_tree_children_length(tree->get()));
}

struct WindowAsks {
  xcb_get_window_attributes_cookie_t attributes;
  xcb_get_geometry_cookie_t geometry;
  xcb_translate_coordinates_cookie_t origin;
  xcb_get_property_cookie_t pid, net_name, name, wm_class;
};

Result<std::vector<ScWindow>, XFailure> read_windows(XConnection& x) {
  auto ids = listed_windows(x);
  if (!ids) return unexpected(ids.error());
  const xcb_atom_t pid_atom = x.atom("_NET_WM_PID");
  const xcb_atom_t net_name_atom = x.atom("_NET_WM_NAME");
  x.atom("UTF8_STRING");
  std::vector<WindowAsks> asks;
  asks.reserve(ids->size());
  for (const std::uint32_t id : *ids)
    asks.push_back({xcb_get_window_attributes(x.raw(), id), xcb_get_geometry(x.raw(), id),
                    xcb_translate_coordinates(x.raw(), id, x.root(), 0, 0), ask_property(x, id, pid_atom, 4),
                    ask_property(x, id, net_name_atom, kNameBytes), ask_property(x, id, XCB_ATOM_WM_NAME, kNameBytes),
                    ask_property(x, id, XCB_ATOM_WM_CLASS, kNameBytes)});
  Batch batch(x);
  std::vector<ScWindow> windows;
  for (std::size_t i = 0; i < asks.size(); ++i) {
    const WindowAsks& ask = asks[i];
    auto attributes = batch.take<xcb_get_window_attributes_reply_t>(ask.attributes);
    auto geometry = batch.take<xcb_get_geometry_reply_t>(ask.geometry);
    auto origin = batch.take<xcb_translate_coordinates_reply_t>(ask.origin);
    const auto pid = batch.property(ask.pid);
    const auto net_name = batch.property(ask.net_name);
    const auto name = batch.property(ask.name);
    const auto wm_class = batch.property(ask.wm_class);
    // Gone since it was listed, or not shown: not on screen, so not listed.
    if (!attributes || !geometry || !origin) continue;
    if (attributes->map_state != XCB_MAP_STATE_VIEWABLE || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) continue;
    ScWindow window;
    window.id = (*ids)[i];
    window.on_screen = true;
    window.frame = Rect{static_cast<double>(origin->dst_x), static_cast<double>(origin->dst_y),
                        static_cast<double>(geometry->width), static_cast<double>(geometry->height)};
    window.title = text_of(x, net_name);
    if (!window.title) window.title = text_of(x, name);
    if (pid) {
      // A process id above the signed range is nobody's.
      if (const auto value = first_cardinal(PropertyBytes{pid->format, pid->bytes}); value && *value <= 0x7FFFFFFF)
        window.owner_pid = static_cast<std::int32_t>(*value);
    }
    if (wm_class) {
      if (auto names = class_property(PropertyBytes{wm_class->format, wm_class->bytes})) {
        window.bundle = names->class_name;
        window.app_name = names->class_name;
      }
    }
    windows.push_back(std::move(window));
  }
  if (batch.failed()) return unexpected(*batch.failed());
  return windows;
}

std::string content_failure(XFailure failure) {
  switch (failure) {
    case XFailure::timed_out: return "The X display didn't say what can be captured";
    case XFailure::lost: return fmt::format("What can be captured couldn't be read: {}", kConnectionLostSentence);
    case XFailure::error: break;
  }
  return "What can be captured couldn't be read: the X display refused the request.";
}

}  // namespace

Result<Content, std::string> Content::all(XConnection& x) {
  Content content;
  auto displays = monitors(x);
  if (!displays) return unexpected(content_failure(displays.error()));
  content.displays = std::move(*displays);
  auto windows = read_windows(x);
  if (!windows) return unexpected(content_failure(windows.error()));
  content.windows = std::move(*windows);
  std::set<std::int32_t> seen;
  for (const ScWindow& window : content.windows) {
    if (!window.owner_pid || !seen.insert(*window.owner_pid).second) continue;
    content.applications.push_back(ScApplication{window.bundle.value_or(""), *window.owner_pid});
  }
  return content;
}

Result<Content, std::string> Content::current_process(XConnection& x) {
  auto content = all(x);
  if (content) content->keep_only_processes({static_cast<std::int32_t>(::getpid())});
  return content;
}

void Content::keep_only_processes(const std::vector<std::int32_t>& pids) {
  const auto listed = [&](std::int32_t pid) { return std::find(pids.begin(), pids.end(), pid) != pids.end(); };
  std::erase_if(windows, [&](const ScWindow& w) { return !w.owner_pid || !listed(*w.owner_pid); });
  std::erase_if(applications, [&](const ScApplication& a) { return !listed(a.pid); });
}

std::vector<ScWindow> windows_of(const std::vector<ScWindow>& windows, const std::vector<ScApplication>& apps) {
  std::vector<ScWindow> kept;
  for (const ScWindow& window : windows) {
    const bool belongs = std::any_of(apps.begin(), apps.end(), [&](const ScApplication& app) {
      return (window.owner_pid && *window.owner_pid == app.pid) ||
             (window.bundle && !app.bundle.empty() && *window.bundle == app.bundle);
    });
    if (belongs) kept.push_back(window);
  }
  return kept;
}

Result<std::vector<ScDisplay>, XFailure> monitors(XConnection& x) {
  if (!x.extensions().randr) {
    const xcb_screen_t& screen = x.screen();
    return std::vector<ScDisplay>{
        {Rect{0, 0, static_cast<double>(screen.width_in_pixels), static_cast<double>(screen.height_in_pixels)},
         x.root()}};
  }
  auto reply = x.reply<xcb_randr_get_monitors_reply_t>(xcb_randr_get_monitors(x.raw(), x.root(), 1));
  if (!reply) return unexpected(reply.error());
  std::vector<ScDisplay> displays;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(reply->get()); it.rem > 0; xcb_randr_monitor_info_next(&it)) {
    const xcb_randr_monitor_info_t& info = *it.data;
    const std::uint32_t id = info.nOutput > 0 ? xcb_randr_monitor_info_outputs(it.data)[0] : info.name;
    displays.push_back({Rect{static_cast<double>(info.x), static_cast<double>(info.y), static_cast<double>(info.width),
                             static_cast<double>(info.height)},
                        id});
  }
  return displays;
}

std::optional<ScDisplay> find_display(const std::vector<ScDisplay>& displays, std::uint32_t id) {
  const auto found = std::find_if(displays.begin(), displays.end(), [&](const ScDisplay& d) { return d.id == id; });
  if (found == displays.end()) return std::nullopt;
  return *found;
}

double display_scale(std::uint32_t) { return 1.0; }

std::vector<std::uint32_t> online_displays(XConnection& x) {
  std::vector<std::uint32_t> ids;
  auto displays = monitors(x);
  if (!displays) return ids;
  for (const ScDisplay& display : *displays) {
    if (ids.size() == kMostDisplays) break;
    ids.push_back(display.id);
  }
  return ids;
}

bool display_online(XConnection& x, std::uint32_t id) {
  auto displays = monitors(x);
  if (!displays) return true;
  return find_display(*displays, id).has_value();
}

std::optional<double> refresh_rate(XConnection& x, std::uint32_t id) {
  if (!x.extensions().randr) return std::nullopt;
  auto output = x.reply<xcb_randr_get_output_info_reply_t>(xcb_randr_get_output_info(x.raw(), id, XCB_CURRENT_TIME));
  if (!output || (*output)->crtc == XCB_NONE) return std::nullopt;
  auto crtc =
      x.reply<xcb_randr_get_crtc_info_reply_t>(xcb_randr_get_crtc_info(x.raw(), (*output)->crtc, XCB_CURRENT_TIME));
  if (!crtc || (*crtc)->mode == XCB_NONE) return std::nullopt;
  auto resources = x.reply<xcb_randr_get_screen_resources_current_reply_t>(
      xcb_randr_get_screen_resources_current(x.raw(), x.root()));
  if (!resources) return std::nullopt;
  const xcb_randr_mode_info_t* modes = xcb_randr_get_screen_resources_current_modes(resources->get());
  const int count = xcb_randr_get_screen_resources_current_modes_length(resources->get());
  for (int i = 0; i < count; ++i) {
    const xcb_randr_mode_info_t& mode = modes[i];
    if (mode.id != (*crtc)->mode) continue;
    const double dots = static_cast<double>(mode.htotal) * static_cast<double>(mode.vtotal);
    if (mode.dot_clock == 0 || dots <= 0) return std::nullopt;
    return static_cast<double>(mode.dot_clock) / dots;
  }
  return std::nullopt;
}

bool window_known(XConnection& x, std::uint32_t id) {
  auto attributes = x.reply<xcb_get_window_attributes_reply_t>(xcb_get_window_attributes(x.raw(), id));
  return attributes || attributes.error() != XFailure::error;
}

std::optional<bool> window_viewable(XConnection& x, std::uint32_t id) {
  auto attributes = x.reply<xcb_get_window_attributes_reply_t>(xcb_get_window_attributes(x.raw(), id));
  if (!attributes) return std::nullopt;
  return (*attributes)->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::optional<std::uint32_t> top_level_of(XConnection& x, std::uint32_t id) {
  std::uint32_t window = id;
  // Window managers nest clients a few levels deep at most; the bound keeps a broken tree from looping.
  for (int depth = 0; depth < 64; ++depth) {
    auto tree = x.reply<xcb_query_tree_reply_t>(xcb_query_tree(x.raw(), window));
    if (!tree || window == (*tree)->root) return std::nullopt;
    if ((*tree)->parent == (*tree)->root) return window;
    window = (*tree)->parent;
  }
  return std::nullopt;
}

std::optional<PropertyValue> read_property(XConnection& x, std::uint32_t window, xcb_atom_t property,
                                           std::uint32_t max_bytes) {
  auto reply = x.reply<xcb_get_property_reply_t>(ask_property(x, window, property, max_bytes));
  if (!reply || (*reply)->type == XCB_ATOM_NONE) return std::nullopt;
  return property_of(**reply);
}

}  // namespace corvelin::record::screen
