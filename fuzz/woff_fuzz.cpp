// WOFF files from projects and kits: arbitrary bytes through the converter, then the converted font through
// the face and family readers.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "media/text/fonts/font.h"
#include "media/text/fonts/font_files.h"
#include "scratch_folder.h"
#include "woff/woff.h"

using namespace corvelin::text;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto sfnt = woff::to_sfnt(std::span(data, size));
  if (!sfnt) return 0;
  const auto shared = std::make_shared<const std::vector<std::uint8_t>>(*sfnt);
  if (const auto font = Font::from_data(shared, std::nullopt, {}, 12)) (void)font->metrics();
  // The file readers take paths: the converted font goes through one temporary file, read afresh each time.
  static const auto path = scratch_folder("corvelin-woff-fuzz") / "font.ttf";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(sfnt->data()), std::streamsize(sfnt->size()));
  forget_font_file(path);
  (void)first_face_in_file(path);
  (void)families_in_file(path);
  forget_font_file(path);
  return 0;
}
