/*
 * Answers the upload, signing, storage and video requests of a cloud-link client from memory. A
 * create records a video and returns an upload id, signing hands out /store/ addresses on the same
 * server, and each PUT there fills the part map that the status answer and the assembled bytes
 * read. The mutex guards the recorded state and the two failure counters, but settings such as the
 * fault rule, part size and state are read outside it, so set them before requests start.
 */
#include "app/cloud_link/testing/fake_cloud.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "core/json/json.h"
#include "core/json/json_codec.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::app::cloud_link::testing {

namespace {

// "/store/7" gives 7, and a target outside /store/ gives none. The rest must begin with a number,
// since stoull throws otherwise.
std::optional<std::uint64_t> store_part(std::string_view target) {
  constexpr std::string_view prefix = "/store/";
  if (!target.starts_with(prefix)) return std::nullopt;
  return std::stoull(std::string(target.substr(prefix.size())));
}

}  // namespace

// The server is the last member declared, so the maps and mutex its handlers use are built before
// it and destroyed after it.
FakeCloud::FakeCloud(std::size_t kept_body)
    : server_([this](const net::ScriptedHttpServer::Request& request,
                     net::ScriptedHttpServer::Connection& connection) { answer(request, connection); },
              kept_body) {
  // Attempts are counted here, from the request head, and the later answer only reads the count. A
  // PUT that gets as far as an answer therefore consults the rule twice with the same attempt
  // number, so a rule should depend on its arguments and not on how often it is called. Without a
  // rule nothing is counted.
  server_.cut_bodies([this](const net::ScriptedHttpServer::Request& head) -> std::optional<std::uint64_t> {
    auto n = store_part(head.target);
    if (!n || head.method != "PUT" || !fault) return std::nullopt;
    int attempt;
    {
      // The lock ends before the rule runs, so a rule may call the accessors that take this mutex.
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
    // Runs before any hold and before the part is stored, so a callback that looks at the stored
    // parts does not find this one yet.
    if (on_part_arrived) on_part_arrived(*n);
    if (f && f->hold_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(f->hold_ms));
    // A fault with a status returns before storing, so the part's store count stays as it was.
    if (f && f->status != 0) {
      connection.reply(f->status, "", f->headers);
      return;
    }
    {
      std::lock_guard lock(mutex_);
      // A repeated PUT replaces the bytes but still raises the count, which is how a test can see
      // a part sent twice.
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
      // Each queued failure is used once and takes no id, so after two failures the first success
      // is still up-1.
      if (!create_failures.empty()) {
        const std::pair<int, std::string> failure = create_failures.front();
        create_failures.erase(create_failures.begin());
        connection.reply(failure.first, failure.second);
        return;
      }
      id = next_upload_++;
      std::string title;
      if (auto parsed = parse_bytes(request.body)) {
        if (const Object* o = parsed->as_object()) {
          // The title nested under "video" wins, and the top-level one is read only when that is
          // missing or empty. A body that does not parse leaves the title empty and the create
          // still succeeds.
          if (const Json* video = o->find("video"); video && video->as_object()) {
            if (const Json* t = video->as_object()->find("title"); t && t->as_string()) title = *t->as_string();
          }
          if (const Json* t = o->find("title"); title.empty() && t && t->as_string()) title = *t->as_string();
        }
      }
      // The video is listed from creation on, before any part arrives, and shares its number with
      // the upload: up-3 goes with vid-3.
      videos_.emplace_back(fmt::format("vid-{}", id), std::move(title));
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
            // Entries that do not read as unsigned numbers are skipped.
            if (auto v = JsonCodec<std::uint64_t>::read(number)) asked.push_back(*v);
          }
        }
      }
    }
    std::string parts;
    {
      std::lock_guard lock(mutex_);
      // Recorded ahead of the failure check, so batches answered 503 appear in the history too.
      batches_.push_back(asked);
      if (sign_failures > 0) {
        --sign_failures;
        connection.reply(503, R"({"error":{"message":"Signing is busy."}})");
        return;
      }
    }
    // With five numbers asked and a limit of 2, the first two are signed and the rest are left out
    // of the answer.
    std::size_t signed_count = sign_at_most ? std::min(*sign_at_most, asked.size()) : asked.size();
    for (std::size_t i = 0; i < signed_count; ++i) {
      if (!parts.empty()) parts += ",";
      // X-Bad is a bare JSON number beside the string X-Part, so the client's reader meets a
      // header value of another type.
      parts += fmt::format(R"({{"partNumber":{},"url":"{}","requiredHeaders":{{"X-Part":"{}","X-Bad":1}}}})", asked[i],
                           server_.url(fmt::format("/store/{}", asked[i])), asked[i]);
    }
    connection.reply(200, fmt::format(R"({{"parts":[{}]}})", parts));
    return;
  }
  if (request.method == "POST" && target.ends_with("/complete")) {
    // The answer is fixed: neither the request body nor the stored parts are checked, and the id
    // is not that of the created video.
    connection.reply(200, R"({"video":{"id":"vid-done"}})");
    return;
  }
  if (request.method == "POST" && target.ends_with("/abort")) {
    // Abort changes no state, so stored parts and the video remain.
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
      // The escaped quotes are part of the value, so the decoded tag equals the quoted one sent in
      // the PUT's ETag header.
      listed += fmt::format(R"({{"partNumber":{0},"etag":"\"etag-{0}\""}})", n);
    }
    connection.reply(200, fmt::format(R"({{"upload":{{"state":"{}","completedParts":[{}]}}}})", state, listed));
    return;
  }
  if (target.starts_with("/v1/videos")) {
    // Held through the replies, because the lambda's callers and the iterator below work directly
    // on the video list.
    std::lock_guard lock(mutex_);
    const auto item = [&](const std::string& id, const std::string& title) {
      const std::string number = id.substr(id.find('-') + 1);
      std::string share =
          video_has_share ? fmt::format(R"(,"share":{{"url":"https://share.invalid/{}"}})", number) : "";
      // The title goes through the JSON writer so quotes in it stay valid, and the share text
      // brings its own leading comma or is empty.
      return fmt::format(R"({{"_id":"{}","title":{},"state":"{}","createdAt":1765800000000{}}})", id,
                         to_compact(Json(title)), video_state, share);
    };
    if (request.method == "GET" && target == "/v1/videos") {
      std::string items;
      // Preset links are inserted as they are, so each must already be valid JSON.
      for (const std::string& listed : listed_links) items += (items.empty() ? "" : ",") + listed;
      for (const auto& [id, title] : videos_) items += (items.empty() ? "" : ",") + item(id, title);
      connection.reply(200, fmt::format(R"({{"items":[{}]}})", items));
      return;
    }
    const std::string id = target.substr(std::string_view("/v1/videos/").size());
    const auto found = std::find_if(videos_.begin(), videos_.end(), [&](const auto& v) { return v.first == id; });
    if (request.method == "GET") {
      if (found == videos_.end()) {
        connection.reply(404, R"({"error":{"code":"not_found"}})");
      } else {
        connection.reply(200, item(found->first, found->second));
      }
      return;
    }
    if (request.method == "DELETE") {
      // A preset answer comes before the lookup and leaves the video in place.
      if (delete_answer) {
        connection.reply(delete_answer->first, delete_answer->second);
        return;
      }
      if (found == videos_.end()) {
        connection.reply(404, R"({"error":{"code":"not_found"}})");
        return;
      }
      // Once erased, the same id answers 404 to a later GET or DELETE.
      videos_.erase(found);
      connection.reply(200, "{}");
      return;
    }
  }
  connection.reply(404, R"({"error":{"code":"not_found"}})");
}

std::string FakeCloud::assembled() const {
  std::lock_guard lock(mutex_);
  std::string bytes;
  // The map iterates in ascending part number, so arrival order does not matter. A missing part
  // leaves no gap in the result.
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
