/*
 * Reads DejaVu files from their install folder, patches family names inside the raw bytes, and
 * registers three faces from memory. renamed_font runs replace_all once over the one-byte spelling
 * and once over the utf16_be one.
 */
#include "ui/testing/test_fonts.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "ui/text/text_system.h"

namespace corvelin::ui::testing {
namespace {

void replace_all(std::vector<unsigned char>& bytes, const std::vector<unsigned char>& from,
                 const std::vector<unsigned char>& to) {
  // The search resumes after the replaced bytes, so what was just written is not matched again.
  for (auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end()); at != bytes.end();
       at = std::search(at + static_cast<std::ptrdiff_t>(from.size()), bytes.end(), from.begin(), from.end())) {
    std::copy(to.begin(), to.end(), at);
  }
}

std::vector<unsigned char> utf16_be(std::string_view ascii) {
  std::vector<unsigned char> out;
  for (const char c : ascii) {
    // High byte first: "A" becomes 00 41.
    out.push_back(0);
    out.push_back(static_cast<unsigned char>(c));
  }
  return out;
}

}  // namespace

std::vector<unsigned char> dejavu_file(const std::string& name) {
  std::ifstream file("/usr/share/fonts/truetype/dejavu/" + name, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<unsigned char> renamed_font(std::vector<unsigned char> font, std::string_view from, std::string_view to) {
  // Equal lengths keep the offsets in the font's tables valid, and an empty `from` would match
  // forever without advancing.
  if (from.size() != to.size() || from.empty()) return font;
  replace_all(font, std::vector<unsigned char>(from.begin(), from.end()),
              std::vector<unsigned char>(to.begin(), to.end()));
  replace_all(font, utf16_be(from), utf16_be(to));
  return font;
}

bool register_test_fonts() {
  // The result is kept for the process, a failure included, so later calls do not retry.
  static const bool registered = [] {
    std::vector<FontFile> files;
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"}) {
      std::vector<unsigned char> bytes = dejavu_file(name);
      if (bytes.empty()) return false;
      files.push_back(FontFile::owned(std::move(bytes)));
    }
    return TextSystem::shared().add_fonts(files).has_value();
  }();
  return registered;
}

}  // namespace corvelin::ui::testing
