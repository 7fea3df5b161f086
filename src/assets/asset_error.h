#pragma once
// The one error of the asset library and its providers. Its text is the whole sentence the user sees; the
// kind tells the engine service which code to answer with.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace corvelin {

struct AssetError {
  struct NotFound {
    std::string what;
    friend bool operator==(const NotFound&, const NotFound&) = default;
  };
  struct Invalid {
    std::string message;
    friend bool operator==(const Invalid&, const Invalid&) = default;
  };
  // The provider does not offer the operation.
  struct Unsupported {
    std::string message;
    friend bool operator==(const Unsupported&, const Unsupported&) = default;
  };
  struct Unavailable {
    std::string provider;
    std::string reason;
    friend bool operator==(const Unavailable&, const Unavailable&) = default;
  };
  struct Refused {
    std::string provider;
    std::string reason;
    friend bool operator==(const Refused&, const Refused&) = default;
  };
  struct RateLimited {
    std::string provider;
    double retry_after = 0;  // seconds
    friend bool operator==(const RateLimited&, const RateLimited&) = default;
  };
  struct Http {
    std::string provider;
    std::int64_t status = 0;
    std::string body;
    friend bool operator==(const Http&, const Http&) = default;
  };
  struct Network {
    std::string provider;
    std::string message;
    friend bool operator==(const Network&, const Network&) = default;
  };
  struct Normalise {
    std::string message;
    friend bool operator==(const Normalise&, const Normalise&) = default;
  };
  struct Catalog {
    std::string message;
    friend bool operator==(const Catalog&, const Catalog&) = default;
  };

  std::variant<NotFound, Invalid, Unsupported, Unavailable, Refused, RateLimited, Http, Network, Normalise, Catalog>
      value;

  // The four classes the engine service answers with, named by its own code words.
  enum class Kind { NotFound, Invalid, Unavailable, InternalError };

  static AssetError not_found(std::string what) { return {NotFound{std::move(what)}}; }
  static AssetError invalid(std::string message) { return {Invalid{std::move(message)}}; }
  static AssetError unsupported(std::string message) { return {Unsupported{std::move(message)}}; }
  static AssetError unavailable(std::string provider, std::string reason) {
    return {Unavailable{std::move(provider), std::move(reason)}};
  }
  static AssetError refused(std::string provider, std::string reason) {
    return {Refused{std::move(provider), std::move(reason)}};
  }
  static AssetError rate_limited(std::string provider, double retry_after) {
    return {RateLimited{std::move(provider), retry_after}};
  }
  static AssetError http(std::string provider, std::int64_t status, std::string body) {
    return {Http{std::move(provider), status, std::move(body)}};
  }
  static AssetError network(std::string provider, std::string message) {
    return {Network{std::move(provider), std::move(message)}};
  }
  static AssetError normalise(std::string message) { return {Normalise{std::move(message)}}; }
  static AssetError catalog(std::string message) { return {Catalog{std::move(message)}}; }

  Kind kind() const;
  // The only text of the error, shown unchanged.
  std::string to_string() const;

  friend bool operator==(const AssetError&, const AssetError&) = default;
};

}  // namespace corvelin
