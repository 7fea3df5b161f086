#pragma once
// Fonts for tests, registered from memory so pictures and measurements do not depend on the fonts a
// machine has installed: DejaVu Sans and DejaVu Sans Mono from fonts-dejavu-core.

#include <string>
#include <string_view>
#include <vector>

namespace corvelin::ui::testing {

// The bytes of a file of fonts-dejavu-core ("DejaVuSans.ttf"); empty when it cannot be read.
std::vector<unsigned char> dejavu_file(const std::string& name);

// The font with every occurrence of `from` in its names replaced by `to` (of the same length), in both
// the one-byte and the UTF-16 name records: a family no machine has installed.
std::vector<unsigned char> renamed_font(std::vector<unsigned char> font, std::string_view from, std::string_view to);

// Registers DejaVu Sans (regular and bold) and DejaVu Sans Mono with the shared text system, once per
// process; false when the files are missing.
bool register_test_fonts();

}  // namespace corvelin::ui::testing
