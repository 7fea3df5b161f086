#pragma once
// The thin client of the outside audio clean-up service, reached on the user's own key: authorised requests
// through the HTTP transport, answers read into values, failures turned into sentences for the person. Every
// request first asks the privacy switch of the service; while it is off nothing is sent.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "assets/http/http_transport.h"
#include "assets/keys/secret_store.h"
#include "assets/keys/stored_key.h"
#include "core/json/json.h"
#include "core/online/privacy_switches.h"
#include "core/result.h"
#include "media/auphonic/auphonic_preset.h"

namespace corvelin {

struct AuphonicError {
  struct KeyRefused {
    std::string text;
    friend bool operator==(const KeyRefused&, const KeyRefused&) = default;
  };
  struct Refused {
    std::string text;
    friend bool operator==(const Refused&, const Refused&) = default;
  };
  struct Failed {
    std::string text;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  struct Network {
    std::string text;
    friend bool operator==(const Network&, const Network&) = default;
  };
  struct NoKey {
    friend bool operator==(const NoKey&, const NoKey&) = default;
  };
  struct Stopped {
    friend bool operator==(const Stopped&, const Stopped&) = default;
  };
  std::variant<KeyRefused, Refused, Failed, Network, NoKey, Stopped> value;

  static AuphonicError key_refused(std::string text) { return {KeyRefused{std::move(text)}}; }
  static AuphonicError refused(std::string text) { return {Refused{std::move(text)}}; }
  static AuphonicError failed(std::string text) { return {Failed{std::move(text)}}; }
  static AuphonicError network(std::string text) { return {Network{std::move(text)}}; }
  static AuphonicError no_key() { return {NoKey{}}; }
  static AuphonicError stopped() { return {Stopped{}}; }

  // The sentence shown to the person.
  std::string message() const;
  friend bool operator==(const AuphonicError&, const AuphonicError&) = default;
};

struct AuphonicAccount {
  std::optional<std::string> username;
  double credits = 0;  // hours left
  std::optional<double> onetime_credits;
  std::optional<double> recurring_credits;
  std::optional<std::string> recharge_date;
  std::optional<bool> is_paying_user;

  // "Key works (name): 2 h 30 min of credits left."
  std::string describe() const;
  friend bool operator==(const AuphonicAccount&, const AuphonicAccount&) = default;
};

struct AuphonicStatus {
  std::int64_t status = 0;
  std::string text;
  friend bool operator==(const AuphonicStatus&, const AuphonicStatus&) = default;
};

struct AuphonicDetails {
  std::optional<std::string> download_url;
  std::optional<double> used_credits;  // hours
  std::int64_t status = -1;
  std::string status_text;
  std::optional<std::string> error_message;
  std::optional<std::string> warning_message;
  friend bool operator==(const AuphonicDetails&, const AuphonicDetails&) = default;
};

// The service's website, named in sentences that send the person there.
inline constexpr std::string_view kAuphonicWebsite = "https://auphonic.com";
// The built-in base address of the API.
std::string base_url();
// The key item of the service in the key store.
inline constexpr std::string_view kAuphonicKeyName = "nimbrello-auphonic";
Result<KeyState, SecretError> auphonic_key(SecretStore& store, const KeyChange& change);

class AuphonicClient {
 public:
  static constexpr double kTransferSeconds = 600;

  // On the built-in base address and a transport of its own.
  static AuphonicClient create(std::string_view key);
  // Trailing "/" of the base and white space around the key dropped. `privacy` is the process's switches
  // when absent.
  static AuphonicClient with(std::string_view base, std::string_view key, std::shared_ptr<HTTPTransport> transport,
                             online::Held* privacy = nullptr);

  const std::string& base() const { return base_; }
  const std::string& key() const { return key_; }

  net::URLRequest request(std::string_view method, std::string_view path) const;
  // The answer's JSON, or the failure as a sentence's value.
  Result<Json, AuphonicError> send(const net::URLRequest& request) const;

  Result<AuphonicAccount, AuphonicError> account() const;
  // Makes a production; its id.
  Result<std::string, AuphonicError> create_production(auphonic::AuphonicPreset preset, std::string_view title) const;
  // Sends the file as a multipart form, streamed from disk.
  Result<void, AuphonicError> upload(std::string_view uuid, const std::filesystem::path& file,
                                     std::string_view name) const;
  Result<void, AuphonicError> start(std::string_view uuid) const;
  Result<AuphonicStatus, AuphonicError> status(std::string_view uuid) const;
  Result<AuphonicDetails, AuphonicError> details(std::string_view uuid) const;
  // Fetches a result, only from the service's own origin, through "{stem}.partial" beside the destination.
  Result<void, AuphonicError> download(std::string_view url, const std::filesystem::path& destination) const;

  static std::optional<std::string> error_text(const Json& json);
  static Result<const Object*, AuphonicError> data_of(const Json& json);
  // Scheme and host (and port) in ASCII lower case.
  static std::string origin(std::string_view address);
  static std::string transport_error(const TransportError& failure);
  // "nimbrello-{16 hex digits}" from the time, the file's length and the process.
  static std::string boundary(std::uint64_t file_length);

 private:
  AuphonicClient(std::string base, std::string key, std::shared_ptr<HTTPTransport> transport, online::Held* privacy)
      : base_(std::move(base)), key_(std::move(key)), transport_(std::move(transport)), privacy_(privacy) {}
  Result<void, AuphonicError> allowed() const;

  std::string base_;
  std::string key_;
  std::shared_ptr<HTTPTransport> transport_;
  online::Held* privacy_;
};

}  // namespace corvelin
