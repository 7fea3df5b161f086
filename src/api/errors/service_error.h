#pragma once
// Every failure of the engine and its transport. The code is kept as its wire text so that an error read
// back from another process survives even when its code is one this build does not know.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/json/enum_words.h"

namespace corvelin {

struct AssetError;
struct CopyError;
struct EditError;

// The order is fixed: the HTTP status table follows it.
enum class ServiceErrorCode {
  badRequest,
  notFound,
  invalid,
  overlap,
  locked,
  staleRevision,
  notImplemented,
  unavailable,
  interrupted,
  nothingToUndo,
  nothingToRedo,
  unauthorized,
  internalError,
};

template <>
struct EnumWords<ServiceErrorCode> {
  using C = ServiceErrorCode;
  static constexpr std::string_view type_name = "ServiceErrorCode";
  static constexpr std::array words = {
      EnumWord<C>{C::badRequest, "badRequest"},
      EnumWord<C>{C::notFound, "notFound"},
      EnumWord<C>{C::invalid, "invalid"},
      EnumWord<C>{C::overlap, "overlap"},
      EnumWord<C>{C::locked, "locked"},
      EnumWord<C>{C::staleRevision, "staleRevision"},
      EnumWord<C>{C::notImplemented, "notImplemented"},
      EnumWord<C>{C::unavailable, "unavailable"},
      EnumWord<C>{C::interrupted, "interrupted"},
      EnumWord<C>{C::nothingToUndo, "nothingToUndo"},
      EnumWord<C>{C::nothingToRedo, "nothingToRedo"},
      EnumWord<C>{C::unauthorized, "unauthorized"},
      EnumWord<C>{C::internalError, "internalError"},
  };
};

// The code whose wire name is exactly `name` (case-sensitive).
inline std::optional<ServiceErrorCode> service_error_code_from_raw(std::string_view name) {
  return from_word<ServiceErrorCode>(name);
}

struct ServiceError {
  std::string code;
  std::string message;
  std::optional<std::int64_t> revision;  // the project's revision, for a stale-revision refusal only

  static ServiceError create(ServiceErrorCode code, std::string message) {
    return ServiceError{std::string(word_of(code)), std::move(message), std::nullopt};
  }

  std::optional<ServiceErrorCode> known_code() const { return service_error_code_from_raw(code); }

  static ServiceError from(EditError error);
  static ServiceError from(AssetError error);
  static ServiceError from(CopyError error);
  // An operating-system I/O failure, as the system library words it.
  static ServiceError from(std::error_code error);

  friend bool operator==(const ServiceError&, const ServiceError&) = default;
};

// As JSON: "code" and "message" required text, "revision" an optional integer written only when set.
template <>
struct JsonCodec<ServiceError> {
  static Result<ServiceError, DecodeError> read(const Json& j);
  static Json write(const ServiceError& error);
};

// The body of every error reply: {"error": the error}, compact.
std::string error_envelope_text(const ServiceError& error);

}  // namespace corvelin
