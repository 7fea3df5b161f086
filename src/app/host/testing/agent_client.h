#pragma once
// For tests: an engine API client as an agent finds the project: by the port and token in its lock file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "api/session/session_lock.h"
#include "api/transport/http_client.h"
#include "core/json/parse.h"

namespace corvelin::app::testing {

inline http::EngineHTTPClient agent_client(const std::filesystem::path& twin, std::string author = "bot") {
  const std::optional<SessionLock> lock = read_lock(twin);
  EXPECT_TRUE(lock && lock->port && lock->token);
  if (!lock || !lock->port || !lock->token) return http::EngineHTTPClient(0, "");
  return http::EngineHTTPClient(static_cast<std::uint16_t>(*lock->port), *lock->token, std::move(author));
}

// The engine's parsed answer to the operation, for polling a program's project from outside: none while the
// project has no lock with a port and token yet, or when the call or its reading fails.
inline std::optional<Json> engine_reply(const std::filesystem::path& twin, std::string_view operation,
                                        std::string_view body = "{}") {
  const std::optional<SessionLock> lock = read_lock(twin);
  if (!lock || !lock->port || !lock->token) return std::nullopt;
  const auto answer =
      http::EngineHTTPClient(static_cast<std::uint16_t>(*lock->port), *lock->token).post(operation, body, 10);
  if (!answer) return std::nullopt;
  auto reply = parse(*answer);
  if (!reply) return std::nullopt;
  return std::move(*reply);
}

// An "apply" body adding one audio track under the label.
inline std::string add_track_body(std::string_view label) {
  return fmt::format(R"({{"label":"{}","commands":[{{"addTrack":{{"kind":"audio"}}}}]}})", label);
}

// An "apply" body adding a track "Titles" with a title over the first 2 s: an edit the review waits on.
inline std::string add_title_body(std::string_view text) {
  return fmt::format(
      R"({{"label":"Add title","commands":[{{"addTrack":{{"kind":"video","name":"Titles","id":"trk_titles"}}}},)"
      R"({{"insertClip":{{"trackID":"trk_titles","clip":{{"id":"clip_title","content":{{"text":{{"text":"{}"}}}},)"
      R"("start":0,"duration":2}}}}}}]}})",
      text);
}

}  // namespace corvelin::app::testing
