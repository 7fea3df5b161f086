#pragma once
// Why an edit was refused. The kind tells callers what went wrong; the text is what the user sees.

#include <cstdint>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "core/json/decode_error.h"

namespace corvelin {

struct EditError {
  // A named object (track, clip, media, effect, marker) does not exist.
  struct NotFound {
    std::string message;
    friend bool operator==(const NotFound&, const NotFound&) = default;
  };
  // The edit would put material where the track is taken.
  struct Overlap {
    std::string message;
    friend bool operator==(const Overlap&, const Overlap&) = default;
  };
  // The target is locked.
  struct Locked {
    std::string message;
    friend bool operator==(const Locked&, const Locked&) = default;
  };
  // The edit or its result breaks a rule of the model.
  struct Invalid {
    std::string message;
    friend bool operator==(const Invalid&, const Invalid&) = default;
  };
  // The batch was based on a revision that is no longer current.
  struct Changed {
    std::int64_t expected = 0;
    std::int64_t now = 0;
    friend bool operator==(const Changed&, const Changed&) = default;
  };
  // The requested form of the edit is not available in this version.
  struct NotImplemented {
    std::string message;
    friend bool operator==(const NotImplemented&, const NotImplemented&) = default;
  };

  std::variant<NotFound, Overlap, Locked, Invalid, Changed, NotImplemented> value;

  static EditError not_found(std::string message) { return EditError{NotFound{std::move(message)}}; }
  static EditError overlap(std::string message) { return EditError{Overlap{std::move(message)}}; }
  static EditError locked(std::string message) { return EditError{Locked{std::move(message)}}; }
  static EditError invalid(std::string message) { return EditError{Invalid{std::move(message)}}; }
  static EditError changed(std::int64_t expected, std::int64_t now) { return EditError{Changed{expected, now}}; }
  static EditError not_implemented(std::string message) { return EditError{NotImplemented{std::move(message)}}; }
  // A value that did not decode: Invalid with the decode error's own text ("key.path: message").
  static EditError from(DecodeError error);

  // The text shown to the user, such as "Invalid edit: ...".
  std::string to_string() const;

  friend bool operator==(const EditError&, const EditError&) = default;
};

}  // namespace corvelin

template <>
struct fmt::formatter<corvelin::EditError> : fmt::formatter<std::string_view> {
  auto format(const corvelin::EditError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
