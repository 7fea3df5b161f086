#include "app/cloud_link/testing/fake_cloud.h"

#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "core/json/json.h"
#include "core/json/json_codec.h"
#include "core/json/parse.h"

namespace corvelin::app::cloud_link::testing {

namespace {

std::optional<std::uint64_t> store_part(std::string_view target) {
  constexpr std::string_view prefix = "/store/";
  if (!target.starts_with(prefix)) return std::nullopt;
  return std::stoull(std::string(target.substr(prefix.size())));
}

}  // namespace

FakeCloud::FakeCloud(std::size_t kept_body)
    : server_([this](const net::ScriptedHttpServer::Request& request,
                     net::ScriptedHttpServer::Connection& connection) { answer(request, connection); },
              kept_body) {
  server_.cut_bodies([this](const net::ScriptedHttpServer::Request& head) -> std::optional<std::uint64_t> {
    auto n = store_part(head.target);
    if (!n || head.method != "PUT" || !fault) return std::nullopt;
    int attempt;
    {
      std::lock_guard lock(mutex_);
      attempt = ++attempts_[*n];
    }
    auto f = fault(*n, attempt);
    if (f && f->drop) return f->cut_after;
    return std::nullopt;
  });
}

void FakeCloud::answer(const net::ScriptedHttpServer::Request& request,
                       net::ScriptedHttpServer::Connection& connection) {
  const std::string& target = request.target;
  if (auto n = store_part(target); n && request.method == "PUT") {
    std::optional<Fault> f;
    if (fault) {
      int attempt;
      {
        std::lock_guard lock(mutex_);
        attempt = attempts_[*n];
      }
      f = fault(*n, attempt);
    }
    if (on_part_arrived) on_part_arrived(*n);
    if (f && f->hold_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(f->hold_ms));
    if (f && f->status != 0) {
      connection.reply(f->status, "", f->headers);
      return;
    }
    {
      std::lock_guard lock(mutex_);
      parts_[*n] = request.body;
      ++stores_[*n];
    }
    std::string etag = (f && f->no_etag) ? "" : fmt::format("ETag: \"etag-{}\"\r\n", *n);
    connection.reply(200, "", etag + (f ? f->headers : ""));
    return;
  }
  if (request.method == "POST" && target == "/v1/uploads") {
    int id;
    {
      std::lock_guard lock(mutex_);
      id = next_upload_++;
    }
    connection.reply(200, fmt::format(R"({{"upload":{{"id":"up-{0}","partSizeBytes":{1},"expiresAt":"soon"}},)"
                                      R"("video":{{"id":"vid-{0}"}},"share":{{"url":"https://share.invalid/{0}"}}}})",
                                      id, part_size));
    return;
  }
  if (request.method == "POST" && target.ends_with("/parts")) {
    std::vector<std::uint64_t> asked;
    if (auto parsed = parse_bytes(request.body)) {
      if (const Object* o = parsed->as_object()) {
        if (const Json* numbers = o->find("partNumbers"); numbers && numbers->as_array()) {
          for (const Json& number : *numbers->as_array()) {
            if (auto v = JsonCodec<std::uint64_t>::read(number)) asked.push_back(*v);
          }
        }
      }
    }
    std::string parts;
    {
      std::lock_guard lock(mutex_);
      batches_.push_back(asked);
      if (sign_failures > 0) {
        --sign_failures;
        connection.reply(503, R"({"error":{"message":"Signing is busy."}})");
        return;
      }
    }
    std::size_t signed_count = sign_at_most ? std::min(*sign_at_most, asked.size()) : asked.size();
    for (std::size_t i = 0; i < signed_count; ++i) {
      if (!parts.empty()) parts += ",";
      parts += fmt::format(R"({{"partNumber":{},"url":"{}","requiredHeaders":{{"X-Part":"{}","X-Bad":1}}}})", asked[i],
                           server_.url(fmt::format("/store/{}", asked[i])), asked[i]);
    }
    connection.reply(200, fmt::format(R"({{"parts":[{}]}})", parts));
    return;
  }
  if (request.method == "POST" && target.ends_with("/complete")) {
    connection.reply(200, R"({"video":{"id":"vid-done"}})");
    return;
  }
  if (request.method == "POST" && target.ends_with("/abort")) {
    connection.reply(200, "{}");
    return;
  }
  if (request.method == "GET" && target.starts_with("/v1/uploads/")) {
    if (status_answer) {
      connection.reply(status_answer->first, status_answer->second);
      return;
    }
    std::string listed;
    std::vector<std::uint64_t> numbers;
    {
      std::lock_guard lock(mutex_);
      if (listed_parts) {
        numbers = *listed_parts;
      } else {
        for (const auto& [n, bytes] : parts_) numbers.push_back(n);
      }
    }
    for (std::uint64_t n : numbers) {
      if (!listed.empty()) listed += ",";
      listed += fmt::format(R"({{"partNumber":{0},"etag":"\"etag-{0}\""}})", n);
    }
    connection.reply(200, fmt::format(R"({{"upload":{{"state":"{}","completedParts":[{}]}}}})", state, listed));
    return;
  }
  if (request.method == "GET" && target == "/v1/videos") {
    connection.reply(200, R"({"items":[{"_id":"vid-1","title":"My talk","state":"ready"}]})");
    return;
  }
  connection.reply(404, R"({"error":{"code":"not_found"}})");
}

std::string FakeCloud::assembled() const {
  std::lock_guard lock(mutex_);
  std::string bytes;
  for (const auto& [n, part] : parts_) bytes += part;
  return bytes;
}

std::map<std::uint64_t, int> FakeCloud::stores() const {
  std::lock_guard lock(mutex_);
  return stores_;
}

std::vector<std::vector<std::uint64_t>> FakeCloud::sign_batches() const {
  std::lock_guard lock(mutex_);
  return batches_;
}

std::size_t FakeCloud::connections() const { return server_.requests().size(); }

}  // namespace corvelin::app::cloud_link::testing
