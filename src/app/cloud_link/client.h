#pragma once
// The program's one client of the cloud-link service: uploads in resumable parts, share links, their list.
// Every call is one blocking exchange on a session of its own, made on a background thread, and every failure
// comes back as a CloudError whose message is the sentence the Cloud Link pane shows. Nothing is retried here.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/json/decode_error.h"
#include "core/json/json.h"
#include "core/result.h"
#include "media/io/net/download_watch.h"
#include "media/io/net/http_head.h"
#include "media/io/net/url_session.h"

namespace corvelin::app::cloud_link {

inline constexpr std::string_view kUnreadableAnswer = "The cloud sent an answer this version can't read.";

struct CloudError {
  struct Off {  // the privacy switch refused; nothing was sent
    std::string message;
    friend bool operator==(const Off&, const Off&) = default;
  };
  struct SignedOut {
    friend bool operator==(const SignedOut&, const SignedOut&) = default;
  };
  struct Gone {
    friend bool operator==(const Gone&, const Gone&) = default;
  };
  struct Transient {             // worth trying again after the wait
    std::optional<double> wait;  // seconds, from Retry-After
    std::string message;
    friend bool operator==(const Transient&, const Transient&) = default;
  };
  struct Rejected {  // refused for good
    std::string code;
    std::string message;
    friend bool operator==(const Rejected&, const Rejected&) = default;
  };

  std::variant<Off, SignedOut, Gone, Transient, Rejected> value;

  static CloudError transient(std::string message, std::optional<double> wait = std::nullopt) {
    return {Transient{wait, std::move(message)}};
  }
  static CloudError rejected(std::string code, std::string message) {
    return {Rejected{std::move(code), std::move(message)}};
  }
  static CloudError unreadable() { return transient(std::string(kUnreadableAnswer)); }

  // Classifies an answer outside 200-299 by its status, its JSON error object and its Retry-After.
  static CloudError from_answer(std::int64_t status, std::string_view body, const net::HeaderFields& headers);
  std::string message() const;

  template <class Kind>
  bool is() const {
    return std::holds_alternative<Kind>(value);
  }
  // The Rejected code, or empty.
  std::string_view code() const;

  friend bool operator==(const CloudError&, const CloudError&) = default;
};

// A decimal number of seconds, fractions allowed; none for anything else (an HTTP date, "1e400", "NaN").
std::optional<double> retry_after_seconds(std::string_view header);

// An id made safe as one path segment: bytes other than ASCII letters, digits, "-" and "_" become "%XX".
std::string path_part(std::string_view id);

struct NewUpload {
  std::string sha256;
  std::string requested_max_resolution;
  std::string title;
  std::string project_id;
  std::optional<std::string> project_title;
  std::uint64_t size_bytes = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t duration_ms = 0;
  std::int64_t frame_rate_numerator = 0;
  std::int64_t frame_rate_denominator = 0;

  Json to_json() const;
};

struct Created {
  std::string upload_id;
  std::uint64_t part_size = 0;  // never 0
  std::optional<std::string> expires_at;
  std::string video_id;
  std::string share_url;

  static Result<Created, CloudError> from_answer(const Json& answer);
  friend bool operator==(const Created&, const Created&) = default;
};

struct PartUrl {
  std::string url;
  std::string method = "PUT";
  net::HeaderFields required_headers;  // in key order
  std::uint64_t part_number = 0;

  friend bool operator==(const PartUrl&, const PartUrl&) = default;
};
// The signing answer's "parts"; one malformed element makes it unreadable.
Result<std::vector<PartUrl>, CloudError> read_part_urls(const Json& answer);

struct Part {
  std::string etag;  // as the storage sent it, quotes included
  std::uint64_t part_number = 0;
  std::uint64_t size_bytes = 0;

  friend bool operator==(const Part&, const Part&) = default;
};

struct UploadStatus {
  std::string state;
  std::vector<Part> completed_parts;
  std::uint64_t part_size = 0;
  std::uint64_t expected_parts = 0;

  static Result<UploadStatus, CloudError> from_answer(const Json& answer);
};

enum class LinkStatus { Uploading, Processing, Ready, Failed, Deleting, DeleteFailed };
LinkStatus link_status_of(std::string_view state);
std::string_view dump_word(LinkStatus status);

struct LinkItem {
  std::string id;
  std::string title;
  std::string state;
  std::optional<std::string> link;
  std::optional<std::string> share_status;
  double created_at = 0;  // milliseconds since 1970

  static Result<LinkItem, DecodeError> from_json(const Json& j);
  LinkStatus status() const { return link_status_of(state); }
  friend bool operator==(const LinkItem&, const LinkItem&) = default;
};
// The list answer's "items", skipping items that don't read.
Result<std::vector<LinkItem>, CloudError> read_link_list(const Json& answer);

class CloudClient {
 public:
  // The base with every trailing "/" removed.
  explicit CloudClient(std::string base);
  // The service this build talks to (a loopback override only outside release builds).
  static CloudClient standard();

  const std::string& base() const { return base_; }

  Result<Created, CloudError> create(std::string_view token, const NewUpload& upload,
                                     std::string_view idempotency_key) const;
  Result<std::vector<PartUrl>, CloudError> sign_parts(std::string_view token, std::string_view upload_id,
                                                      const std::vector<std::uint64_t>& part_numbers) const;
  // Streams the file's range to the signed address; the ETag untrimmed. The watch stops the transfer.
  Result<std::string, CloudError> put_part(const PartUrl& part, const std::filesystem::path& file, std::uint64_t offset,
                                           std::uint64_t length, net::DownloadWatch& watch) const;
  Result<std::string, CloudError> complete(std::string_view token, std::string_view upload_id,
                                           const std::vector<Part>& parts) const;
  Result<void, CloudError> abort(std::string_view token, std::string_view upload_id) const;
  Result<UploadStatus, CloudError> status(std::string_view token, std::string_view upload_id) const;
  Result<std::vector<LinkItem>, CloudError> list(std::string_view token) const;
  Result<LinkItem, CloudError> video(std::string_view token, std::string_view video_id) const;
  Result<void, CloudError> remove(std::string_view token, std::string_view video_id) const;

  // An API request: base + path, 30 s, the bearer token (held as a secret), no redirects followed.
  net::URLRequest request(std::string_view method, std::string_view path, std::string_view token) const;
  // The body of a 2xx answer, or the error.
  Result<std::string, CloudError> send(const net::URLRequest& request) const;
  Result<Json, CloudError> send_json(const net::URLRequest& request) const;

 private:
  std::string base_;
};

}  // namespace corvelin::app::cloud_link
