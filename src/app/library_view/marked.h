#pragma once
// The Library's elements a driver script aims at: the element with the host's named mark of `id` as its last
// child, so each layout records its bounds.

#include <string>
#include <utility>

#include "app/controls/named_mark.h"
#include "app/library_view/library_host.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::library_view {

inline ui::Div marked(ui::Div element, const std::string& id, LibraryHost& host) {
  element.child(controls::named_mark(id, host.marks()));
  return element;
}

}  // namespace corvelin::app::library_view
