#pragma once
// The text shown for a system error: the system's own sentence ("No such file or directory").

#include <string>
#include <system_error>

namespace corvelin::media_probe {

// The error's message, cut before the last " (os error " when it carries one.
std::string strerror(const std::error_code& error);

}  // namespace corvelin::media_probe
