#pragma once
// The error of every JSON reader: a key path (outermost step first, "[i]" for list elements) and a message.

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace corvelin {

struct DecodeError {
  std::vector<std::string> path;
  std::string message;

  static DecodeError create(std::string message) { return DecodeError{{}, std::move(message)}; }

  // The error with `key` put in front of its path.
  DecodeError at(std::string_view key) const& {
    DecodeError e = *this;
    e.path.insert(e.path.begin(), std::string(key));
    return e;
  }
  DecodeError at(std::string_view key) && {
    path.insert(path.begin(), std::string(key));
    return std::move(*this);
  }
  // The path step of list element i: "[i]".
  static std::string index_step(std::size_t i) { return fmt::format("[{}]", i); }

  // "a.[2].b: message", or the message alone for an empty path.
  std::string to_string() const;
  // For reports of broken invariants only.
  std::string debug_string() const;

  friend bool operator==(const DecodeError&, const DecodeError&) = default;
};

}  // namespace corvelin

template <>
struct fmt::formatter<corvelin::DecodeError> : fmt::formatter<std::string_view> {
  auto format(const corvelin::DecodeError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
