#pragma once
// The application's display name, which the texts it ships write as "{app}".

#include <string_view>

namespace corvelin::app {

inline constexpr std::string_view kProductName = "Nimbrello";

}  // namespace corvelin::app
