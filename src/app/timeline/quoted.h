#pragma once
// A text as the driver read-outs print it: between double quotes, with \" \\ \n \r \t and \u{…} (hex) for
// other control characters; everything else stays as it is.

#include <string>
#include <string_view>

namespace corvelin::app::timeline {

std::string quoted(std::string_view text);

}  // namespace corvelin::app::timeline
