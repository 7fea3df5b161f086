/*
 * Answers every kind of request with the same network error, without looking at the request, so
 * callers take the path they have for a lost connection.
 */
#include "api/ops/assets/offline_transport.h"

namespace corvelin {

Result<net::DataAnswer, TransportError> OfflineTransport::data(const net::URLRequest&) {
  return unexpected(TransportError::network(std::string(kOffline)));
}

// Nothing is written at the destination, so there is no partial file to clear away.
Result<net::HTTPURLResponse, TransportError> OfflineTransport::download(const net::URLRequest&,
                                                                        const std::filesystem::path&,
                                                                        std::optional<std::uint64_t>) {
  return unexpected(TransportError::network(std::string(kOffline)));
}

Result<net::DataAnswer, TransportError> OfflineTransport::upload(const net::URLRequest&,
                                                                 const std::vector<net::BodyPiece>&) {
  return unexpected(TransportError::network(std::string(kOffline)));
}

}  // namespace corvelin
