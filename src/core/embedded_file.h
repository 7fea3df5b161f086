#pragma once
// A file compiled into the program by the build (cmake/embed_files.cmake makes a source of byte arrays),
// so that what the program ships needs nothing from disk.

#include <span>
#include <string_view>

namespace corvelin {

struct EmbeddedFile {
  std::string_view path;  // relative to the embedded folder, "/" between folders: "scrivala/base.css"
  std::span<const unsigned char> bytes;

  std::string_view text() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
};

}  // namespace corvelin
