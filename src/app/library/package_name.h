#pragma once
// The name a project package is shown by.

#include <string>
#include <string_view>

namespace corvelin::app::library {

// The package path's last component without its extension ("/a/My Demo.scrivala/" gives "My Demo"),
// read as UTF-8 with U+FFFD for bad bytes; the whole path as text when it has no last name ("/", "a/..").
std::string package_name(std::string_view path);

}  // namespace corvelin::app::library
