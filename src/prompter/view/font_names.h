#pragma once
// The font names the application sends, as the toolkit's text system knows them.

#include <string>
#include <string_view>

namespace corvelin::prompter {

// The interface face the application names when the kit gives none.
inline constexpr std::string_view kSystemUiFont = ".SystemUIFont";

// ".SystemUIFont" is the toolkit's interface face (the empty family), "Menlo" the system's fixed-pitch face;
// any other name is looked up as it is, and a family that is not installed falls back to the interface face.
std::string toolkit_family(std::string_view name);

}  // namespace corvelin::prompter
