#pragma once
// The folders a media search passes over: document packages, whose insides are a program's own files
// rather than media a person put there, and "node_modules".

#include <string_view>

namespace corvelin::package_folders {

// Whether the lower-cased text after the last "." of the folder's name is a package extension ("app",
// "key", "rtfd", "kext", "pages", "bundle", "plugin", "numbers", "framework", "fcpbundle", "xcodeproj",
// "playground", "xcworkspace", "photoslibrary", "scrivala"). A name without "." is no package.
bool is_package(std::string_view name);
// A package, or a folder named exactly "node_modules".
bool is_passed_over(std::string_view name);

}  // namespace corvelin::package_folders
