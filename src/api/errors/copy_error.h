#pragma once
// Why the file copier could not put a file in place: the caller cancelled, or a sentence saying what failed.

#include <string>

namespace corvelin {

struct CopyError {
  bool cancelled = false;
  std::string message;  // set when not cancelled

  static CopyError cancel() { return CopyError{true, {}}; }
  static CopyError failed(std::string message) { return CopyError{false, std::move(message)}; }

  // The sentence for a cancelled operation.
  static constexpr const char* kCancelledText = "The operation couldn\u2019t be completed. (CopyError error 1.)";

  std::string to_string() const { return cancelled ? std::string(kCancelledText) : message; }

  friend bool operator==(const CopyError&, const CopyError&) = default;
};

}  // namespace corvelin
