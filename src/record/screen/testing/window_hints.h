#pragma once
// For tests: what a window tells the window manager about where it goes, read back from its properties: its
// states and types by name, its desktop number and its title.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "record/screen/x11_connection.h"
#include "record/screen/x11_content.h"
#include "record/screen/x11_properties.h"

namespace corvelin::record::screen {

struct WindowHints {
  std::vector<std::string> states;  // _NET_WM_STATE, by atom name
  std::vector<std::string> types;   // _NET_WM_WINDOW_TYPE
  std::optional<std::uint32_t> desktop;
  std::optional<std::string> title;  // _NET_WM_NAME

  bool has_state(const std::string& name) const {
    for (const std::string& s : states)
      if (s == name) return true;
    return false;
  }
};

inline std::vector<std::string> atom_names(XConnection& x, std::uint32_t window, const char* property) {
  std::vector<std::string> names;
  const auto value = read_property(x, window, x.atom(property), 4096);
  if (!value) return names;
  for (const std::uint32_t atom : cardinal_list(PropertyBytes{value->format, value->bytes})) {
    xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(x.raw(), xcb_get_atom_name(x.raw(), atom), nullptr);
    if (reply) names.emplace_back(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
    std::free(reply);
  }
  return names;
}

inline WindowHints window_hints(XConnection& x, std::uint32_t window) {
  WindowHints hints;
  hints.states = atom_names(x, window, "_NET_WM_STATE");
  hints.types = atom_names(x, window, "_NET_WM_WINDOW_TYPE");
  if (const auto desktop = read_property(x, window, x.atom("_NET_WM_DESKTOP"), 64))
    hints.desktop = first_cardinal(PropertyBytes{desktop->format, desktop->bytes});
  if (const auto name = read_property(x, window, x.atom("_NET_WM_NAME"), 4096))
    hints.title = text_property(PropertyBytes{name->format, name->bytes}, TextEncoding::utf8);
  return hints;
}

}  // namespace corvelin::record::screen
