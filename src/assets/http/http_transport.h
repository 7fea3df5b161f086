#pragma once
// The one way out of the machine for the asset library, its preview cache and the clean-up service: an
// interface with a memory answer and a file answer, the URL-session implementation the application uses,
// and the functions that build request addresses.
//
// In a test process the URL-session transport reaches only this machine's loopback addresses, checked on the
// parsed address, so a test can never talk to a real service by accident.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/asset_error.h"
#include "core/result.h"
#include "media/io/net/url_session.h"

namespace corvelin {

// What a transport reports when it has no answer to give. An HTTP status is never one.
struct TransportError {
  struct Network {
    std::string message;
    friend bool operator==(const Network&, const Network&) = default;
  };
  std::variant<Network, AssetError> value;

  static TransportError network(std::string message) { return {Network{std::move(message)}}; }
  static TransportError asset(AssetError error) { return {std::move(error)}; }

  friend bool operator==(const TransportError&, const TransportError&) = default;
};

class HTTPTransport {
 public:
  virtual ~HTTPTransport() = default;

  // The body and head of the answer, whatever its status.
  virtual Result<net::DataAnswer, TransportError> data(const net::URLRequest& request) = 0;
  // Leaves the body in the file at `destination`, whatever the status. A body longer than `size_limit`
  // (when given) fails and leaves nothing there.
  virtual Result<net::HTTPURLResponse, TransportError> download(const net::URLRequest& request,
                                                                const std::filesystem::path& destination,
                                                                std::optional<std::uint64_t> size_limit) = 0;
  // Sends the pieces in order as the request's body, read as they go (a file is never held whole).
  virtual Result<net::DataAnswer, TransportError> upload(const net::URLRequest& request,
                                                         const std::vector<net::BodyPiece>& pieces) = 0;
};

class URLSessionTransport final : public HTTPTransport {
 public:
  // Bodies kept in memory are cut off above this many decoded bytes.
  static constexpr std::uint64_t kMemoryLimit = 64ull << 20;
  // Downloads whose caller knows no size stop above this.
  static constexpr std::uint64_t kDownloadLimit = 4ull << 30;

  static std::shared_ptr<URLSessionTransport> create();

  Result<net::DataAnswer, TransportError> data(const net::URLRequest& request) override;
  Result<net::HTTPURLResponse, TransportError> download(const net::URLRequest& request,
                                                        const std::filesystem::path& destination,
                                                        std::optional<std::uint64_t> size_limit) override;
  Result<net::DataAnswer, TransportError> upload(const net::URLRequest& request,
                                                 const std::vector<net::BodyPiece>& pieces) override;

 private:
  explicit URLSessionTransport(net::URLSession session) : session_(std::move(session)) {}
  net::URLSession session_;
};

// "SVEngine/0.1.0 (Linux video editor)".
std::string transport_user_agent();

// Whether a test process may send to the address: scheme http and host exactly 127.0.0.1, localhost or ::1.
bool reaches_only_loopback(std::string_view address);
// The refusal of an address outside the machine in a test process.
std::string test_refusal(std::string_view address);

struct URLQueryItem {
  std::string name;
  std::optional<std::string> value;  // absent: written as the name alone

  friend bool operator==(const URLQueryItem&, const URLQueryItem&) = default;
};

// The address with the items after its existing query items, every name and value in one fixed encoding (a
// "+" always leaves as "%2B"), any fragment kept at the end. The "?" is written even for an empty query.
std::string appending_query_items(std::string_view address, const std::vector<URLQueryItem>& items);
// Appends the text percent-encoded: ASCII letters, digits and "!$'()*+,-./:;?@_~" pass, every other byte
// becomes "%XX" with upper-case digits.
void encode_query_part(std::string_view text, std::string& out);
// The decoded text; none when a "%" lacks two hexadecimal digits or the result is not UTF-8.
std::optional<std::string> removing_percent_encoding(std::string_view text);
// The hidden staging file of a download to `destination`: ".{name}.{uuid}.partial" in the same folder.
std::filesystem::path staged_beside(const std::filesystem::path& destination);

}  // namespace corvelin
