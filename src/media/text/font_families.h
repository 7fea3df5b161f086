#pragma once
// The font families the font pickers offer: those of the files registered for this process first, then the
// installed ones.

#include <string>
#include <vector>

namespace corvelin::text {

struct FontFamilies {
  std::vector<std::string> registered;
  std::vector<std::string> installed;  // without the registered families

  // A snapshot of the families now (the built-in preset fonts registered first).
  static FontFamilies now();
  // The lists cleaned: hidden and empty names dropped, each sorted by lower-cased name with repeats that
  // differ in ASCII case dropped (the first written form stays), registered families left out of the installed.
  static FontFamilies from(std::vector<std::string> registered, std::vector<std::string> installed);

  // The registered families followed by the installed ones.
  std::vector<std::string> all() const;
  bool operator==(const FontFamilies&) const = default;
};

}  // namespace corvelin::text
