#pragma once
// Real faces for tests: DejaVu Sans from fonts-dejavu-core (free licence, derived from the Bitstream Vera one).

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "media/text/fonts/font.h"

namespace corvelin::text::test_fonts {

inline const std::filesystem::path kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

inline FontData shared(std::vector<std::uint8_t> bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

inline FontData dejavu_sans() {
  static const FontData data = [] {
    std::ifstream in(kDejaVuFolder / "DejaVuSans.ttf", std::ios::binary);
    return shared({std::istreambuf_iterator<char>(in), {}});
  }();
  return data;
}

}  // namespace corvelin::text::test_fonts
