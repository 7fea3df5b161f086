#pragma once
// The text shown for a system error: the system's own sentence ("No such file or directory"), alone or with
// the error's number after it ("No such file or directory (os error 2)").

#include <string>
#include <system_error>

namespace corvelin::media_probe {

// The error's message, cut before the last " (os error " when it carries one.
std::string strerror(const std::error_code& error);

// The sentence of `strerror` followed by " (os error N)" for an error of the operating system (the system
// or generic category); other errors give `strerror` alone.
std::string strerror_numbered(const std::error_code& error);

}  // namespace corvelin::media_probe
