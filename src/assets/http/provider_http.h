#pragma once
// The one way a web-backed provider talks to its service. Around every request, in order: the privacy
// switch of the service, a wait the service imposed after a 429, the provider's own rate, and an optional cap
// on requests in flight. Answers are cached on disk, quota headers block the rate limiter, failures become
// `AssetError`s whose text is the service's own message stripped of keys and tokens, and downloads land
// through a hidden staging file so a destination never holds half a file.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "assets/asset_error.h"
#include "assets/http/http_transport.h"
#include "assets/http/rate_limiter.h"
#include "assets/http/response_cache.h"
#include "assets/provider/asset_provider.h"
#include "core/json/json.h"
#include "core/json/json_codec.h"
#include "core/json/parse.h"
#include "core/online/privacy_switches.h"
#include "core/result.h"

namespace corvelin {

// What a caller may put in place of the process's own: the privacy switches asked and how waits are slept.
struct ProviderPacing {
  online::Held* privacy = nullptr;  // the process's switches when absent
  SleepFor sleep;                   // a real sleep when empty
};

class ProviderHTTP {
 public:
  static constexpr double kMaxWait = 5;
  static constexpr std::size_t kMessageCharacters = 400;

  // Touches no file and sends nothing.
  ProviderHTTP(std::string service, ProviderRules rules, const ProviderEnvironment& environment,
               ProviderPacing pacing = {});

  // The body; a fresh cached answer is returned without asking anything. `cache_key` replaces the address
  // as the key when the address holds something that must not be one.
  Result<std::string, AssetError> get(std::string_view address, const net::HeaderFields& headers,
                                      const std::optional<std::string>& cache_key, bool use_cache);
  // `get` with the cache, the body decoded as T. An answer that doesn't decode is dropped from the cache.
  template <JsonReadable T>
  Result<T, AssetError> get_json(std::string_view address, const net::HeaderFields& headers,
                                 const std::optional<std::string>& cache_key);
  // A whole request of the caller's, never cached.
  Result<net::DataAnswer, AssetError> send(const net::URLRequest& request);
  // Fetches the address into `destination` through a staging file beside it; `expected_size`, when known,
  // caps the body.
  Result<void, AssetError> download(std::string_view address, const std::filesystem::path& destination,
                                    const net::HeaderFields& headers,
                                    std::optional<std::uint64_t> expected_size = std::nullopt);

  // The privacy refusal of the service's area, or nothing.
  Result<void, AssetError> privacy(std::string_view address) const;
  // The error of an answer outside 200 to 299; a 429 with a valid Retry-After also blocks the provider.
  AssetError failure(std::int64_t status, std::string_view body, const net::HTTPURLResponse& response);
  void note_quota(const net::HTTPURLResponse& response);

  // Values after "key=" and "token=", after "Authorization:" and every key the process holds, blanked.
  static std::string redact(std::string_view text);
  // The readable text of an error body: the message of a JSON error shape, else the trimmed text; cut to
  // 400 characters, redacted.
  static std::string message(std::string_view body);
  static std::optional<std::string> describe(const Json& json);

  const std::string& service() const { return service_; }
  const ResponseCache& cache() const { return cache_; }
  RateLimiter& retry_gate() { return *retry_gate_; }
  RateLimiter* rate_limiter() { return rate_limiter_.get(); }

 private:
  std::string key_for(std::string_view address, const std::optional<std::string>& cache_key) const;
  Result<void, AssetError> pass_limiters();

  ProviderRules rules_;
  std::string service_;
  ResponseCache cache_;
  std::unique_ptr<RateLimiter> retry_gate_;
  std::unique_ptr<RateLimiter> rate_limiter_;
  std::unique_ptr<AsyncSemaphore> in_flight_;
  std::shared_ptr<HTTPTransport> transport_;
  DateClock clock_;
  online::Held* privacy_;
};

template <JsonReadable T>
Result<T, AssetError> ProviderHTTP::get_json(std::string_view address, const net::HeaderFields& headers,
                                             const std::optional<std::string>& cache_key) {
  auto body = TRY(get(address, headers, cache_key, true));
  auto decoded = parse_bytes(body).and_then([](const Json& json) { return JsonCodec<T>::read(json); });
  if (!decoded) {
    cache_.remove(key_for(address, cache_key));
    return unexpected(AssetError::http(service_, 200, "unexpected response: " + decoded.error().to_string()));
  }
  return std::move(decoded).value();
}

}  // namespace corvelin
