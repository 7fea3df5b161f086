#pragma once
// The one client for every outside HTTP request. Each call blocks its (background) thread until the answer is
// in, copies the transfer's progress into a DownloadWatch every 100 ms at the longest and stops when the watch
// is cancelled. Status codes are never judged here: a 404 is an answer like any other.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"
#include "media/io/facts/media_error.h"
#include "media/io/net/download_watch.h"
#include "media/io/net/http_head.h"

namespace corvelin::net {

// Why a transfer with a byte limit failed when the body of its successful answer (or the length that answer
// announced) was longer.
inline constexpr std::string_view kTooLarge = "The download is larger than expected.";
// Why a transfer failed when the kept-alive connection it reused brought bytes that are no answer: what the
// server sent past the end an earlier answer on that connection announced.
inline constexpr std::string_view kMoreThanAnnounced = "The server sent more than it announced.";

struct URLSessionConfiguration {
  HeaderFields http_additional_headers;                  // added to every request; a later pair of the same name wins
  double timeout_interval_for_request = 60;              // seconds without further data
  double timeout_interval_for_resource = 7 * 24 * 3600;  // seconds for a whole transfer
};

struct URLRequest {
  std::string url;  // used as it stands: nothing is encoded here
  std::string http_method = "GET";
  HeaderFields headers;
  std::optional<std::string> http_body;
  std::optional<double> timeout_interval;  // seconds; absent keeps the session's
  // Off for requests whose credentials or body must reach only the address given: a redirect then comes back
  // as the answer it is.
  bool follow_redirects = true;

  static URLRequest make(std::string url) {
    URLRequest request;
    request.url = std::move(url);
    return request;
  }
  // Replaces the value of a header of the same name ignoring ASCII case (keeping its spelling and place),
  // else appends the pair.
  void set_value(std::string value, std::string_view name) { set_header_value(headers, std::move(value), name); }

  friend bool operator==(const URLRequest&, const URLRequest&) = default;
};

struct HTTPURLResponse {
  std::string url;  // the address that answered, after redirects
  HeaderFields headers;
  std::int64_t status_code = 0;

  std::optional<std::string> value_for_http_header_field(std::string_view name) const {
    return header_value(headers, name);
  }
  friend bool operator==(const HTTPURLResponse&, const HTTPURLResponse&) = default;
};

// The body of an upload: `length` bytes of the file from `offset`.
struct FileRange {
  std::filesystem::path path;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// One part of a streamed body: bytes in memory or a range of a file.
using BodyPiece = std::variant<std::string, FileRange>;

struct DataAnswer {
  std::string body;
  HTTPURLResponse response;
};

struct DownloadAnswer {
  std::filesystem::path file;  // a new file in the temporary folder; the caller removes or moves it
  HTTPURLResponse response;
};

class URLSession {
 public:
  // A session of the caller's own, sharing cookies, connections and TLS sessions with `shared()`. Nothing is
  // cached or kept on disk.
  static URLSession make(const URLSessionConfiguration& configuration);
  // The process-wide session; in a check run one kept apart from everything else.
  static URLSession& shared();

  // Sends the request; the answer's body and head. Progress counts bytes received, and the watch names the
  // address the transfer is at. A byte limit holds a successful (2xx) answer: one that announces or sends a
  // longer (decoded) body stops the transfer and fails with kTooLarge. Another answer comes back with its status
  // and as much of its body as the limit holds, the rest left unread; a failed answer's (an error's, or a
  // redirect's that is not followed) only what arrives within 2 s of its head, 64 KiB at most.
  Result<DataAnswer, MediaError> data(const URLRequest& request, DownloadWatch& watch,
                                      std::optional<std::uint64_t> byte_limit = std::nullopt) const;
  // Downloads the body into a new file ("sv-engine-rvm-{unique suffix}", mode 0600) in the temporary folder.
  // A byte limit holds the answer as for `data`; a failed download leaves no file.
  Result<DownloadAnswer, MediaError> download(const URLRequest& request, DownloadWatch& watch,
                                              std::optional<std::uint64_t> byte_limit = std::nullopt) const;
  // Sends the request with the range's bytes as its body, read from disk a chunk at a time (the request's own
  // body is ignored). Progress counts bytes sent.
  Result<DataAnswer, MediaError> upload(const URLRequest& request, const FileRange& range, DownloadWatch& watch) const;
  // The same with a body of several pieces sent one after another; files are read a chunk at a time. A byte
  // limit holds the answer as for `data`.
  Result<DataAnswer, MediaError> upload(const URLRequest& request, const std::vector<BodyPiece>& pieces,
                                        DownloadWatch& watch,
                                        std::optional<std::uint64_t> byte_limit = std::nullopt) const;

  struct State;

 private:
  explicit URLSession(std::shared_ptr<const State> state) : state_(std::move(state)) {}
  std::shared_ptr<const State> state_;
};

}  // namespace corvelin::net
