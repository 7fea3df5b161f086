#pragma once
// Why a package of the earlier product could not be read at all. Each case carries the text of the
// package's path in standard form.

#include <string>
#include <variant>

#include <fmt/format.h>

namespace corvelin::format {

struct SVPackageReadError {
  // The path does not have the package extension.
  struct NotAPackage {
    std::string path;
    friend bool operator==(const NotAPackage&, const NotAPackage&) = default;
  };
  // No recording sitting of the package was finished.
  struct NoFinishedRecording {
    std::string path;
    friend bool operator==(const NoFinishedRecording&, const NoFinishedRecording&) = default;
  };

  std::variant<NotAPackage, NoFinishedRecording> value;

  std::string error_description() const;
  friend bool operator==(const SVPackageReadError&, const SVPackageReadError&) = default;
};

}  // namespace corvelin::format

template <>
struct fmt::formatter<corvelin::format::SVPackageReadError> : fmt::formatter<std::string_view> {
  auto format(const corvelin::format::SVPackageReadError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.error_description(), ctx);
  }
};
