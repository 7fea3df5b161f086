#pragma once
// A composition written out for an HTML renderer: the page to load, the network addresses it asks for and
// its declared size in CSS pixels.

#include <filesystem>
#include <string>
#include <vector>

namespace corvelin::web {

struct Prepared {
  std::filesystem::path index;           // the written "index.html"
  std::vector<std::string> remote_urls;  // the http and https addresses the page loads
  double width = 1920;                   // declared, else 1920
  double height = 1080;                  // declared, else 1080

  friend bool operator==(const Prepared&, const Prepared&) = default;
};

}  // namespace corvelin::web
