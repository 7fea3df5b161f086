// Build-time tool: unpacks a WOFF 1.0 web font into the plain font file the program ships.
//   corvelin_woff_to_sfnt <font.woff> <font.ttf>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <span>
#include <string>

#include "core/files/read_whole_file.h"
#include "media/text/fonts/woff.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <font.woff> <font.ttf>\n", argv[0]);
    return 2;
  }
  const auto bytes = corvelin::read_whole_file(argv[1]);
  if (!bytes) {
    std::fprintf(stderr, "%s: %s\n", argv[1], bytes.error().message().c_str());
    return 1;
  }
  const std::string& data = bytes.value();
  const auto sfnt =
      corvelin::text::woff::to_sfnt(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
  if (!sfnt) {
    std::fprintf(stderr, "%s: not a WOFF 1.0 font that converts\n", argv[1]);
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(sfnt->data()), static_cast<std::streamsize>(sfnt->size()));
  if (!out.flush()) {
    std::fprintf(stderr, "%s: cannot write\n", argv[2]);
    return 1;
  }
  return 0;
}
