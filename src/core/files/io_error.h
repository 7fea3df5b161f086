#pragma once
// A failed file-system step: the system's error when there is one, and the text to show. Some steps
// fail for reasons of our own ("no home directory"); those carry a message and no error code.

#include <string>
#include <system_error>

namespace corvelin {

struct IoError {
  std::error_code code;
  std::string message;

  static IoError from(std::error_code code) { return IoError{code, code.message()}; }
  static IoError other(std::string message) { return IoError{{}, std::move(message)}; }

  friend bool operator==(const IoError&, const IoError&) = default;
};

}  // namespace corvelin
