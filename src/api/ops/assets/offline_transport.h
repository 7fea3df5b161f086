#pragma once
// The transport of an engine run told to stay offline: every request fails at once and nothing is sent.

#include "assets/http/http_transport.h"

namespace corvelin {

class OfflineTransport final : public HTTPTransport {
 public:
  static constexpr std::string_view kOffline = "The Internet connection appears to be offline.";

  Result<net::DataAnswer, TransportError> data(const net::URLRequest& request) override;
  Result<net::HTTPURLResponse, TransportError> download(const net::URLRequest& request,
                                                        const std::filesystem::path& destination,
                                                        std::optional<std::uint64_t> size_limit) override;
  Result<net::DataAnswer, TransportError> upload(const net::URLRequest& request,
                                                 const std::vector<net::BodyPiece>& pieces) override;
};

}  // namespace corvelin
