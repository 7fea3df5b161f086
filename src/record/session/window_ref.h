#pragma once
// A recordable window remembered so that it can be found again after it reopened under a new window id.

#include <cstdint>
#include <string>
#include <vector>

namespace corvelin::record::session {

struct WindowRef {
  std::uint32_t id = 0;
  std::string bundle;  // may be empty
  std::string app;     // may be empty
  std::string title;   // may be empty

  // The same window in `windows`: by id and owner, else the lowest id with the same owner and title; a
  // reference without any owner matches by id alone. None when nothing fits.
  const WindowRef* find(const std::vector<WindowRef>& windows) const;
  // For the room's menus: "app — title", either alone, or "Window {id}"; the names with what could break the
  // line or its order escaped (controls_escaped), while the fields keep what the window says to be found again by.
  std::string label() const;

  friend bool operator==(const WindowRef&, const WindowRef&) = default;
};

}  // namespace corvelin::record::session
