#pragma once
// A loopback stand-in for the cloud-link service and the storage behind its signed part addresses, for tests
// and benchmarks: uploads are created, parts signed to its own /store/ addresses and kept in memory, and the
// bytes assembled from the stored parts can be checked against the file. Faults are injected per part.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "media/io/testing/scripted_http_server.h"

namespace corvelin::app::cloud_link::testing {

class FakeCloud {
 public:
  // How the storage treats one PUT of a part (its attempts counted from 1).
  struct Fault {
    int status = 0;               // an answer of this status instead of storing (0: store it)
    std::string headers;          // extra answer headers
    bool no_etag = false;         // store it but answer without an ETag
    bool drop = false;            // close the connection without an answer
    std::uint64_t cut_after = 0;  // with drop: read this many body bytes first
    int hold_ms = 0;              // wait this long before answering

    static Fault answer(int status, std::string headers = "") {
      Fault f;
      f.status = status;
      f.headers = std::move(headers);
      return f;
    }
    static Fault without_etag() {
      Fault f;
      f.no_etag = true;
      return f;
    }
    static Fault dropped_after(std::uint64_t bytes) {
      Fault f;
      f.drop = true;
      f.cut_after = bytes;
      return f;
    }
    // Holds the answer, then answers with the status (0: stores the part).
    static Fault held(int ms, int status = 0) {
      Fault f;
      f.hold_ms = ms;
      f.status = status;
      return f;
    }
  };
  using FaultRule = std::function<std::optional<Fault>(std::uint64_t part, int attempt)>;

  // Requests keep at most `kept_body` bytes of their bodies (a benchmark keeps little, so memory stays flat).
  explicit FakeCloud(std::size_t kept_body = 64u << 20);

  std::string base() const { return server_.url(""); }

  // The upload the next create makes.
  std::uint64_t part_size = 5 * 1024 * 1024;
  std::string state = "uploading";  // what status reports
  // The first this many signing requests are answered 503.
  int sign_failures = 0;
  // Signs at most this many of each batch (fewer signatures than asked).
  std::optional<std::size_t> sign_at_most;
  // Extra parts the status lists besides the stored ones, replacing them when set.
  std::optional<std::vector<std::uint64_t>> listed_parts;
  // An answer to GET /v1/uploads/... instead of the status (status code, body).
  std::optional<std::pair<int, std::string>> status_answer;
  FaultRule fault;
  // Answers to the next creates, one each, before they succeed again (status code, body).
  std::vector<std::pair<int, std::string>> create_failures;
  // What GET /v1/videos/{id} and the list report for every created video, and the share address the video
  // answer carries (none: no "share" object).
  std::string video_state = "ready";
  bool video_has_share = true;
  // An answer to DELETE /v1/videos/{id} instead of removing it (status code, body).
  std::optional<std::pair<int, std::string>> delete_answer;
  // Links the list holds before any created video (JSON items).
  std::vector<std::string> listed_links;
  // Called with a part's number once its body is in, before the answer goes out.
  std::function<void(std::uint64_t)> on_part_arrived;

  std::string assembled() const;                // the stored parts' bytes in part order
  std::map<std::uint64_t, int> stores() const;  // part number -> times stored
  std::vector<std::vector<std::uint64_t>> sign_batches() const;
  std::size_t connections() const;  // every request the fake saw
  std::vector<net::ScriptedHttpServer::Request> requests() const { return server_.requests(); }

 private:
  void answer(const net::ScriptedHttpServer::Request& request, net::ScriptedHttpServer::Connection& connection);

  mutable std::mutex mutex_;
  std::map<std::uint64_t, std::string> parts_;
  std::map<std::uint64_t, int> stores_;
  std::map<std::uint64_t, int> attempts_;
  std::vector<std::vector<std::uint64_t>> batches_;
  int next_upload_ = 1;
  std::vector<std::pair<std::string, std::string>> videos_;  // id and title, in the order created
  net::ScriptedHttpServer server_;
};

}  // namespace corvelin::app::cloud_link::testing
